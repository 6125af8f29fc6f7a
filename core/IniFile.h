// Reader of the start-up settings file: sections, key-value lines, comments and
// nested "#include" directives. It only reads; nothing in the program writes the file.
#pragma once

#include "qd_global.h"

#include <istream>
#include <list>
#include <locale>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class IniFile
{
public:
    typedef std::pair<std::wstring, std::wstring> Entry;
    typedef std::list<Entry> Entries;

    static constexpr int maxIncludeDepth = 10;
    static constexpr wchar_t sectionOpen = L'[';
    static constexpr wchar_t sectionClose = L']';
    static constexpr wchar_t separator = L'=';
    static constexpr wchar_t commentChar = L';';
    static constexpr wchar_t directiveChar = L'#';
    static constexpr wchar_t quoteChar = L'"';

    // The locale that classifies white space and is given to streams before
    // they are parsed; the global locale until it is set.
    void setLocale(const std::locale &locale);

    // Parses a wide stream into the reader, adding to what is there. Nothing is
    // read at depth maxIncludeDepth or deeper. Relative include paths resolve
    // against the folder of the file being read, else the working folder.
    // Within one load each file is read at most once, however often it is included.
    void load(std::wistream &stream, int depth);

    // Reads the file's bytes and parses them at depth 0, each file at most once. The bytes are Windows-1251
    // text unless they start with a UTF-8 byte-order mark, which is skipped and
    // the rest read as UTF-8. A missing or unreadable file, or one over 16 MiB, adds nothing.
    void loadFile(const std::wstring &path);

    // Parses bytes as loadFile() does, with includes relative to `folder`.
    void loadBytes(const std::string &bytes, const std::wstring &folder = std::wstring());

    // Copies the entries of the first section named exactly `name`.
    bool section(const std::wstring &name, Entries &entries) const;
    // The value of `key` in the first section named `section`.
    bool value(const std::wstring &section, const std::wstring &key, std::wstring &value) const;

    // The names of all sections in the order they were read, repeats included.
    std::vector<std::wstring> sectionNames() const;

    // Decodes the bytes of a settings file (see loadFile()).
    static std::wstring decodeText(const std::string &bytes);

private:
    struct Section
    {
        std::wstring name;
        std::vector<Entry> entries;
        std::unordered_map<std::wstring, size_t> keyIndex;
    };

    void loadFileAt(const std::wstring &path, int depth);
    void beginLoad();
    void parseText(const std::wstring &text, const std::wstring &folder, int depth);
    void include(const std::wstring &path, int depth);
    bool isSpace(wchar_t ch) const;
    std::wstring trimmed(const std::wstring &text) const;
    std::wstring trimmedRight(const std::wstring &text) const;
    std::wstring trimmedLeft(const std::wstring &text) const;

    std::vector<Section> m_sections;
    std::unordered_map<std::wstring, size_t> m_firstSection;
    std::locale m_locale;
    // The folders of the files being read, outermost first.
    std::vector<std::wstring> m_folders;
    // The files read by the current load (canonical paths).
    std::unordered_set<std::wstring> m_filesRead;
};
