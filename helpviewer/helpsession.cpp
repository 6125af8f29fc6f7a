#include "helpsession.h"

#include "helplog.h"
#include "qveskhelpwidget.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>

namespace {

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

} // namespace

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
