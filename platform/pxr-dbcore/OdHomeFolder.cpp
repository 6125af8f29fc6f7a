/*
 * Settles HOME for the process. odIsHomeFolder judges a path by stat. odSettleHomeFolder keeps
 * HOME or else takes the password entry's folder. OdRunOnlyHome makes a temporary folder, points
 * HOME at it and registers itself in g_runOnlyHome. An exit() handler and a message handler,
 * installed once, can then remove the folder when the program ends without running the destructor.
 */
#include "OdHomeFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The run-only home that exists now, removed by the ends that destroy nothing.
OdRunOnlyHome *g_runOnlyHome = nullptr;
QtMessageHandler g_earlierHandler = nullptr;

void removeRunOnlyHome()
{
    if (g_runOnlyHome)
        g_runOnlyHome->remove();
}

void removeRunOnlyHomeOnFatal(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only a fatal message removes the folder, since abort() follows it and neither the destructor
    // nor the exit handler would run.
    if (type == QtFatalMsg)
        removeRunOnlyHome();
    g_earlierHandler(type, context, message);
}

} // namespace

bool odIsHomeFolder(const char *path)
{
    struct stat folder;
    struct stat root;
    // Comparing device and inode with those of "/" rejects the root however it is spelled, such as
    // "//" or "/usr/..". The short-circuit keeps a null or relative path away from stat.
    return path && path[0] == '/' && ::stat(path, &folder) == 0 && S_ISDIR(folder.st_mode) && ::stat("/", &root) == 0
           && (folder.st_dev != root.st_dev || folder.st_ino != root.st_ino);
}

bool odSettleHomeFolder()
{
    if (odIsHomeFolder(std::getenv("HOME")))
        return true;
    // Reached when HOME is unset, relative, missing or the root. A uid without an entry gives
    // null, which counts as no home.
    const struct passwd *entry = ::getpwuid(::getuid());
    if (!entry || !odIsHomeFolder(entry->pw_dir))
        return false;
    ::setenv("HOME", entry->pw_dir, 1);
    return true;
}

OdRunOnlyHome::OdRunOnlyHome(const QString &prefix)
{
    for (const QString &folder : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        auto made = std::make_unique<QTemporaryDir>(folder + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
        if (made->isValid()) {
            m_folder = std::move(made);
            break;
        }
    }
    // Without a folder, HOME and g_runOnlyHome keep their earlier values, and isValid() answers
    // false.
    if (!m_folder)
        return;
    ::setenv("HOME", QFile::encodeName(m_folder->path()).constData(), 1);
    // Only the latest object is registered. The destructor clears the pointer only while it still
    // names that object.
    g_runOnlyHome = this;
    // Registered once the text codecs exist (the folder's name was encoded by them), so that
    // the removal at exit() comes before they go.
    static const bool hooked = [] {
        std::atexit(removeRunOnlyHome);
        g_earlierHandler = qInstallMessageHandler(removeRunOnlyHomeOnFatal);
        return true;
    }();
    Q_UNUSED(hooked)
}

OdRunOnlyHome::~OdRunOnlyHome()
{
    if (g_runOnlyHome == this)
        g_runOnlyHome = nullptr;
}

bool OdRunOnlyHome::isValid() const
{
    return m_folder != nullptr;
}

QString OdRunOnlyHome::path() const
{
    return m_folder ? m_folder->path() : QString();
}

void OdRunOnlyHome::remove()
{
    if (m_folder)
        m_folder->remove();
}
