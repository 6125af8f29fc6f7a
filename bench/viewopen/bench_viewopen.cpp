// Opens a drawing of 1,000,000 entities (lines, circles, arcs, texts and
// polylines on five layers, as drawing programs write an R2000 file) in
// Quadrel, which shows it in a view zoomed to its extents, and quits: the
// processor time (user and system) of the whole run, as the median of several
// runs, and the same for a drawing of one line, which is the start-up and
// close alone. Given another Quadrel program (another build, such as one of an
// older revision), runs both in turn on the same drawings, so that the two are
// measured side by side under the same load; with --callgrind, also counts
// each program's instructions for one open under valgrind's callgrind.
// Many drawings in one run: the processor time of scripts of N `new` lines
// (for two values of N, --news N1,N2) and of an open of a drawing of 10,000
// entities, with the time per drawing, which stays the same however many
// drawings are open.
// The drawing (--kind): "mixed", the entities above, each text its own;
// "distinct", texts only, each its own, a quarter of them centred on their
// point; "label", the same texts all showing one label. --open-only leaves
// out the rows of many drawings. Each open also gives its peak memory.
// Run by hand: bench_viewopen [--runs N] [--entities N] [--kind mixed|distinct|label] [--news N1,N2]
//              [--open-only] [--callgrind] [other/quadrel]
#include "BenchProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// The instructions callgrind counts for one run of `argv`; -1 when it gives none.
long long instructions(const std::vector<std::string> &argv, const std::vector<std::string> &env, const QString &out)
{
    std::vector<std::string> args{"/usr/bin/valgrind", "--tool=callgrind", "--trace-children=no",
                                  "--callgrind-out-file=" + out.toStdString()};
    args.insert(args.end(), argv.begin(), argv.end());
    if (cpuSeconds(args, env) < 0)
        return -1;
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression summary(QStringLiteral("^(summary|totals): (\\d+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = summary.match(QString::fromLatin1(file.readAll()));
    return match.hasMatch() ? match.captured(2).toLongLong() : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    int entities = 1000000;
    bool callgrind = false;
    bool openOnly = false;
    QString kind = QStringLiteral("mixed");
    QStringList news{QStringLiteral("250"), QStringLiteral("1000")};
    QStringList programs{QStringLiteral(QUADREL_PATH)};
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--entities") && i + 1 < args.size())
            entities = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--news") && i + 1 < args.size())
            news = args[++i].split(QLatin1Char(','));
        else if (args[i] == QLatin1String("--callgrind"))
            callgrind = true;
        else if (args[i] == QLatin1String("--open-only"))
            openOnly = true;
        else if (args[i] == QLatin1String("--kind") && i + 1 < args.size())
            kind = args[++i];
        else
            programs << QDir(args[i]).absolutePath();
    }

    QTemporaryDir temp;
    const QString big = temp.filePath(QStringLiteral("big.dxf"));
    const QString small = temp.filePath(QStringLiteral("small.dxf"));
    QFile script(temp.filePath(QStringLiteral("quit.scr")));
    if (kind != QLatin1String("mixed") && kind != QLatin1String("distinct") && kind != QLatin1String("label")) {
        std::fprintf(stderr, "--kind takes mixed, distinct or label\n");
        return 2;
    }
    if (openOnly)
        news.clear();
    if (!writeDrawing(big, entities, kind) || !writeDrawing(small, 1) || !script.open(QIODevice::WriteOnly)
        || script.write("quit\n") != 5) {
        std::fprintf(stderr, "cannot write the drawings into %s\n", qPrintable(temp.path()));
        return 1;
    }
    script.close();
    const QString tenThousand = temp.filePath(QStringLiteral("10k.dxf"));
    if (!writeDrawing(tenThousand, 10000)) {
        std::fprintf(stderr, "cannot write the drawings into %s\n", qPrintable(temp.path()));
        return 1;
    }
    // One script of N `new` lines for each N.
    std::vector<int> newCounts;
    for (const QString &n : news) {
        const int count = std::max(1, n.toInt());
        QFile lines(temp.filePath(QStringLiteral("new%1.scr").arg(count)));
        const QByteArray text = QByteArray("new\n").repeated(count) + "quit\n";
        if (!lines.open(QIODevice::WriteOnly) || lines.write(text) != text.size()) {
            std::fprintf(stderr, "cannot write the scripts into %s\n", qPrintable(temp.path()));
            return 1;
        }
        newCounts.push_back(count);
    }
    const std::vector<std::string> env = runEnvironment(temp.path());
    auto command = [&](const QString &program, const QString &drawing) {
        return std::vector<std::string>{program.toStdString(), drawing.toStdString(), "/b", script.fileName().toStdString()};
    };

    std::printf("drawing: %s, %d entities, %.1f MB\n", qPrintable(kind), entities, QFile(big).size() / 1e6);
    std::vector<std::vector<double>> opens(size_t(programs.size())), starts(size_t(programs.size()));
    std::vector<std::vector<double>> peaks(size_t(programs.size()));
    for (int run = 0; run < runs; ++run)
        for (int p = 0; p < programs.size(); ++p) {
            double peak = -1;
            opens[size_t(p)].push_back(cpuSeconds(command(programs[p], big), env, &peak));
            peaks[size_t(p)].push_back(peak);
            starts[size_t(p)].push_back(cpuSeconds(command(programs[p], small), env));
        }
    // Rows of many drawings: for each program, the runs of each script and the 10k open.
    const size_t rows = newCounts.size() + 1;
    std::vector<std::vector<std::vector<double>>> many(size_t(programs.size()), std::vector<std::vector<double>>(rows));
    for (int run = 0; run < runs && !openOnly; ++run)
        for (int p = 0; p < programs.size(); ++p) {
            for (size_t r = 0; r < newCounts.size(); ++r)
                many[size_t(p)][r].push_back(cpuSeconds(
                    {programs[p].toStdString(), "/b", temp.filePath(QStringLiteral("new%1.scr").arg(newCounts[r])).toStdString()},
                    env));
            many[size_t(p)][rows - 1].push_back(cpuSeconds(command(programs[p], tenThousand), env));
        }
    for (int p = 0; p < programs.size(); ++p) {
        if (std::find(opens[size_t(p)].begin(), opens[size_t(p)].end(), -1.0) != opens[size_t(p)].end()) {
            std::printf("%s: a run failed\n", qPrintable(programs[p]));
            continue;
        }
        const double open = median(opens[size_t(p)]), start = median(starts[size_t(p)]);
        const auto spread = std::minmax_element(opens[size_t(p)].begin(), opens[size_t(p)].end());
        std::printf("%s\n  open and show: %7.2f s processor time (median of %d, %.2f to %.2f), start-up and close "
                    "alone %5.2f s, the open %7.2f s; peak memory %.0f MB\n",
                    qPrintable(programs[p]), open, runs, *spread.first, *spread.second, start, open - start,
                    median(peaks[size_t(p)]));
        for (size_t r = 0; r < newCounts.size(); ++r) {
            const double all = median(many[size_t(p)][r]);
            std::printf("  %5d x new: %7.2f s processor time, %6.2f ms a drawing beyond start-up and close\n",
                        newCounts[r], all, (all - start) * 1000 / newCounts[r]);
        }
        if (newCounts.size() >= 2) {
            const double first = median(many[size_t(p)][0]) - start, last = median(many[size_t(p)][newCounts.size() - 1]) - start;
            std::printf("  %d x new against %d x new: x%.2f for x%.2f the drawings\n", newCounts.back(), newCounts.front(),
                        last / first, double(newCounts.back()) / newCounts.front());
        }
        const double tenK = median(many[size_t(p)][rows - 1]);
        if (!openOnly)
            std::printf("  open of 10,000 entities: %6.2f s processor time, the open %6.3f s\n", tenK, tenK - start);
        if (callgrind) {
            const long long all = instructions(command(programs[p], big), env, temp.filePath("big.cg"));
            const long long bare = instructions(command(programs[p], small), env, temp.filePath("small.cg"));
            std::printf("  instructions: open and show %lld, start-up and close alone %lld, the open %lld\n", all,
                        bare, all - bare);
        }
    }
    return 0;
}
