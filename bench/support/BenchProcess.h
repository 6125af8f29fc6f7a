// Running Quadrel programs from a benchmark: the drawing they open, the
// environment of a run without a person, and the processor time of a run.
#pragma once

#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Writes a drawing of `entities` entities to `fileName`, as drawing programs
// write an R2000 file. `kind` "mixed": lines, circles, arcs, texts and
// polylines on five layers, each text its own; "distinct": texts only, each
// its own, a quarter of them centred on their point; "label": the same texts
// all showing one label.
inline bool writeDrawing(const QString &fileName, int entities, const QString &kind = QStringLiteral("mixed"))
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
inline std::vector<std::string> runEnvironment(const QString &home)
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
inline double cpuSeconds(const std::vector<std::string> &argv, const std::vector<std::string> &env,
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
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s ended with status 0x%x\n", args[0], unsigned(status));
        return -1;
    }
    if (peakMegabytes)
        *peakMegabytes = usage.ru_maxrss / 1024.0;
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

