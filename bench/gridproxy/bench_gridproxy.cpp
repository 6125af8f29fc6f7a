// Times the refills of a property model whose grid property a grid proxy shows, against the
// same refills of the model alone: a grid of 1,000 rows of 3 cells filled into an empty grid,
// and the same rows refilled with every value changed. Prints the median of several runs.
#include "BenchTiming.h"
#include "OdqGridProxyModel.h"
#include "OdqPropertyModel.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// The grid "G" with `rows` groups of the three properties A, B and C; `base` offsets the values.
QString gridXml(int rows, int base)
{
    QString text;
    QTextStream out(&text);
    out << "<Properties>\n<Property Name=\"G\" Type=\"grid\"/>\n";
    for (int i = 0; i < rows; ++i) {
        out << "<Property Path=\"G\" Name=\"R" << i << "\" Type=\"category\"/>\n";
        for (const char *name : {"A", "B", "C"})
            out << "<Property Path=\"G/R" << i << "\" Name=\"" << name << "\" Type=\"string\" Value=\""
                << base + i << "\"/>\n";
    }
    out << "</Properties>\n";
    return text;
}

struct Figures
{
    double fill = 0;
    double changeAll = 0;
};

Figures measure(int rows, int runs, bool withGrid)
{
    const QString empty = gridXml(0, 0);
    const QString full = gridXml(rows, 0);
    const QString changed = gridXml(rows, 100000);
    Figures figures;
    figures.fill = medianMs(runs, [&] {
        OdqPropertyModel model;
        model.setXml(empty);
        std::unique_ptr<OdqGridProxyModel> grid;
        if (withGrid) {
            grid.reset(new OdqGridProxyModel(nullptr, &model));
            grid->setSourceIndex(model.indexOfPath(QStringLiteral("G")));
        }
        model.setXml(full);
        if (grid && grid->rowCount() != rows)
            std::printf("grid shows %d rows, not %d\n", grid->rowCount(), rows);
    });
    OdqPropertyModel model;
    model.setXml(full);
    OdqGridProxyModel grid(nullptr, withGrid ? &model : nullptr);
    if (withGrid)
        grid.setSourceIndex(model.indexOfPath(QStringLiteral("G")));
    bool flip = false;
    figures.changeAll = medianMs(runs, [&] {
        flip = !flip;
        model.setXml(flip ? changed : full);
    });
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rows = 1000;
    const int runs = 5;
    const Figures alone = measure(rows, runs, false);
    const Figures shown = measure(rows, runs, true);
    std::printf("grid of %d rows of 3 cells, median of %d runs (ms)\n", rows, runs);
    std::printf("%-36s %10s %10s\n", "", "model", "with grid");
    std::printf("%-36s %10.1f %10.1f\n", "refill into an empty grid", alone.fill, shown.fill);
    std::printf("%-36s %10.1f %10.1f\n", "refill with every value changed", alone.changeAll, shown.changeAll);
    return 0;
}
