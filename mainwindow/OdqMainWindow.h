// The application's single top-level window: loads the console module first and
// unloads it last, owns the command module, hot keys, drops, progress meter and close order.
#pragma once

#include "qd_global.h"

#include <OdArray.h>
#include <OdString.h>

#include <PxQtRibbonMainWindow.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QUrl>

class OdRxObject;
class OdqAppModule;
class QMimeData;
class QProgressBar;

class OdqMainWindow : public PxQtRibbonMainWindow
{
    Q_OBJECT
public:
    OdqMainWindow();
    ~OdqMainWindow() override;

    // The window belongs to its creator, not to reference holders: these do nothing.
    long AddRef() override { return 0; }
    long Release() override { return 0; }
    int QueryInterface(const KVTypeRecord &, void **out) override
    {
        if (out)
            *out = nullptr;
        return 0;
    }

    bool isInitialized() const { return m_initialized; }
    // Remembers a module that start-up loaded, to be unloaded (last first) at close.
    void addModuleToUnload(const OdChar *moduleName);
    // The module holding the application's own commands; null before init and after close.
    OdqAppModule *getAppModule() const { return m_appModule; }

    void saveWidgetPlacement(QWidget *widget, const QString &key) const;
    void restoreWidgetPlacement(QWidget *widget, const QString &key, int defaultWidth, int defaultHeight) const;

    // Full path of the file that keeps the dock and tool-bar layout.
    QString dockingStateFile() const { return m_dockingStateFile; }

public slots:
    void revertConsoleVisibility();
    void showHelp();
    void changedBrowserSource(const QUrl &url);
    void clickedBrowserAnchor(const QUrl &url);
    void clickedBrowserCloseButton();
    void unlockCommandViaBrowser();
    void setMeterLimit(uint max);
    void startMeter(const QString &qsText = QString());
    void stopMeter(int timeout = 0);
    void hideMeter();
    void stepMeter();

    // The shortest time between two paints of the meter's bar at its steps; the
    // steps in between only set its value. Tests set 0 (a paint at every step) or more.
    void setMeterPaintInterval(int milliseconds);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool init();
    void loadHotKeys();
    void runHotKey(const QString &command, int type);
    void freeAppModule();
    bool dropGeometry(QDropEvent *event);

    // Progress meter.
    int readMeterFlags();
    void echoMeter(const QString &text);
    void createMeterWindow(quint32 position, quint32 limit, const QString &text);
    void placeMeterWindow();
    void showMeterWindow();
    void setMeterBarValue(int value, bool paintNow);

    bool m_initialized = false;
    OdqAppModule *m_appModule = nullptr;
    bool m_geometryDrag = false;
    bool m_layoutRestored = false;
    OdArray<OdString> m_modulesToUnload;
    QString m_dockingStateFile;

    // Meter state: counters and texts are shared with worker threads and guarded
    // by the mutex; the window and bar are only touched on the application's thread.
    QPointer<QWidget> m_meterWindow;
    QPointer<QProgressBar> m_meterBar;
    mutable QMutex m_meterMutex;
    int m_meterFlags = 0;
    quint32 m_meterPosition = 0;
    quint32 m_meterLimit = 0;
    quint32 m_meterEchoedPosition = 0;
    QString m_meterText;
    QString m_meterPendingHide;
    // When the bar was last painted at once, and the least time until the next such paint.
    QElapsedTimer m_meterPainted;
    int m_meterPaintInterval = 100;
    // Whether the bar holds a value that it has not painted yet.
    bool m_meterBarBehind = false;
};

// Shows the About box over `parent`; false when the product text cannot be built.
bool showAboutDialog(QWidget *parent);

// Whether a file suffix names a drawing: the drawing formats themselves or an
// extension that a database module opens.
bool isDrawingFileSuffix(const QString &suffix);

// Clipboard geometry dragged from another drawing: present when `database` is a
// drawing database and `mime` carries one of the drawing clipboard formats. Fills
// `data` with the bytes of the last format found and `copy` with every format found.
bool findClipboardGeometry(const QMimeData *mime, OdRxObject *database, QByteArray *data = nullptr,
                           QMimeData *copy = nullptr);

// The "dropgeom" command for a drawing point: x and y always, z only when it is
// not 0; shortest round-trip numbers with '.' as decimal point.
QString dropGeometryCommand(double x, double y, double z);
