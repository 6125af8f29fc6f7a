// The process's Qt application object; implements IqApplication with the
// registry of named objects, refresh events, status messages and string helpers.
#pragma once

#include "IqApplication.h"
#include "qd_global.h"

#include <QApplication>
#include <QMultiHash>
#include <QMutex>
#include <QPointer>
#include <QSharedPointer>

#include <map>

class OdqMainWindow;
class OdqCustomization;

class OdqApplication : public QApplication, public IqApplication
{
    Q_OBJECT
    Q_INTERFACES(IqApplication)
public:
    OdqApplication(int &argc, char **argv);
    ~OdqApplication() override;

    QString appName() const override;
    QMainWindow *activeMainWindow() const override;
    OdDbBaseHostAppServices *appServices() const override;

    bool registerObject(const QString &keys, QObject *object) override;
    bool unregisterObject(const QString &keys, QObject *object) override;
    QList<QPointer<QObject>> objects(const QString &key) const override;
    QObject *singleObject(const QString &key) const override;
    void refreshObjects(const QString &key, const QString &argument, const char *slot) override;

    void showStatusMessage(const QString &text, int timeout = 0) override;
    void setMeterLimit(int limit) override;
    void startMeter(const QString &text = QString()) override;
    void stopMeter(int timeout = 0) override;
    void stepMeter() override;

    OdString toOdString(const QString &text) const override;
    QString toQString(const OdString &text) const override;
    QString encodeXmlAttribute(const QString &text) const override;
    QString decodeXmlAttribute(const QString &text) const override;
    QString extensionsFromFilter(const QString &filter, const QString &separator) const override;

    OdArray<OdString> databaseModules(OdRxObject *unused = nullptr, bool names = true) override;
    OdRxModule *moduleForObject(OdRxObject *object) override;
    OdRxModule *moduleForExtension(const OdString &extension) override;

    const QStringList &emptyList() const override;
    QString &expandEnvVars(QString &text) const override;
    QString documentsFolderName() const override;

    void saveWidgetPlacement(QWidget *widget, const QString &key) const override;
    void restoreWidgetPlacement(QWidget *widget, const QString &key, int defaultWidth = -1,
                                int defaultHeight = -1) const override;
    QString lookupCuiByFileName(const QString &filePath) override;
    bool writeWithFileName(OdRxObject *writer, OdRxObject *document, const OdString &fileName, int flags) override;

    // The customization container, created on first use.
    OdqCustomization *customization();
    // The main window, found through the active main window on first use.
    // Other threads get what is cached and never fill the cache.
    OdqMainWindow *mainWindow() const;
    // Sets the main window once, on the application's thread, so that later
    // look-ups from any thread find it without touching widgets.
    void setActiveMainWindow(QMainWindow *window);

    // Key folding of the registry: lower case, blanks removed.
    static QString normalizedKey(const QString &key);
    static bool isMultiValuedKey(const QString &normalizedKey);

signals:
    void refreshSignal(const QString &key, const QString &argument);

public slots:
    void hideMeter();

private:
    std::map<OdString, OdString> m_moduleByExtension;
    // The registry is read from other threads too (the platform's print hook).
    mutable QMutex m_registryMutex;
    QMultiHash<QString, QPointer<QObject>> m_registry;
    QSharedPointer<OdqCustomization> m_customization;
};

struct IParam;
// Reads the integer value `name` of a platform parameter node into `value`;
// false for a null node, a missing value or a value of another kind.
bool getIntParam(IParam *param, const char *name, int &value);

// The shared ownership of the application variables, kept by start-up and
// released by the application object's destructor.
class OdqAppProps;
QSharedPointer<OdqAppProps> &appPropsInstance();
