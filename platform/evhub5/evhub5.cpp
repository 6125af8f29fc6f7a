/*
 * helpLaunch builds the viewer's program path, its arguments and its environment from a folder and
 * a bookmark. HelpService::ShowHelp checks that the program file exists and is executable, then
 * starts it detached with that command line, using the folder as its working directory.
 * Get_IHelpService binds a service to the application's own folder.
 */
#include "HelpLaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtDebug>

namespace {

class HelpService final : public CKVUnknownImpl<IHelpService>
{
public:
    explicit HelpService(const QString &folder) : m_folder(folder) {}

    int ShowHelp(const wchar_t *bookmark) override
    {
        // A null bookmark becomes empty text, so no -b pair is added.
        const HelpLaunch launch = helpLaunch(m_folder, bookmark ? QString::fromWCharArray(bookmark) : QString());
        const QFileInfo program(launch.program);
        // Checking first gives a missing viewer its own warning, apart from a failed start.
        if (!program.isFile() || !program.isExecutable()) {
            qWarning("evhub5: the help viewer %s is missing", qPrintable(QDir::toNativeSeparators(launch.program)));
            return 0;
        }
        QProcess viewer;
        viewer.setProgram(launch.program);
        viewer.setArguments(launch.arguments);
        viewer.setWorkingDirectory(m_folder);
        viewer.setProcessEnvironment(launch.environment);
        // Started detached, the viewer is not tied to this QProcess, so it keeps running after the
        // object goes and after the program ends.
        if (!viewer.startDetached()) {
            qWarning("evhub5: the help viewer %s could not be started",
                     qPrintable(QDir::toNativeSeparators(launch.program)));
            return 0;
        }
        return 1;
    }

private:
    QString m_folder;
};

} // namespace

HelpLaunch helpLaunch(const QString &folder, const QString &bookmark, const QProcessEnvironment &environment)
{
    const QDir dir(folder);
    HelpLaunch launch;
    launch.program = dir.filePath(QStringLiteral("qdhelp"));
    launch.arguments << QStringLiteral("-f") << dir.filePath(QStringLiteral("help/QD.pdf"));
    if (!bookmark.isEmpty())
        launch.arguments << QStringLiteral("-b") << bookmark;
    launch.environment = environment;
    // HOME is dropped only when it equals the run-only folder: with both set to /tmp/run it goes,
    // but with HOME=/home/u it stays. The marker variable itself is removed in every case.
    const QString runOnlyHome = environment.value(QLatin1String(kRunOnlyHomeVariable));
    if (!runOnlyHome.isEmpty() && environment.value(QStringLiteral("HOME")) == runOnlyHome)
        launch.environment.remove(QStringLiteral("HOME"));
    launch.environment.remove(QLatin1String(kRunOnlyHomeVariable));
    return launch;
}

IHelpService *newHelpService(const QString &folder)
{
    return new HelpService(folder);
}

IHelpService *Get_IHelpService()
{
    // applicationDirPath needs the application object, so none is made without it.
    if (!QCoreApplication::instance())
        return nullptr;
    return newHelpService(QCoreApplication::applicationDirPath());
}
