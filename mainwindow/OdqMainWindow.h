// The application's single top-level window: loads the console module first
// and unloads it last, keeps its placement and closes the application in order.
#pragma once

#include "qd_global.h"

#include <OdArray.h>
#include <OdString.h>

#include <QMainWindow>
#include <QUrl>

class OdqAppModule;

class OdqMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    OdqMainWindow();
    ~OdqMainWindow() override;

    bool isInitialized() const { return m_initialized; }
    // Remembers a module that start-up loaded, to be unloaded (last first) at close.
    void addModuleToUnload(const OdChar *moduleName);
    // The module holding the application's own commands; null before init and after close.
    OdqAppModule *getAppModule() const { return m_appModule; }

    void saveWidgetPlacement(QWidget *widget, const QString &key) const;
    void restoreWidgetPlacement(QWidget *widget, const QString &key, int defaultWidth, int defaultHeight) const;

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

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool init();

    bool m_initialized = false;
    OdqAppModule *m_appModule = nullptr;
    OdArray<OdString> m_modulesToUnload;
};

// Shows the About box over `parent`; false when the product text cannot be built.
bool showAboutDialog(QWidget *parent);
