// The real program started by the process tests of rescues and runs without a person: a
// program folder with the rescue test module (tests/launcher/rescue_module.cpp), a fresh work
// folder for each run, and the environment and end of one run.
#pragma once

#include "EventWait.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// How one run of the program ended, and what it wrote. The program names files by their
// bytes, which are UTF-8.
struct ProgramRun
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString output; // standard output: the command line in a run without a person
    QString errors; // standard error
};

// Fills `folder` with the program of the build's output folder `bin` and the rescue test
// module as a start-up module. False when that could not be done.
inline bool makeRescueProgramFolder(const QString &bin, const QString &folder, const QString &module)
{
    return fillProgramFolder(bin, folder, {QStringLiteral("quadrel.ini")}) && addStartupModule(folder, module);
}

// A new empty folder for one run: the program's working folder, with "data" (XDG_DATA_HOME)
// and "tmp" (TMPDIR). Empty when it cannot be made.
inline QString freshRunFolder(const QString &work)
{
    QDir(work).removeRecursively();
    if (!QDir().mkpath(work + QStringLiteral("/tmp")))
        return QString();
    return work;
}

// The environment of a run in `work`: offscreen, with a person or without one, its data and
// temporary folders and the module's record in `work`, then `env` ("NAME=value") on top.
inline QProcessEnvironment rescueRunEnvironment(const QString &work, bool withoutPerson, const QStringList &env)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.remove("QD_MESSAGE_LOG");
    if (withoutPerson)
        e.insert("QD_NONINTERACTIVE", "1");
    else
        e.remove("QD_NONINTERACTIVE");
    e.insert("XDG_DATA_HOME", work + "/data");
    e.insert("TMPDIR", work + "/tmp");
    e.insert("QD_RESCUE_RECORD", work + "/record.txt");
    for (const QString &pair : env)
        e.insert(pair.section('=', 0, 0), pair.section('=', 1));
    // The leak checker's thread tracer can crash reading the thread storage of
    // threads that end while the program exits; it then checks without it.
    if (e.contains("LSAN_OPTIONS"))
        e.insert("LSAN_OPTIONS", e.value("LSAN_OPTIONS") + ":use_tls=0");
    return e;
}

// Waits for the program to end by itself, killing it when it has not after the common bound.
inline ProgramRun finishProgram(QProcess &process)
{
    if (!process.waitForFinished(kEventWait)) {
        process.kill();
        process.waitForFinished();
    }
    ProgramRun result;
    result.exitCode = process.exitCode();
    result.status = process.exitStatus();
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}
