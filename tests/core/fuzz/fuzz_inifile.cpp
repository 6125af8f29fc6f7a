// Fuzz target: the start-up settings reader on arbitrary bytes, with a small
// folder of settings files that the input can include by name.
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// Made once at start in a temporary folder and removed at exit. The files
// include each other, themselves and a missing file, across a subfolder.
const std::wstring &includeFolder()
{
    static QTemporaryDir dir;
    static const std::wstring path = [] {
        const struct
        {
            const char *name;
            const char *content;
        } files[] = {
            {"a.ini", "[A]\nk=1\n#include \"b.ini\"\nk2=2\n"},
            {"b.ini", "[B]\nx=1\n#include \"a.ini\"\n#include \"sub/c.ini\"\n[A]\nk=3\n"},
            {"self.ini", "[Self]\n#include \"self.ini\"\n#include \"self.ini\"\n"},
            {"sub/c.ini", "[C]\n#include \"d.ini\"\n#include \"../a.ini\"\n"},
            {"sub/d.ini", "[LoadModules]\nmodule.tx\n#include \"missing.ini\"\n"},
            {"cp1251.ini", "[\xD0\xE0\xE7\xE4\xE5\xEB]\nk=\xCF\xF0\xE8\xE2\xE5\xF2\n"},
        };
        for (const auto &file : files) {
            const QString name = dir.filePath(QString::fromLatin1(file.name));
            QDir().mkpath(QFileInfo(name).absolutePath());
            QFile out(name);
            if (out.open(QIODevice::WriteOnly))
                out.write(file.content);
        }
        return dir.path().toStdWString();
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);

    IniFile ini;
    ini.loadBytes(bytes, includeFolder());
    IniFile::Entries entries;
    std::wstring value;
    for (const std::wstring &name : ini.sectionNames()) {
        if (ini.section(name, entries))
            for (const IniFile::Entry &entry : entries)
                ini.value(name, entry.first, value);
    }

    // The wide-stream entry point with the classic locale.
    IniFile wide;
    wide.setLocale(std::locale::classic());
    std::wistringstream stream(IniFile::decodeText(bytes));
    wide.load(stream, int(size % (IniFile::maxIncludeDepth + 1)));
    return 0;
}
