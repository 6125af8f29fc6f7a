// Times the property views over a large model: a styled palette's first fill (rows expanded and
// the name column fitted to every name) for 10,000 properties, and building one category page
// of 100 properties into a dialog widget, first and again with its controls reused.
// Prints the median of several runs.
#include "BenchTiming.h"
#include "OdqPropertyModel.h"
#include "OdqStyledPropPaletteView.h"

#include <QApplication>
#include <QTextStream>

#include <memory>

namespace {

// 100 categories of 10 groups of 10 properties; every fifth an int, every seventh a combo.
QString propertiesXml(int count)
{
    QString text;
    QTextStream out(&text);
    out << "<Properties>\n";
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0)
            out << "<Property Name=\"Cat" << i / 100 << "\" Type=\"category\"/>\n";
        const char *type = i % 7 == 0 ? "combo\" Values=\"|a|b|c" : i % 5 == 0 ? "int" : "string";
        out << "<Property Path=\"Cat" << i / 100 << "\" Name=\"p" << i << "\" VisibleName=\"Property number "
            << i << "\" Type=\"" << type << "\" Value=\"" << (i % 7 == 0 ? "b" : QString::number(i)) << "\"/>\n";
    }
    out << "</Properties>\n";
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int count = 10000;
    const int runs = 7;
    const QString xml = propertiesXml(count);

    const double paletteFill = medianMs(runs, [&] {
        std::shared_ptr<OdqPropertyModel> model = createPropertyModel(QStringLiteral("Root"));
        OdqStyledPropPaletteView palette;
        palette.resize(400, 800);
        model->setOwnerView(&palette);
        model->setXml(xml);
        model->showPage(QStringLiteral("Root"), true);
    });

    std::shared_ptr<OdqPropertyModel> model = createPropertyModel();
    QWidget page;
    model->setOwnerView(&page);
    model->setXml(xml);
    const double firstPage = medianMs(runs, [&] {
        QWidget fresh;
        model->setOwnerView(&fresh);
        model->showPage(QStringLiteral("Cat50"), true);
    });
    model->setOwnerView(&page);
    model->showPage(QStringLiteral("Cat50"), true);
    const double rebuiltPage = medianMs(runs, [&] { model->showPage(QStringLiteral("Cat50"), true); });

    QTextStream out(stdout);
    out << count << " properties, median of " << runs << " runs:\n";
    out << "  styled palette, first fill with the name column fitted: " << paletteFill << " ms\n";
    out << "  dialog page of 100 properties, controls made:          " << firstPage << " ms\n";
    out << "  the same page rebuilt, controls reused:                " << rebuiltPage << " ms\n";
    return 0;
}
