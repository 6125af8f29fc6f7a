// An application object for tests of the outside modules: the object
// registry, refresh events, the active main window and the drawing services.
#pragma once

#include <IqApplication.h>

#include <DbDxfWriter.h>
#include <FileNameBytes.h>

#include <QApplication>
#include <QMainWindow>
#include <QMetaMethod>
#include <QMultiHash>
#include <QPointer>

// Stands in for the program's application object and answers the IqApplication calls a module
// makes. Objects register under a key folded to lower case without spaces, held as guarded
// pointers in one multi-hash, so a deleted object stays listed but reads as null until it is
// unregistered. Registration, look-up and refresh all share that registry: refreshObjects records
// each call in refreshes and then calls a named slot on every live object under the key. Status,
// meter, placement and module calls do nothing or answer empty, and writes go through the file
// writer they are given.
class TestApplication : public QApplication, public IqApplication
{
    Q_OBJECT
    Q_INTERFACES(IqApplication)
public:
    using QApplication::QApplication;

    // Guarded, so activeMainWindow returns null once the window has been deleted.
    QPointer<QMainWindow> mainWindow;
    // The drawing services the console reads with; none unless a test sets them.
    OdDbBaseHostAppServices *services = nullptr;
    // The refresh events raised, as "key argument".
    QStringList refreshes;

    // "Layer Name" and "layername" both fold to the key "layername", so callers may differ in case
    // and spacing.
    static QString fold(const QString &key) { return key.toLower().remove(QLatin1Char(' ')); }
    // Keys with "[]" or "<event-" hold several objects; others one.
    static bool holdsSeveral(const QString &key)
    {
        return key.contains(QLatin1String("[]")) || key.contains(QLatin1String("<event-"));
    }

    QString appName() const override { return QStringLiteral("Quadrel"); }
    QMainWindow *activeMainWindow() const override { return mainWindow.data(); }
    OdDbBaseHostAppServices *appServices() const override { return services; }

    // A key that holds one object refuses a second live object and returns false. A dead entry
    // does not block, and registering the same object again returns true without adding a
    // duplicate.
    bool registerObject(const QString &keys, QObject *object) override
    {
        const QString key = fold(keys);
        const QList<QPointer<QObject>> entries = m_registry.values(key);
        for (const QPointer<QObject> &entry : entries)
            if (entry && entry != object && !holdsSeveral(key))
                return false;
        if (!entries.contains(object))
            m_registry.insert(key, object);
        return true;
    }
    bool unregisterObject(const QString &keys, QObject *object) override
    {
        const QString key = fold(keys);
        // Walks only the entries stored under this key. A null object removes every one of them,
        // and the call returns true even when nothing matched.
        for (auto it = m_registry.find(key); it != m_registry.end() && it.key() == key;) {
            if (!object || it.value() == object)
                it = m_registry.erase(it);
            else
                ++it;
        }
        return true;
    }
    QList<QPointer<QObject>> objects(const QString &key) const override { return m_registry.values(fold(key)); }
    QObject *singleObject(const QString &key) const override
    {
        const QList<QPointer<QObject>> entries = objects(key);
        // Zero or several entries give null, and so does a single entry whose object has been
        // deleted.
        return entries.size() == 1 ? entries.first().data() : nullptr;
    }
    int registrySize() const { return m_registry.size(); }
    // Calls the slot of every object under the key directly, as the application does.
    void refreshObjects(const QString &key, const QString &argument, const char *slot) override
    {
        // Recorded before the slot check, so a refresh without a slot still shows in refreshes.
        refreshes << key + QLatin1Char(' ') + argument;
        if (!slot || !*slot)
            return;
        // slot + 1 skips the code digit that SLOT() puts in front, so "1refresh(QString,QString)"
        // is looked up as "refresh(QString,QString)".
        const QByteArray signature = QMetaObject::normalizedSignature(slot + 1);
        for (const QPointer<QObject> &entry : objects(key)) {
            if (!entry)
                continue;
            const int index = entry->metaObject()->indexOfMethod(signature.constData());
            // An object without a method of exactly this signature is skipped silently. Others are
            // called at once, with the key and the argument as two QStrings.
            if (index >= 0)
                entry->metaObject()->method(index).invoke(entry.data(), Qt::DirectConnection, Q_ARG(QString, key),
                                                          Q_ARG(QString, argument));
        }
    }

    void showStatusMessage(const QString &, int) override {}
    void setMeterLimit(int) override {}
    void startMeter(const QString &) override {}
    void stopMeter(int) override {}
    void stepMeter() override {}

    // As the program's: a file name's carried bytes (FileNameBytes.h) stay.
    OdString toOdString(const QString &text) const override { return fileNameToOd(text); }
    QString toQString(const OdString &text) const override { return fileNameFromOd(text); }
    QString encodeXmlAttribute(const QString &text) const override { return text; }
    QString decodeXmlAttribute(const QString &text) const override { return text; }
    QString extensionsFromFilter(const QString &, const QString &) const override { return QString(); }

    OdArray<OdString> databaseModules(OdRxObject *, bool) override { return OdArray<OdString>(); }
    OdRxModule *moduleForObject(OdRxObject *) override { return nullptr; }
    OdRxModule *moduleForExtension(const OdString &) override { return nullptr; }

    const QStringList &emptyList() const override { return m_empty; }
    QString &expandEnvVars(QString &text) const override { return text; }
    QString documentsFolderName() const override { return QString(); }

    void saveWidgetPlacement(QWidget *, const QString &) const override {}
    void restoreWidgetPlacement(QWidget *, const QString &, int, int) const override {}
    QString lookupCuiByFileName(const QString &) override { return QString(); }
    // Lets a file writer write the document, as the application does.
    bool writeWithFileName(OdRxObject *writer, OdRxObject *document, const OdString &fileName, int flags) override
    {
        OdDbFileWriterPtr fileWriter = OdDbFileWriter::cast(writer);
        // False when the writer is not a file writer, as well as when its write fails.
        return !fileWriter.isNull() && fileWriter->write(document, fileName, flags);
    }

private:
    QMultiHash<QString, QPointer<QObject>> m_registry;
    QStringList m_empty;
};
