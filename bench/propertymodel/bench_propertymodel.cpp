// Times building a property model from 10,000 properties and refilling it with the same XML but
// one value changed (and updating it from the document already parsed), against a QStandardItemModel filled with the same tree (from the parsed
// document, and with the parse counted too). Prints the median of several runs.
#include "BenchTiming.h"
#include "OdqPropertyModel.h"
#include "OdqXmlUtils.h"

#include <QApplication>
#include <QHash>
#include <QStandardItemModel>
#include <QTextStream>

namespace {

// 100 categories of 10 groups of 10 properties.
QString propertiesXml(int count, int changed)
{
    QString text;
    QTextStream out(&text);
    out << "<Properties>\n";
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0)
            out << "<Property Name=\"Cat" << i / 100 << "\" Type=\"category\"/>\n";
        if (i % 10 == 0)
            out << "<Property Path=\"Cat" << i / 100 << "\" Name=\"Group" << (i / 10) % 10
                << "\" Type=\"category\"/>\n";
        out << "<Property Path=\"Cat" << i / 100 << "/Group" << (i / 10) % 10 << "\" Name=\"p" << i
            << "\" Type=\"" << (i % 3 ? "string" : "double") << "\" Value=\"" << (i == changed ? -1 : i)
            << "\" VisibleName=\"Property " << i << "\" Comment=\"Help on " << i << "\" Step=\"0.5\"/>\n";
    }
    out << "</Properties>\n";
    return text;
}

// The same tree as plain items: one row of name and value per element, under its parent path.
void fillStandardModel(QStandardItemModel &model, OdqXmlUtils &document)
{
    model.clear();
    QHash<QString, QStandardItem *> items;
    for (const QString &path : document.paths()) {
        const QDomElement element = document.findElement(path);
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        QStandardItem *parent = slash < 0 ? model.invisibleRootItem() : items.value(path.left(slash));
        if (!parent)
            parent = model.invisibleRootItem();
        auto *name = new QStandardItem(element.attribute("VisibleName", element.attribute("Name")));
        auto *value = new QStandardItem(element.attribute("Value"));
        name->setToolTip(element.attribute("Comment"));
        parent->appendRow({name, value});
        items.insert(path, name);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int count = 10000;
    const int runs = 9;
    const QString xml = propertiesXml(count, -1);
    const QString changedXml = propertiesXml(count, count / 2);

    const double build = medianMs(runs, [&] {
        OdqPropertyModel model;
        model.setXml(xml);
    });
    OdqPropertyModel model;
    model.setXml(xml);
    bool flip = false;
    const double refill = medianMs(runs, [&] {
        flip = !flip;
        model.setXml(flip ? changedXml : xml);
    });

    // The model's own share of a refill: the document already parsed.
    const double update = medianMs(runs, [&] { model.updateFromXml(); });

    OdqXmlUtils parsed;
    parsed.loadXmlText(xml);
    parsed.paths();
    QStandardItemModel plain;
    const double plainFill = medianMs(runs, [&] { fillStandardModel(plain, parsed); });
    const double plainWithParse = medianMs(runs, [&] {
        OdqXmlUtils document;
        document.loadXmlText(xml);
        fillStandardModel(plain, document);
    });

    QTextStream out(stdout);
    out << count << " properties (" << model.rowCount() << " top-level rows), median of " << runs << " runs:\n";
    out << "  property model, first build:            " << build << " ms\n";
    out << "  property model, refill one value changed: " << refill << " ms\n";
    out << "  property model, update from the parsed document: " << update << " ms\n";
    out << "  QStandardItemModel fill (parsed):        " << plainFill << " ms\n";
    out << "  QStandardItemModel fill with the parse:  " << plainWithParse << " ms\n";
    out << "  refill / plain fill with the parse:      " << refill / plainWithParse << "\n";
    return 0;
}
