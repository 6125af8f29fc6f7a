// Times Quadrel from launch to its first shown window and back (a script that
// quits), against a bare QApplication + QMainWindow started and closed the same way.
// Run by hand: bench_startup [runs]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

// Returns the wall-clock milliseconds from starting `program` until `waitForFinished` returns.
// That happens when it exits, when the 120 s limit runs out, or at once if it failed to start. The
// time is returned in every case, with nothing to tell these outcomes apart.
static double timeRun(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(120000);
    return t.nsecsElapsed() / 1e6;
}

// Sorts its own copy. For an even count, index `size / 2` is the upper of the two middle values,
// e.g. 10 runs give index 5. `main` always passes at least one run.
static void report(QTextStream &out, const char *name, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    out << name << ": median " << times[times.size() / 2] << " ms, min " << times.front() << " ms, max "
        << times.back() << " ms over " << times.size() << " runs\n";
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument makes `atoi` return 0, which is clamped to 1 run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QTemporaryDir temp;
    QFile script(temp.filePath("quit.scr"));
    script.open(QIODevice::WriteOnly);
    script.write("quit\n");
    script.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Uses the offscreen platform unless the caller chose one, so no display is needed.
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    // Points the home, config and message-log paths into the temporary folder, so neither program
    // reaches the user's own files.
    env.insert("HOME", temp.path());
    env.insert("XDG_CONFIG_HOME", temp.filePath("config"));
    env.insert("QD_MESSAGE_LOG", temp.filePath("messages.log"));

    std::vector<double> quadrel, bare;
    // The two programs alternate within each iteration, so both run under the same load.
    for (int i = 0; i < runs; ++i) {
        quadrel.push_back(timeRun(QStringLiteral(QUADREL_PATH), {"/b", script.fileName()}, env));
        bare.push_back(timeRun(QStringLiteral(BARE_PATH), {}, env));
    }
    QTextStream out(stdout);
    report(out, "quadrel start + quit", quadrel);
    report(out, "bare QApplication + QMainWindow", bare);
    return 0;
}
