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

// Writes the drawing of `entities` entities of `kind` to `fileName`.
bool writeDrawing(const QString &fileName, int entities, const QString &kind = QStringLiteral("mixed"))
{
    const bool textsOnly = kind != QLatin1String("mixed");
    const bool oneLabel = kind == QLatin1String("label");
    std::string text;
    text.reserve(size_t(entities) * 90);
    auto tag = [&text](int code, const std::string &value) {
        text += code < 10 ? "  " : code < 100 ? " " : "";
        text += std::to_string(code);
        text += "\r\n";
        text += value;
        text += "\r\n";
    };
    tag(0, "SECTION"); tag(2, "HEADER"); tag(9, "$ACADVER"); tag(1, "AC1015"); tag(0, "ENDSEC");
    tag(0, "SECTION"); tag(2, "TABLES"); tag(0, "TABLE"); tag(2, "LAYER"); tag(70, "5");
    for (int i = 0; i < 5; ++i) {
        tag(0, "LAYER"); tag(2, "Layer" + std::to_string(i)); tag(70, "0"); tag(62, std::to_string(i + 1));
        tag(6, "CONTINUOUS");
    }
    tag(0, "ENDTAB"); tag(0, "ENDSEC");
    tag(0, "SECTION"); tag(2, "ENTITIES");
    static const char *const kinds[] = {"LINE", "CIRCLE", "ARC", "TEXT", "LWPOLYLINE"};
    for (int i = 0; i < entities; ++i) {
        const std::string x = std::to_string(i % 1000) + ".25", y = std::to_string(i / 1000) + ".75";
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", 0x100 + i);
        const int form = textsOnly ? 3 : i % 5;
        tag(0, kinds[form]);
        tag(5, handle);
        tag(8, "Layer" + std::to_string(i % 5));
        switch (form) {
        case 0: tag(10, x); tag(20, y); tag(30, "0.0"); tag(11, y); tag(21, x); tag(31, "0.0"); break;
        case 1: tag(10, x); tag(20, y); tag(30, "0.0"); tag(40, "0.4"); break;
        case 2: tag(10, x); tag(20, y); tag(30, "0.0"); tag(40, "0.45"); tag(50, "15.0"); tag(51, "165.0"); break;
        case 3:
            tag(10, x); tag(20, y); tag(30, "0.0"); tag(40, "0.3");
            tag(1, oneLabel ? std::string("Label number 31415") : "Label number " + std::to_string(i));
            if (textsOnly && i % 4 == 0) {
                tag(72, "1"); tag(11, x); tag(21, y); tag(31, "0.0");
            }
            break;
        default:
            tag(90, "3"); tag(70, "1");
            tag(10, x); tag(20, y); tag(42, "0.5"); tag(10, x); tag(20, "0.5"); tag(10, "0.5"); tag(20, y);
        }
    }
    tag(0, "ENDSEC"); tag(0, "EOF");
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

// The environment of a run: its own home and settings, no display, nobody to ask.
std::vector<std::string> runEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QD_NONINTERACTIVE", "1");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    std::vector<std::string> out;
    for (const QString &entry : env.toStringList())
        out.push_back(entry.toStdString());
    return out;
}

// Runs `argv` to its end with its output thrown away; answers the processor
// seconds it took (user and system), or -1 when it could not run or failed,
// and its peak memory in megabytes into `peakMegabytes` when given.
double cpuSeconds(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                  double *peakMegabytes = nullptr)
{
    std::vector<char *> args, envp;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(126);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    if (peakMegabytes)
        *peakMegabytes = usage.ru_maxrss / 1024.0;
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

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
