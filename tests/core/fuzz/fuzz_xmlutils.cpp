// Fuzz target: a property document parsed from text, its index, typed values,
// aliases, value writes and the merged view.
#include "OdqXmlUtils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

    OdqXmlUtils xml;
    // The first merge runs with an empty filter path and does nothing; setFilter
    // then merges the objects under "Ent" into "Sel".
    if (!xml.loadXmlText(text, QStringLiteral("Sel")).isEmpty())
        return 0;
    xml.setFilter(QString(), QStringLiteral("Filter"), QStringLiteral("Ent"));
    xml.setFilter(QStringLiteral("Line"));

    OdqXmlUtils whole;
    whole.loadXmlText(text);
    const QStringList paths = whole.paths();
    int writes = 0;
    for (const QString &path : paths) {
        whole.typeOf(path);
        whole.findElement(path);
        OdVariant value;
        const OdString odPath(path.toStdWString());
        if (whole.findValue(odPath, value)) {
            variantToString(value, true);
            variantToColorref(value);
        }
        if (writes++ < 8) {
            whole.setValue(odPath, OdVariant(OdInt32(writes)));
            whole.setValue(odPath + OdString(L"/new"), OdVariant(2.5), OdString(L"double"));
        }
    }
    whole.paths();
    whole.saveXml();
    return 0;
}
