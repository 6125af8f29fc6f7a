// Times loading generated profiles and world files of 40,000 values (or as many as the
// first argument says), in two shapes each: all values in one section (or parameter) and
// one value in each of as many sections (or parameters). Prints the median of several runs.
#include "BenchTiming.h"
#include "kvicore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const int runs = 3;

QByteArray profileText(int sections, int valuesPerSection)
{
    QString text;
    QTextStream out(&text);
    for (int s = 0; s < sections; ++s) {
        out << "[section" << s << "]\n";
        for (int v = 0; v < valuesPerSection; ++v)
            out << "value" << v << "=i4:" << v << "\n";
    }
    out.flush();
    return text.toUtf8();
}

QByteArray worldText(int params, int valuesPerParam)
{
    QString text;
    QTextStream out(&text);
    out << "<world version=\"1\"><params>\n";
    for (int p = 0; p < params; ++p) {
        out << "<param name=\"param" << p << "\">\n";
        for (int v = 0; v < valuesPerParam; ++v)
            out << "  <value name=\"value" << v << "\" type=\"int\">" << v << "</value>\n";
        out << "</param>\n";
    }
    out << "</params></world>\n";
    out.flush();
    return text.toUtf8();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int valueCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40000;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The profile is read from <XDG_CONFIG_HOME>/Mereton/Quadrel-profile.ini.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    const QString profile = QString::fromStdWString(Supp_ProfilePath().str());
    QDir().mkpath(QFileInfo(profile).absolutePath());
    int worldFiles = 0;

    struct Shape { const char *name; int outer, inner; };
    const Shape shapes[] = {{"one block", 1, valueCount}, {"one value per block", valueCount, 1}};
    for (const Shape &shape : shapes) {
        if (!writeFile(profile, profileText(shape.outer, shape.inner)))
            return 1;
        const double profileMs = medianMs(runs, [] { Supp_CreateApp(1)->Release(); });
        std::printf("profile of %d values, %s: %.1f ms\n", valueCount, shape.name, profileMs);

        const QByteArray worldBytes = worldText(shape.outer, shape.inner);
        const double worldMs = medianMs(runs, [&] {
            // A path already registered is not read again: each run names a new file.
            const QString world = dir.filePath(QStringLiteral("world%1.wld").arg(++worldFiles));
            if (!writeFile(world, worldBytes) || !Supp_AddWld(world.toStdWString()))
                std::printf("world file refused: %s\n", qPrintable(QString::fromStdWString(Supp_WldError().str())));
        });
        std::printf("world file of %d values, %s: %.1f ms\n", valueCount, shape.name, worldMs);
    }
    return 0;
}
