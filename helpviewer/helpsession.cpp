#include "helpsession.h"

#include "helplog.h"
#include "qveskhelpwidget.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The largest settings file read: the viewer keeps four short values.
constexpr qint64 maxSettingsFileSize = 4 * 1024 * 1024;

const QString bookmarkKey = QStringLiteral("bookmark");
const QString showKey = QStringLiteral("show");
const QString positionKey = QStringLiteral("position");
const QString splitterKey = QStringLiteral("splitter");

void bringForward(QVeskHelpWidget *window, QSettings &settings)
{
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->activateWindow();
    window->raise();
    settings.remove(showKey);
}

// Why what stands at `path` is no settings file, or empty when it is one (or nothing, or a
// dangling link, which Qt reads as empty) that Qt may read.
QString unusableSettingsFile(const QByteArray &path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return QString();
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("it is a pipe, not a file");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("it is a device, not a file");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file");
    if (st.st_size > maxSettingsFileSize)
        return QStringLiteral("it is larger than %1 MiB").arg(maxSettingsFileSize / (1024 * 1024));
    return QString();
}

// Renames `path` (a link itself, not what it leads to) to the first free "<path>.bad",
// "<path>.bad.2", ...; never over another file. Answers the new name, or empty with the
// cause in *error.
QString renameAside(const QString &path, int *error)
{
    const QByteArray from = QFile::encodeName(path);
    for (int i = 1; i <= 100; ++i) {
        const QString to = path + (i == 1 ? QStringLiteral(".bad") : QStringLiteral(".bad.%1").arg(i));
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0)
            return to;
        if (errno != EEXIST)
            break;
    }
    *error = errno;
    return QString();
}

} // namespace

void setAsideUnusableSettings()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString organisation = QCoreApplication::organizationName();
    const QStringList files{config + QLatin1Char('/') + organisation + QLatin1Char('/')
                                + QCoreApplication::applicationName() + QStringLiteral(".conf"),
                            config + QLatin1Char('/') + organisation + QStringLiteral(".conf")};
    for (const QString &file : files) {
        const QString why = unusableSettingsFile(QFile::encodeName(file));
        if (why.isEmpty())
            continue;
        int error = 0;
        const QString aside = renameAside(file, &error);
        if (!aside.isEmpty()) {
            std::fprintf(stderr, "The settings file \"%s\" is not used: %s. It was moved to \"%s\".\n",
                         qPrintable(file), qUtf8Printable(why), qPrintable(aside));
            continue;
        }
        // Left where it is, it must not be read: this run keeps its settings elsewhere.
        // A fresh folder of the viewer's own (mode 0700), removed when the viewer ends.
        static QTemporaryDir privateFolder(QDir::temp().filePath(QStringLiteral("qdhelp-settings-XXXXXX")));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, privateFolder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, privateFolder.path());
        std::fprintf(stderr, "The settings file \"%s\" is not used: %s, and it cannot be moved aside (%s). "
                             "The settings of this run are kept in \"%s\".\n",
                     qPrintable(file), qUtf8Printable(why), std::strerror(error), qPrintable(privateFolder.path()));
        return;
    }
}

void postInstanceRequest(const HelpOptions &options)
{
    QSettings settings;
    if (!options.bookmark.isEmpty())
        settings.setValue(bookmarkKey, options.bookmark);
    else
        settings.setValue(showKey, 1);
    settings.sync();
}

void pollInstanceRequests(QVeskHelpWidget *window)
{
    QSettings settings;
    if (settings.contains(bookmarkKey)) {
        qCDebug(lcHelpViewer, "request: bookmark \"%s\"", qUtf8Printable(settings.value(bookmarkKey).toString()));
        window->goToBookmark(settings.value(bookmarkKey).toString());
        settings.remove(bookmarkKey);
        bringForward(window, settings);
    } else if (settings.contains(showKey)) {
        qCDebug(lcHelpViewer, "request: show");
        bringForward(window, settings);
    }
}

void restoreWindowPlacement(QVeskHelpWidget *window)
{
    QSettings settings;
    if (settings.contains(positionKey) && window->restoreGeometry(settings.value(positionKey).toByteArray())) {
        window->restoreSplitterState(settings.value(splitterKey).toByteArray());
        return;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.topLeft());
        window->resize(area.width() / 2, area.height() / 2);
    }
    window->splitter()->setStretchFactor(1, 4);
}

void saveWindowPlacement(QVeskHelpWidget *window)
{
    QSettings settings;
    settings.setValue(positionKey, window->saveGeometry());
    // A splitter saves the sizes it was last given or dragged to, not those that a
    // resize of the window has made since; what is on screen is given to it first.
    QSplitter *splitter = window->splitter();
    splitter->setSizes(splitter->sizes());
    settings.setValue(splitterKey, splitter->saveState());
}
