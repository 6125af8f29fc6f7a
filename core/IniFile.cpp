/*
 * Parses settings text into sections of ordered key-value entries, and follows quoted "#include"
 * lines into other files. loadFile() and loadBytes() decode bytes and call load(), which parses
 * line by line and calls include() for directives; include() resolves the path and re-enters
 * through loadFileAt(). m_folders holds the folder of each file being read, so relative includes
 * resolve against the innermost one. m_filesRead, cleared only when no file is on that stack,
 * stops any file from being read twice in one load.
 */
#include "IniFile.h"

#include <FileNameBytes.h>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <sstream>

namespace {

// Windows-1251 for the bytes 0x80 to 0xFF; 0x98 is unassigned.
const char16_t cp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Matched against the whole word after the directive character, so "#includes" is not an include.
const wchar_t includeKeyword[] = L"include";
// Bounds both the size a file may have and the bytes read from it.
const qint64 maxFileSize = 16 * 1024 * 1024;

// Keeps the folder of the file being read on the stack while it is read, on every exit path.
class FolderEntry
{
public:
    // The folder is pushed on construction and popped by the destructor, so an include that throws
    // still leaves the stack as it was.
    FolderEntry(std::vector<std::wstring> &folders, const std::wstring &folder)
        : m_folders(folders)
    {
        m_folders.push_back(folder);
    }
    ~FolderEntry() { m_folders.pop_back(); }
    FolderEntry(const FolderEntry &) = delete;
    FolderEntry &operator=(const FolderEntry &) = delete;

private:
    std::vector<std::wstring> &m_folders;
};

bool isAbsolutePath(const std::wstring &path)
{
    if (!path.empty() && path[0] == L'/')
        return true; // a root folder, or a network root name "//server"
    // Paths reach here with forward slashes already, so a drive path has the form "C:/".
    return path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'))
        && path[1] == L':' && path[2] == L'/';
}

} // namespace

void IniFile::setLocale(const std::locale &locale)
{
    m_locale = locale;
}

bool IniFile::isSpace(wchar_t ch) const
{
    const auto &ctype = std::use_facet<std::ctype<wchar_t>>(m_locale);
    // Both classes count, so tabs and any character the locale calls space are trimmed.
    return ctype.is(std::ctype_base::space | std::ctype_base::blank, ch);
}

std::wstring IniFile::trimmedLeft(const std::wstring &text) const
{
    size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin]))
        ++begin;
    return text.substr(begin);
}

std::wstring IniFile::trimmedRight(const std::wstring &text) const
{
    size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1]))
        --end;
    return text.substr(0, end);
}

std::wstring IniFile::trimmed(const std::wstring &text) const
{
    return trimmedLeft(trimmedRight(text));
}

void IniFile::beginLoad()
{
    // Only an outermost call starts a new load; nested includes run with a folder on the stack and
    // keep the set of files read.
    if (m_folders.empty())
        m_filesRead.clear();
}

void IniFile::load(std::wistream &stream, int depth)
{
    // Guards direct callers; includes are also stopped in loadFileAt() before any file is opened.
    if (depth >= maxIncludeDepth)
        return;
    beginLoad();
    stream.imbue(m_locale);

    // The current section belongs to this file: what an included file declares
    // does not change it.
    bool hasSection = false;
    size_t current = 0;

    std::wstring line;
    // Windows line ends leave a trailing carriage return, which trimming removes whenever the
    // locale counts it as space.
    while (std::getline(stream, line, L'\n')) {
        line = trimmed(line);
        if (line.empty() || line[0] == commentChar)
            continue;

        if (line[0] == sectionOpen) {
            if (line.size() < 2 || line.back() != sectionClose)
                continue;
            std::wstring name = line.substr(1, line.size() - 2);
            m_sections.push_back(Section{name, {}, {}});
            // emplace keeps an existing mapping, so a repeated header sends its lines into the
            // first section of that name. For "[A] x=1 [B] [A] x=2", section 0 ends with x=2 and
            // the third Section stays empty.
            auto first = m_firstSection.emplace(name, m_sections.size() - 1).first;
            current = first->second;
            hasSection = true;
            continue;
        }

        if (line[0] == directiveChar) {
            size_t wordEnd = 1;
            while (wordEnd < line.size() && !isSpace(line[wordEnd]))
                ++wordEnd;
            // For "#include "a.ini"", wordEnd is 8 and the compared word is the seven characters
            // after '#'.
            if (line.compare(1, wordEnd - 1, includeKeyword) != 0)
                continue;
            const std::wstring rest = trimmedLeft(line.substr(wordEnd));
            // At least two characters, so the quotes are distinct; "" yields an empty path, which
            // include() ignores.
            if (rest.size() < 2 || rest.front() != quoteChar || rest.back() != quoteChar)
                continue;
            include(rest.substr(1, rest.size() - 2), depth);
            continue;
        }

        const size_t cut = line.find(separator);
        // A line starting with the separator has an empty key, and lines before the first header
        // have no section to join; both are dropped.
        if (cut == 0 || !hasSection)
            continue;
        // A line without a separator is a key with an empty value.
        std::wstring key = cut == std::wstring::npos ? line : trimmedRight(line.substr(0, cut));
        std::wstring value = cut == std::wstring::npos ? std::wstring() : trimmedLeft(line.substr(cut + 1));

        Section &section = m_sections[current];
        auto known = section.keyIndex.find(key);
        // A repeated key keeps its first position and takes the later value.
        if (known != section.keyIndex.end()) {
            section.entries[known->second].second = std::move(value);
        } else {
            section.keyIndex.emplace(key, section.entries.size());
            section.entries.emplace_back(std::move(key), std::move(value));
        }
    }
}

void IniFile::include(const std::wstring &rawPath, int depth)
{
    if (rawPath.empty())
        return;
    // The files are written on Windows; either separator names a folder.
    std::wstring path = rawPath;
    std::replace(path.begin(), path.end(), L'\\', L'/');
    // Without a folder on the stack, or with an empty one, a relative path stays relative.
    if (!isAbsolutePath(path) && !m_folders.empty() && !m_folders.back().empty())
        path = m_folders.back() + L'/' + path;
    loadFileAt(path, depth + 1);
}

void IniFile::loadFile(const std::wstring &path)
{
    loadFileAt(path, 0);
}

void IniFile::loadFileAt(const std::wstring &path, int depth)
{
    if (depth >= maxIncludeDepth || path.empty())
        return;
    const QFileInfo info(fileNameFromOd(path));
    // Only plain files of a settings file's size: a device, a pipe or a huge
    // file named by an include must not be read.
    if (!info.isFile() || info.size() > maxFileSize)
        return;
    // Each file is read at most once per load: a file included again, from
    // anywhere, adds nothing. This ends include cycles, and it keeps files that
    // include each other several times from multiplying the work.
    beginLoad();
    const std::wstring canonical = fileNameToOd(info.canonicalFilePath()).str();
    // An empty canonical path means the file could not be resolved; a failed insert means it was
    // read earlier in this load.
    if (canonical.empty() || !m_filesRead.insert(canonical).second)
        return;

    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(maxFileSize);
    file.close();

    // Pushed only after the bytes are read, so includes inside this file resolve against its own
    // folder.
    FolderEntry entry(m_folders, fileNameToOd(info.absolutePath()).str());
    std::wistringstream stream(decodeText(bytes.toStdString()));
    load(stream, depth);
}

void IniFile::loadBytes(const std::string &bytes, const std::wstring &folder)
{
    // Clears the set before the folder is pushed, because load() would not clear it once the stack
    // is non-empty.
    beginLoad();
    FolderEntry entry(m_folders, folder);
    std::wistringstream stream(decodeText(bytes));
    load(stream, 0);
}

bool IniFile::section(const std::wstring &name, Entries &entries) const
{
    auto found = m_firstSection.find(name);
    if (found == m_firstSection.end())
        return false;
    const Section &section = m_sections[found->second];
    // Replaces whatever `entries` held, in the order the keys were first read.
    entries.assign(section.entries.begin(), section.entries.end());
    return true;
}

bool IniFile::value(const std::wstring &sectionName, const std::wstring &key, std::wstring &value) const
{
    auto found = m_firstSection.find(sectionName);
    if (found == m_firstSection.end())
        return false;
    const Section &section = m_sections[found->second];
    auto entry = section.keyIndex.find(key);
    if (entry == section.keyIndex.end())
        return false;
    value = section.entries[entry->second].second;
    return true;
}

std::vector<std::wstring> IniFile::sectionNames() const
{
    std::vector<std::wstring> names;
    names.reserve(m_sections.size());
    // A repeated header appears again here, though its lines went into the first section of that
    // name.
    for (const Section &section : m_sections)
        names.push_back(section.name);
    return names;
}

std::wstring IniFile::decodeText(const std::string &bytes)
{
    static const char bom[] = "\xEF\xBB\xBF";
    // The mark is dropped and the remaining bytes are read as UTF-8.
    if (bytes.size() >= 3 && bytes.compare(0, 3, bom) == 0)
        return QString::fromUtf8(bytes.data() + 3, int(bytes.size() - 3)).toStdWString();

    std::wstring text;
    text.reserve(bytes.size());
    for (unsigned char byte : bytes)
        text += byte < 0x80 ? wchar_t(byte) : wchar_t(cp1251High[byte - 0x80]);
    return text;
}
