// Times loading and indexing a generated property document of 20,000 properties
// against a bare QDomDocument::setContent of the same text, and the merged view
// of 200 objects with 80 properties each. Prints the median of several runs.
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

const char *const types[] = {"string", "int", "double", "bool", "colorref", "combo", "distance", "category"};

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

// Median wall time in milliseconds of `runs` calls.
double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = 9;
    QTextStream out(stdout);

    const QString text = propertiesDocument(20000);
    QTemporaryDir dir;
    const QString path = dir.filePath("props.xml");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
    }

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
        xml.loadXml(path, false);
        indexed = xml.paths().size();
    });
    out << "20,000 properties (" << indexed << " indexed), median of " << runs << " runs:\n";
    out << "  from text: setContent " << bareText << " ms, loadXmlText + index " << utilsText << " ms, ratio "
        << utilsText / bareText << "\n";
    out << "  from file: setContent " << bareFile << " ms, loadXml + index " << utilsFile << " ms, ratio "
        << utilsFile / bareFile << "\n";

    const QString objects = objectsDocument(200, 80);
    int merged = 0;
    const double bareObjects = medianMs(runs, [&] {
        QDomDocument document;
        document.setContent(objects);
    });
    const double merge = medianMs(runs, [&] {
        OdqXmlUtils xml;
        xml.loadXmlText(objects, QStringLiteral("Sel"));
        xml.setFilter(QString(), QStringLiteral("Filter"), QStringLiteral("Ent"));
        merged = xml.paths().size();
    });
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
        << mergeOnly << " ms\n";
    return 0;
}
