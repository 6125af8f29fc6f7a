/*
 * Implements the platform's system services on a POSIX system: streams, access tests, file times
 * and sizes through stat, statx and glob, message texts, environment variables and the code page.
 * The code page comes from a chain of lookups: environmentCodePage reads a locale name from the
 * environment, ansiCodePageOfLocale splits it and asks ansiCodePageOfCodeset about its character
 * set, and codePageOfAnsi turns the Windows number into the platform's identifier. The constructor
 * stores that result in m_codePage, which systemCodePage returns until setSystemCodePage replaces
 * it. createFile and accessFile first let the base class handle a name before doing the work here.
 */
#include "RxSystemServicesImpl.h"
#include "OdRdFileBuf.h"
#include "OdWrFileBuf.h"

#include <OdError.h>
#include <FileNameBytes.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <glob.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The largest code of the platform's message table.
constexpr unsigned kLastMessageCode = 911;

// A character-set name without case, "-", "_" or blanks: "ISO-8859-5" and
// "iso88595" are one.
std::string foldedCodeset(const char *name)
{
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    std::string folded;
    for (const char *c = name; *c; ++c) {
        if (*c != '-' && *c != '_' && *c != ' ')
            folded += char(std::toupper(static_cast<unsigned char>(*c)));
    }
    return folded;
}

bool statPath(const OdString &fileName, struct stat &st)
{
    return ::stat(fileNameBytes(fileName).constData(), &st) == 0;
}

// The path of the first file a name with wildcards matches, in name order;
// "[" is an ordinary character in such names.
bool firstMatch(const std::string &pattern, std::string &match)
{
    // Writing "[" as "[[]" turns it into a bracket expression that matches only a literal "[", so
    // "a[1]*.dwg" does not read "[1]" as a set; GLOB_NOESCAPE keeps backslashes literal.
    std::string escaped;
    for (char c : pattern)
        escaped += c == '[' ? std::string("[[]") : std::string(1, c);
    glob_t found = {};
    // glob sorts its results unless told not to, so gl_pathv[0] is the first match in name order;
    // globfree runs on both outcomes.
    const bool any = ::glob(escaped.c_str(), GLOB_NOESCAPE, nullptr, &found) == 0 && found.gl_pathc > 0;
    if (any)
        match = found.gl_pathv[0];
    ::globfree(&found);
    return any;
}

} // namespace

RxSystemServicesImpl::RxSystemServicesImpl()
    : m_codePage(environmentCodePage())
{
    std::srand(unsigned(std::time(nullptr)));
}

// A linear scan: 1251 gives CP_ANSI_1251, 1200 gives CP_UTF16, and 65001 (UTF-8) finds no row and
// gives CP_UNDEFINED.
OdCodePageId RxSystemServicesImpl::codePageOfAnsi(unsigned windowsCodePage)
{
    static const struct
    {
        unsigned windows;
        OdCodePageId codePage;
    } table[] = {
        {874, CP_ANSI_874},   {932, CP_ANSI_932},   {936, CP_ANSI_936},   {949, CP_ANSI_949},
        {950, CP_ANSI_950},   {1200, CP_UTF16},     {1250, CP_ANSI_1250}, {1251, CP_ANSI_1251},
        {1252, CP_ANSI_1252}, {1253, CP_ANSI_1253}, {1254, CP_ANSI_1254}, {1255, CP_ANSI_1255},
        {1256, CP_ANSI_1256}, {1257, CP_ANSI_1257},
    };
    for (const auto &row : table) {
        if (row.windows == windowsCodePage)
            return row.codePage;
    }
    return CP_UNDEFINED;
}

unsigned RxSystemServicesImpl::ansiCodePageOfCodeset(const char *codeset)
{
    if (!codeset)
        return 0;
    // Each character set goes to the Windows code page of the same script.
    static const struct
    {
        const char *codeset; // folded
        unsigned windows;
    } table[] = {
        {"CP874", 874},       {"WINDOWS874", 874},  {"TIS620", 874},       {"ISO885911", 874},
        {"CP932", 932},       {"SHIFTJIS", 932},    {"SJIS", 932},         {"EUCJP", 932},
        {"CP936", 936},       {"GBK", 936},         {"GB2312", 936},       {"GB18030", 936},
        {"EUCCN", 936},       {"CP949", 949},       {"EUCKR", 949},        {"UHC", 949},
        {"CP950", 950},       {"BIG5", 950},        {"BIG5HKSCS", 950},    {"CP1250", 1250},
        {"WINDOWS1250", 1250}, {"ISO88592", 1250},  {"ISO885916", 1250},   {"CP1251", 1251},
        {"WINDOWS1251", 1251}, {"KOI8R", 1251},     {"KOI8U", 1251},       {"ISO88595", 1251},
        {"CP866", 1251},      {"CP1252", 1252},     {"WINDOWS1252", 1252}, {"ISO88591", 1252},
        {"ISO885915", 1252},  {"CP1253", 1253},     {"WINDOWS1253", 1253}, {"ISO88597", 1253},
        {"CP1254", 1254},     {"WINDOWS1254", 1254}, {"ISO88599", 1254},   {"CP1255", 1255},
        {"WINDOWS1255", 1255}, {"ISO88598", 1255},  {"CP1256", 1256},      {"WINDOWS1256", 1256},
        {"ISO88596", 1256},   {"CP1257", 1257},     {"WINDOWS1257", 1257}, {"ISO885913", 1257},
        {"ISO88594", 1257},
    };
    // "koi8-r" folds to "KOI8R" and gives 1251; "UTF-8" folds to "UTF8", which no row holds, so
    // the result is 0.
    const std::string folded = foldedCodeset(codeset);
    for (const auto &row : table) {
        if (folded == row.codeset)
            return row.windows;
    }
    return 0;
}

unsigned RxSystemServicesImpl::ansiCodePageOfLocale(const char *localeName)
{
    if (!localeName)
        return 0;
    // language[_territory][.codeset][@modifier]
    std::string name(localeName);
    std::string modifier;
    // The modifier comes after the character set, so it is cut off first: "sr_RS.UTF-8@latin"
    // leaves "sr_RS.UTF-8" with the modifier "latin".
    const size_t at = name.find('@');
    if (at != std::string::npos) {
        modifier = name.substr(at + 1);
        name.resize(at);
    }
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        // A character set without a page of its own, such as UTF-8, gives 0; the name is then cut
        // at the dot and the language decides, so "de_DE.UTF-8" ends at 1252.
        const unsigned ofCodeset = ansiCodePageOfCodeset(name.c_str() + dot + 1);
        if (ofCodeset)
            return ofCodeset;
        name.resize(dot);
    }
    // Without "_" the whole name is the language and the territory is empty.
    const size_t underscore = name.find('_');
    std::string language = name.substr(0, underscore);
    std::string territory = underscore == std::string::npos ? std::string() : name.substr(underscore + 1);
    for (char &c : language)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char &c : territory)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Languages whose Windows ANSI code page depends on the territory or the
    // script come first; "C" and "POSIX" name no language and stay undefined.
    if (language == "zh")
        return territory == "TW" || territory == "HK" || territory == "MO" ? 950 : 936;
    // Any modifier other than "latin", or none, gives the Cyrillic page.
    if (language == "sr")
        return modifier == "latin" ? 1250 : 1251;
    static const struct
    {
        const char *languages; // blank-separated ISO 639 codes
        unsigned windows;
    } table[] = {
        {"af br ca co cy da de en es eu fi fo fr fy ga gd gl id is it lb ms nb nl nn no oc pt rm sv sw", 1252},
        {"be bg kk ky mk mn ru tt uk", 1251},
        {"bs cs hr hu pl ro sk sl sq", 1250},
        {"el", 1253},
        {"az tr uz", 1254},
        {"he iw yi", 1255},
        {"ar fa ps ur", 1256},
        {"et lt lv", 1257},
        {"th", 874},
        {"ja", 932},
        {"ko", 949},
    };
    // This rejects "C" (one letter) and "POSIX" (five letters) before the table is searched.
    if (language.size() < 2 || language.size() > 3)
        return 0;
    for (const auto &row : table) {
        // compare with an explicit length matches only when the language has exactly the code's
        // length and letters, so "e" does not match "el"; at the last code `end` is null and
        // `code` moves onto the terminator.
        for (const char *code = row.languages; *code;) {
            const char *end = std::strchr(code, ' ');
            const size_t length = end ? size_t(end - code) : std::strlen(code);
            if (language.compare(0, std::string::npos, code, length) == 0)
                return row.windows;
            code += length + (end ? 1 : 0);
        }
    }
    return 0;
}

OdCodePageId RxSystemServicesImpl::environmentCodePage()
{
    // The variables as the C library ranks them for the character type, read
    // as names: the locale need not be installed for its code page to count.
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        // An empty variable is skipped, but the first non-empty one decides: LC_ALL=C gives
        // CP_UNDEFINED without LANG being read.
        const char *value = std::getenv(variable);
        if (value && *value)
            return codePageOfAnsi(ansiCodePageOfLocale(value));
    }
    return CP_UNDEFINED;
}

OdStreamBufPtr RxSystemServicesImpl::createFile(const OdString &fileName, OdUInt32 accessMode,
                                                OdFile::FileShareMode shareMode,
                                                OdFile::FileCreationDisposition disposition)
{
    // A non-null stream from the base class is returned unchanged; the local streams are made only
    // when it gives none.
    OdStreamBufPtr platforms = OdRxSystemServices::createFile(fileName, accessMode, shareMode, disposition);
    if (!platforms.isNull())
        return platforms;
    if (fileName.isEmpty())
        throw OdError(eNoFileName);
    // The write bit chooses the writer even when the read bit is set too.
    if (accessMode & OdFile::kFileWrite) {
        OdSmartPtr<OdWrFileBuf> stream = OdRxObjectImpl<OdWrFileBuf>::createObject();
        stream->open(fileName, shareMode, accessMode, disposition);
        return stream;
    }
    OdSmartPtr<OdRdFileBuf> stream = OdRxObjectImpl<OdRdFileBuf>::createObject();
    stream->open(fileName, shareMode, accessMode, disposition);
    return stream;
}

bool RxSystemServicesImpl::accessFile(const OdString &fileName, int accessMode)
{
    const std::wstring &name = fileName.str();
    if (name.compare(0, 3, L"rx:") == 0)
        return OdRxSystemServices::accessFile(fileName, accessMode);
    // F_OK alone tests only that the name exists; access also follows links.
    int mode = F_OK;
    if (accessMode & OdFile::kFileRead)
        mode |= R_OK;
    if (accessMode & OdFile::kFileWrite)
        mode |= W_OK;
    const std::string path = fileNameBytes(fileName).toStdString();
    if (::access(path.c_str(), mode) != 0)
        return false;
    struct stat st;
    // access succeeds for folders as well, so stat is what turns folders away.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

OdInt64 RxSystemServicesImpl::getFileCTime(const OdString &fileName)
{
    struct statx st;
    // Flags 0 make statx follow links; stx_mask shows whether the file system filled in the birth
    // time.
    if (::statx(AT_FDCWD, fileNameBytes(fileName).constData(), 0, STATX_BTIME | STATX_CTIME, &st) != 0)
        return -1;
    return OdInt64((st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_ctime.tv_sec);
}

OdInt64 RxSystemServicesImpl::getFileMTime(const OdString &fileName)
{
    struct stat st;
    return statPath(fileName, st) ? OdInt64(st.st_mtime) : -1;
}

OdInt64 RxSystemServicesImpl::getFileSize(const OdString &fileName)
{
    std::string path = fileNameBytes(fileName).toStdString();
    // path serves as both pattern and result: firstMatch copies the pattern into `escaped` before
    // it assigns the match.
    if (path.find_first_of("*?") != std::string::npos && !firstMatch(path, path))
        return -1;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? 0 : OdInt64(st.st_size);
}

OdString RxSystemServicesImpl::formatMessage(unsigned int code, va_list *args)
{
    // The highest code, 911, still goes to the base class; 912 and above are formatted here.
    if (code > kLastMessageCode) {
        OdString text;
        return text.format(L"Unknown message (code: %d)", int(code));
    }
    return OdRxSystemServices::formatMessage(code, args);
}

OdCodePageId RxSystemServicesImpl::systemCodePage() const
{
    return m_codePage;
}

OdResult RxSystemServicesImpl::getEnvVar(const OdString &name, OdString &value)
{
    const std::string key = name.toUtf8();
    // A name that is empty or holds "=" cannot name a variable, so it is not looked up.
    if (key.empty() || key.find('=') != std::string::npos)
        return eKeyNotFound;
    const char *found = std::getenv(key.c_str());
    if (!found)
        return eKeyNotFound;
    try {
        // A value may be a folder: its bytes are kept.
        value = odFileName(found);
    } catch (const std::bad_alloc &) {
        return eOutOfMemory;
    }
    return eOk;
}

OdResult RxSystemServicesImpl::setEnvVar(const OdString &name, const OdString &value)
{
    const std::string key = name.toUtf8();
    if (key.empty() || key.find('=') != std::string::npos)
        return eCantSetEnvVar;
    const QByteArray bytes = fileNameBytes(value);
    // The code treats an empty conversion of a non-empty value as a value that cannot be given to
    // the environment.
    if (bytes.isEmpty() && !value.isEmpty())
        return eCantSetEnvVar;
    // The last argument 1 makes setenv replace an existing value.
    const int result = value.isEmpty() ? ::unsetenv(key.c_str()) : ::setenv(key.c_str(), bytes.constData(), 1);
    return result == 0 ? eOk : eCantSetEnvVar;
}
