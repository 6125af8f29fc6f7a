// Interface of the application object, through which the application and
// outside modules reach application-wide services. Found by name, never by linking.
#pragma once

#include <OdString.h>
#include <OdArray.h>

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QStringList>

class QMainWindow;
class QWidget;
class OdRxObject;
class OdRxModule;
class OdDbBaseHostAppServices;

class IqApplication
{
public:
    virtual ~IqApplication() = default;

    virtual QString appName() const = 0;
    virtual QMainWindow *activeMainWindow() const = 0;
    virtual OdDbBaseHostAppServices *appServices() const = 0;

    // Object registry: keys fold to lower case without blanks; '|' separates
    // several keys; keys with "[]" or "<event-" hold several objects.
    virtual bool registerObject(const QString &keys, QObject *object) = 0;
    virtual bool unregisterObject(const QString &keys, QObject *object) = 0;
    virtual QList<QPointer<QObject>> objects(const QString &key) const = 0;
    virtual QObject *singleObject(const QString &key) const = 0;
    // Calls `slot` (a SLOT() text such as "1refresh(const QString&, const QString&)")
    // of every live object under `key` with the key and `argument`.
    virtual void refreshObjects(const QString &key, const QString &argument, const char *slot) = 0;

    virtual void showStatusMessage(const QString &text, int timeout = 0) = 0;
    virtual void setMeterLimit(int limit) = 0;
    virtual void startMeter(const QString &text = QString()) = 0;
    virtual void stopMeter(int timeout = 0) = 0;
    virtual void stepMeter() = 0;

    virtual OdString toOdString(const QString &text) const = 0;
    virtual QString toQString(const OdString &text) const = 0;
    virtual QString encodeXmlAttribute(const QString &text) const = 0;
    virtual QString decodeXmlAttribute(const QString &text) const = 0;
    virtual QString extensionsFromFilter(const QString &filter, const QString &separator) const = 0;

    virtual OdArray<OdString> databaseModules(OdRxObject *unused = nullptr, bool names = true) = 0;
    virtual OdRxModule *moduleForObject(OdRxObject *object) = 0;
    virtual OdRxModule *moduleForExtension(const OdString &extension) = 0;

    virtual const QStringList &emptyList() const = 0;
    virtual QString &expandEnvVars(QString &text) const = 0;
    virtual QString documentsFolderName() const = 0;

    virtual void saveWidgetPlacement(QWidget *widget, const QString &key) const = 0;
    virtual void restoreWidgetPlacement(QWidget *widget, const QString &key, int defaultWidth = -1,
                                        int defaultHeight = -1) const = 0;
    virtual QString lookupCuiByFileName(const QString &filePath) = 0;
    virtual bool writeWithFileName(OdRxObject *writer, OdRxObject *document, const OdString &fileName,
                                   int flags) = 0;
};

#define IqApplication_iid "odq.IqApplication"
Q_DECLARE_INTERFACE(IqApplication, IqApplication_iid)

// The application object's interface; null when no application object exists.
inline IqApplication *getIqApplication()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app ? static_cast<IqApplication *>(app->qt_metacast(IqApplication_iid)) : nullptr;
}

// The single object registered under `key` cast to the interface named by
// `key`; null when nothing or several objects are registered there.
template <class Interface>
Interface *getIqService(const char *key)
{
    IqApplication *app = getIqApplication();
    QObject *object = app ? app->singleObject(QString::fromLatin1(key)) : nullptr;
    return object ? static_cast<Interface *>(object->qt_metacast(key)) : nullptr;
}
