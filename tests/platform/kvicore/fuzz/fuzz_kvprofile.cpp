// Fuzz target: the profile file's text. Text that reads without error is written back;
// that text must read again, hold as many values and write back to the very same text.
#include "KVProfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void broken(const char *what, const QByteArray &text)
{
    std::fprintf(stderr, "%s\n--- written text ---\n%s\n", what, text.constData());
    std::abort();
}

size_t valueCount(const KVNode &root)
{
    size_t count = 0;
    for (const auto &section : root.children())
        count += section->values().size();
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const KVParsedProfile first = kvParseProfile(bytes);
    if (!first.error.isEmpty())
        return 0;
    const QByteArray written = kvProfileText(*first.root);
    const KVParsedProfile second = kvParseProfile(written);
    if (!second.error.isEmpty())
        broken(qPrintable(QStringLiteral("the written profile does not read: ") + second.error), written);
    if (valueCount(*second.root) != valueCount(*first.root))
        broken("the written profile holds another number of values", written);
    if (kvProfileText(*second.root) != written)
        broken("the profile read back writes another text", written);
    return 0;
}
