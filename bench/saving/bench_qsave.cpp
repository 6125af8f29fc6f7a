// The processor time of `qsave` of a drawing in Quadrel against its floor:
// writing the same bytes to a new file beside it, flushing them to the disk
// and renaming the file over the drawing's. Each Quadrel program given (this
// build's first, then others, such as builds of older revisions) opens the
// drawing and quits, and opens it, saves it K times and quits, the runs of all
// programs taking turns under the same load; a save's time is the difference
// over K (at least 20,000,000 / entities, so that the saves outweigh the
// spread of the open). The floor is measured three times a run. Prints the median and the spread of the runs for drawings of 100,000
// and 1,000,000 entities (the mixed drawing of bench_viewopen). Target: a save
// of 1,000,000 entities within 1.3 times its floor.
// Run by hand: bench_qsave [--runs N] [--entities N1,N2] [--saves K] [other/quadrel ...]
#include "BenchProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double processorSeconds()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// The processor time of writing `bytes` to a new file beside `target`,
// flushing it to the disk and renaming it over `target`; -1 on failure.
double floorSeconds(const QByteArray &bytes, const std::string &target)
{
    const std::string temporary = target + ".floor";
    const double start = processorSeconds();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += n;
    }
    if (::fdatasync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0)
        return -1;
    return processorSeconds() - start;
}

struct Spread
{
    double median = -1;
    double low = -1;
    double high = -1;
};

Spread spreadOf(std::vector<double> values)
{
    Spread spread;
    if (values.empty() || std::find(values.begin(), values.end(), -1.0) != values.end())
        return spread;
    std::sort(values.begin(), values.end());
    spread.median = values[values.size() / 2];
    spread.low = values.front();
    spread.high = values.back();
    return spread;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    int saves = 3;
    QStringList sizes{QStringLiteral("100000"), QStringLiteral("1000000")};
    QStringList programs{QStringLiteral(QUADREL_PATH)};
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--saves") && i + 1 < args.size())
            saves = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--entities") && i + 1 < args.size())
            sizes = args[++i].split(QLatin1Char(','));
        else
            programs << QDir(args[i]).absolutePath();
    }
    QTemporaryDir temp;
    const std::vector<std::string> env = runEnvironment(temp.path());
    QFile quit(temp.filePath(QStringLiteral("quit.scr")));
    if (!quit.open(QIODevice::WriteOnly) || quit.write("quit\n") != 5) {
        std::fprintf(stderr, "cannot write the scripts into %s\n", qPrintable(temp.path()));
        return 1;
    }
    quit.close();
    for (const QString &size : sizes) {
        const int entities = std::max(1, size.toInt());
        // Enough saves that they outweigh the spread of the open.
        const int count = std::max(saves, 20000000 / entities);
        QFile script(temp.filePath(QStringLiteral("save-%1.scr").arg(entities)));
        const QByteArray lines = QByteArray("qsave\n").repeated(count) + "quit\n";
        if (!script.open(QIODevice::WriteOnly) || script.write(lines) != lines.size())
            return 1;
        script.close();
        const QString drawing = temp.filePath(QStringLiteral("plan-%1.dxf").arg(entities));
        if (!writeDrawing(drawing, entities)) {
            std::fprintf(stderr, "cannot write the drawing into %s\n", qPrintable(temp.path()));
            return 1;
        }
        const QByteArray original = [&] {
            QFile file(drawing);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        std::vector<std::vector<double>> perSave(size_t(programs.size()));
        std::vector<double> floors;
        QByteArray saved;
        for (int run = 0; run < runs; ++run) {
            for (int p = 0; p < programs.size(); ++p) {
                // Each program starts from the same file.
                QFile::remove(drawing);
                QFile file(drawing);
                if (!file.open(QIODevice::WriteOnly) || file.write(original) != original.size())
                    return 1;
                file.close();
                const std::string program = programs[p].toStdString();
                const double opened = cpuSeconds({program, drawing.toStdString(), "/b", quit.fileName().toStdString()}, env);
                const double all = cpuSeconds({program, drawing.toStdString(), "/b", script.fileName().toStdString()}, env);
                perSave[size_t(p)].push_back(opened < 0 || all < 0 ? -1.0 : (all - opened) / count);
                if (p == 0) {
                    QFile written(drawing);
                    saved = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
                }
            }
            for (int again = 0; again < 3; ++again)
                floors.push_back(floorSeconds(saved, drawing.toStdString()));
        }
        const Spread floor = spreadOf(floors);
        std::printf("%d entities, saved file %.1f MB; floor (write, flush, rename): %.3f s processor time "
                    "(median of %d, %.3f to %.3f); %d saves a run\n",
                    entities, saved.size() / 1e6, floor.median, int(floors.size()), floor.low, floor.high, count);
        for (int p = 0; p < programs.size(); ++p) {
            const Spread one = spreadOf(perSave[size_t(p)]);
            if (one.median < 0) {
                std::printf("  %s: a run failed\n", qPrintable(programs[p]));
                continue;
            }
            std::printf("  %s\n    qsave: %.3f s processor time (median of %d, %.3f to %.3f), %.2fx the floor\n",
                        qPrintable(programs[p]), one.median, runs, one.low, one.high, one.median / floor.median);
        }
    }
    return 0;
}
