// Fuzz target: group-code paths of property patterns over a small data list,
// read and written with a chosen alternative, then a value written there.
// Input: the path, a line end, the chosen code, a line end, the value.
#include "ResBufCursor.h"

#include <cstddef>
#include <cstdint>

namespace {
OdResBufPtr sampleList()
{
    const struct
    {
        int code;
        const wchar_t *text;
    } groups[] = {{0, L"LINE"}, {100, L"AcDbEntity"}, {8, L"0"}, {62, L"1"}, {380, L"1"},
                  {100, L"AcDbLine"}, {10, L""}, {300, L"CONTEXT_DATA{"}, {40, L"1"}, {301, L"}"},
                  {101, L"Embedded Object"}, {70, L"1"}, {11, L""}};
    OdResBufPtr head, tail;
    for (const auto &g : groups) {
        OdResBufPtr group = OdResBuf::newRb(g.code);
        group->setString(OdString(g.text));
        if (tail.isNull())
            head = group;
        else
            tail->setNext(group.get());
        tail = group;
    }
    return head;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList parts = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).split(QLatin1Char('\n'));
    const QString path = parts.value(0);
    const QString chosen = parts.value(1);
    const QString value = parts.value(2);
    for (const char *cls : {"AcDbEntity", "AcDbLine"}) {
        ResBufCursor reader(sampleList());
        if (reader.setClass(QLatin1String(cls)) && reader.findOrInsert(path, false, QString()))
            reader.valueText();
        ResBufCursor writer(sampleList());
        if (!writer.setClass(QLatin1String(cls)) || !writer.findOrInsert(path, true, chosen))
            continue;
        writer.setValue(value);
        writer.valueText();
        writer.seekGroup(chosen, true, false);
        writer.removeGroup(QStringLiteral("62"), false);
        // The list stays a chain that ends.
        int length = 0;
        for (OdResBufPtr g = writer.head; !g.isNull() && length < 100000; g = g->next())
            ++length;
        if (length >= 100000)
            __builtin_trap();
    }
    return 0;
}
