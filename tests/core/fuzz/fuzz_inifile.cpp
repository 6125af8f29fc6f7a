// Fuzz target: the start-up settings reader on arbitrary bytes.
#include "IniFile.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);

    IniFile ini;
    ini.loadBytes(bytes, L"/nonexistent-fuzz-folder");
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
