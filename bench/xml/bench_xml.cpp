// Times loading and indexing a generated property document of 20,000 properties
// against a bare QDomDocument::setContent of the same text, the merged view
// of 200 objects with 80 properties each, the index of a document with many
// "SkipBase" entries, alias look-ups along a long cycle, and the refusal of
// deep and entity-laden documents. Prints the median of several runs.
#include "BenchTiming.h"
#include "OdqXmlUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// propertiesDocument cycles through these by i % 8, so entry 4, "colorref", is the one whose Value
// is the colour "0x00ff00" rather than a number.
const char *const types[] = {"string", "int", "double", "bool", "colorref", "combo", "distance", "category"};

// Builds `count` flat properties, a hundred to a group and ten to a sub-path: i = 1234 gives Path
// "Group12/Sub3", Name "prop1234", Type types[1234 % 8] = "double" and Value "1234". Every seventh
// one (i % 7 == 0) is marked Hidden.
QString propertiesDocument(int count)
{
    QString text;
    QTextStream out(&text);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Properties>\n";
    for (int i = 0; i < count; ++i) {
        const char *type = types[i % 8];
        out << "  <Property Path=\"Group" << i / 100 << "/Sub" << (i / 10) % 10 << "\" Name=\"prop" << i
            << "\" Type=\"" << type << "\" Value=\"" << (i % 8 == 4 ? QStringLiteral("0x00ff00") : QString::number(i))
            << "\" VisibleName=\"Property number " << i << "\"" << (i % 7 == 0 ? " Hidden=\"true\"" : "") << "/>\n";
    }
    out << "</Properties>\n";
    return text;
}

// Each object is an "Ent" entry whose Filter alternates, "Circle" for even o and "Line" for odd o,
// followed by `properties` entries under Ent/CatN, ten per category. Value is p, except where p %
// 5 == 0, which carries o so that it differs between objects. Only object 3's p7 is disabled.
QString objectsDocument(int objects, int properties)
{
    QString text;
    QTextStream out(&text);
    out << "<Properties>\n";
    for (int o = 0; o < objects; ++o) {
        out << "<Property Name=\"Ent\" Filter=\"" << (o % 2 ? "Line" : "Circle") << "\"/>\n";
        for (int p = 0; p < properties; ++p)
            out << "<Property Path=\"Ent/Cat" << p / 10 << "\" Name=\"p" << p << "\" Type=\""
                << (p % 3 ? "string" : "double") << "\" Value=\"" << (p % 5 ? p : o) << "\" VisibleName=\"P" << p
                << "\" Enabled=\"" << (o == 3 && p == 7 ? "false" : "true") << "\"/>\n";
    }
    out << "</Properties>\n";
    return text;
}

// A document of what `body` writes between "<Properties>" and "</Properties>".
QString propertiesText(const std::function<void(QTextStream &)> &body)
{
    QString text;
    QTextStream out(&text);
    out << "<Properties>\n";
    body(out);
    out << "</Properties>\n";
    // The stream buffers what it writes, so it is flushed here for the returned string to hold
    // everything up to the closing tag.
    out.flush();
    return text;
}

// `count` "SkipBase" entries on one path, each after a new sub-property of it.
QString skipBaseDocument(int count)
{
    // For count 2 this gives A, then p0 under A, a SkipBase on A, then p1 under A and another
    // SkipBase on A, so each skip follows one more sub-property than the last.
    return propertiesText([count](QTextStream &out) {
        out << "<Property Name=\"A\"/>\n";
        for (int i = 0; i < count; ++i)
            out << "<Property Path=\"A\" Name=\"p" << i << "\"/><Property Name=\"A\" SkipBase=\"true\"/>\n";
    });
}

// `count` distinct paths, then a "SkipBase" entry for each of them.
QString skipBaseManyPathsDocument(int count)
{
    // All base entries come first and the skips come after them, so each of the `count` paths is
    // skipped exactly once.
    return propertiesText([count](QTextStream &out) {
        for (int i = 0; i < count; ++i)
            out << "<Property Name=\"P" << i << "\"/>\n";
        for (int i = 0; i < count; ++i)
            out << "<Property Name=\"P" << i << "\" SkipBase=\"true\"/>\n";
    });
}

// `count` aliases in one cycle: V/a0 -> V/a1 -> ... -> V/a0.
QString aliasCycleDocument(int count)
{
    // Each "ref" entry names the next alias as its value, and (i + 1) % count wraps the last one
    // back to a0: for count 3, a0 -> a1, a1 -> a2, a2 -> a0.
    return propertiesText([count](QTextStream &out) {
        for (int i = 0; i < count; ++i)
            out << "<Property Path=\"V\" Name=\"a" << i << "\" Type=\"ref\" Value=\"V/a" << (i + 1) % count << "\"/>\n";
    });
}

QString deepDocument(int depth)
{
    QString text = QStringLiteral("<Properties>");
    // Each level adds "<a>" and "</a>", 7 characters, and the two outer tags need 25 more, so the
    // reserve of depth * 7 + 30 covers the whole text.
    text.reserve(depth * 7 + 30);
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("<a>");
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("</a>");
    return text + QStringLiteral("</Properties>");
}

// An internal entity of `size` characters referenced `references` times.
QString entityDocument(int size, int references)
{
    // The text itself stays small, the entity plus three characters per reference (about 115 KB
    // for 100 KB and 5,000 references), while expanding every reference would give about 500 MB.
    QString text = QStringLiteral("<!DOCTYPE Properties [<!ENTITY e \"") + QString(size, QLatin1Char('x'))
        + QStringLiteral("\">]>\n<Properties><Property Name=\"p\" Value=\"");
    for (int i = 0; i < references; ++i)
        text += QStringLiteral("&e;");
    return text + QStringLiteral("\"/></Properties>");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = 9;
    QTextStream out(stdout);

    // The same text is also written to a file so that the from-text and from-file rows parse
    // identical content.
    const QString text = propertiesDocument(20000);
    QTemporaryDir dir;
    const QString path = dir.filePath("props.xml");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
    }

    // Each utils run overwrites this, so the count printed is the one from the last loadXml run.
    int indexed = 0;
    const double bareText = medianMs(runs, [&] {
        QDomDocument document;
        document.setContent(text);
    });
    const double utilsText = medianMs(runs, [&] {
        OdqXmlUtils xml;
        xml.loadXmlText(text);
        indexed = xml.paths().size();
    });
    const double bareFile = medianMs(runs, [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        QDomDocument document;
        document.setContent(&file);
    });
    const double utilsFile = medianMs(runs, [&] {
        OdqXmlUtils xml;
        // Loads with the second argument false; the from-file row is compared against a bare
        // setContent read through QIODevice::Text.
        xml.loadXml(path, false);
        indexed = xml.paths().size();
    });
    out << "20,000 properties (" << indexed << " indexed), median of " << runs << " runs:\n";
    out << "  from text: setContent " << bareText << " ms, loadXmlText + index " << utilsText << " ms, ratio "
        << utilsText / bareText << Qt::endl;
    out << "  from file: setContent " << bareFile << " ms, loadXml + index " << utilsFile << " ms, ratio "
        << utilsFile / bareFile << Qt::endl;

    const QString objects = objectsDocument(200, 80);
    int merged = 0;
    const double bareObjects = medianMs(runs, [&] {
        QDomDocument document;
        document.setContent(objects);
    });
    // A fresh object each call, so this time holds the load, the merge under the "Ent" filter and
    // the index together.
    const double merge = medianMs(runs, [&] {
        OdqXmlUtils xml;
        xml.loadXmlText(objects, QStringLiteral("Sel"));
        xml.setFilter(QString(), QStringLiteral("Filter"), QStringLiteral("Ent"));
        merged = xml.paths().size();
    });
    // The object is static and loaded only on the first call, so later calls time setFilter alone.
    // That first call, which also loads, is one sample of nine and shifts the median by at most
    // one rank.
    const double mergeOnly = medianMs(runs, [&] {
        static OdqXmlUtils xml;
        static bool loaded = false;
        if (!loaded) {
            xml.loadXmlText(objects, QStringLiteral("Sel"));
            loaded = true;
        }
        // Alternate the filter so that every call merges again.
        static int turn = 0;
        xml.setFilter(turn++ % 2 ? QStringLiteral("Line") : QString(), QStringLiteral("Filter"), QStringLiteral("Ent"));
    });
    out << "200 objects x 80 properties (" << merged << " merged paths):\n";
    out << "  setContent " << bareObjects << " ms, load + merge + index " << merge << " ms, merge alone "
        << mergeOnly << " ms" << Qt::endl;

    // These load timings take three runs rather than `runs`.
    const int skipBases = 30000;
    const QString skipText = skipBaseDocument(skipBases);
    const double skipBase = medianMs(3, [&] {
        OdqXmlUtils xml;
        xml.loadXmlText(skipText);
        indexed = xml.paths().size();
    });
    // Half as many paths as skip entries: 15,000 paths, each skipped once.
    const QString manyText = skipBaseManyPathsDocument(skipBases / 2);
    const double skipMany = medianMs(3, [&] {
        OdqXmlUtils xml;
        xml.loadXmlText(manyText);
        xml.paths();
    });
    out << skipBases << " SkipBase entries on one path (" << indexed << " indexed): load + index " << skipBase
        << " ms; " << skipBases / 2 << " paths each skipped once: " << skipMany << " ms" << Qt::endl;

    const int aliases = 20000;
    // Loaded and indexed once, outside any timing, so the rows below measure typeOf alone.
    OdqXmlUtils cycle;
    cycle.loadXmlText(aliasCycleDocument(aliases));
    cycle.paths();
    int lookUp = 0;
    const int lookUps = 50;
    // The first look-up is timed on its own with a single run, apart from the further ones.
    const double aliasFirst = medianMs(1, [&] { cycle.typeOf(QStringLiteral("V/a0")); });
    const double aliasLookUps = medianMs(3, [&] {
        for (int i = 0; i < lookUps; ++i)
            cycle.typeOf(QStringLiteral("V/a%1").arg(lookUp++ * 397 % aliases));
    });
    out << aliases << "-step alias cycle: first look-up " << aliasFirst << " ms, " << lookUps << " further look-ups "
        << aliasLookUps << " ms" << Qt::endl;

    const QString deep = deepDocument(25000);
    const QString entities = entityDocument(100 * 1024, 5000);
    QString refusal;
    // refusal takes the string loadXmlText returns and is printed as it stands.
    const double entityLoad = medianMs(1, [&] {
        OdqXmlUtils xml;
        refusal = xml.loadXmlText(entities);
    });
    out << "entity of 100 KB referenced 5,000 times (" << entities.size() / 1024 << " KB): " << entityLoad << " ms, "
        << refusal << Qt::endl;
    // Flushed so that the entity row is out before the deep-document runs begin.
    out.flush();
    const double deepLoad = medianMs(3, [&] {
        OdqXmlUtils xml;
        refusal = xml.loadXmlText(deep);
    });
    // 25,000 levels make 12 + 25,000 * 7 + 13 = 175,025 characters, which prints as 170 KB.
    out << "25,000 levels deep (" << deep.size() / 1024 << " KB): " << deepLoad << " ms, " << refusal << Qt::endl;
    return 0;
}
