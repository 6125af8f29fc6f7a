/*
 * Provides the Qt application object and the platform's application services. Other parts register
 * objects under text keys, look them up and emit a refresh signal to them (registry). The main
 * windows are cached for meter and status calls that may come from worker threads (WindowCache).
 * Text conversions, XML attribute escaping, file filter parsing and environment expansion are here
 * too. Database modules are found by file extension or by the object they own. The destructor
 * saves the application variables first and then tears the rest down.
 */
#include "OdqApplication.h"
#include "IqConsole.h"
#include "OdqAppProps.h"
#include "OdqServices.h"
#include "OdqMainWindow.h"
#include "OdqCustomization.h"
#include "StatusJournal.h"

#include <DbDatabaseModule.h>
#include <FileNameBytes.h>
#include <IApp.h>
#include <IParam.h>
#include <IRegisterIface.h>
#include <IVeskJournal.h>
#include <VeskDocManager.h>
#include <veskQtUtils.h>
#include <RxDynamicLinker.h>

#include <QMainWindow>
#include <QMetaMethod>
#include <QRegExp>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStatusBar>
#include <QMutex>
#include <QThread>

#include <clocale>

namespace {

// The windows the application hands out. Meter and status calls may ask for
// them from worker threads, so the cache is read under a lock and filled only
// on the application's thread.
struct WindowCache
{
    // Guards both pointers; mainWindow and activeMainWindow each take it only briefly and never
    // hold it while calling each other.
    QMutex mutex;
    // QPointer becomes null when its window is destroyed, so a stale window is never answered.
    QPointer<QMainWindow> active;
    QPointer<OdqMainWindow> main;
};

WindowCache &windowCache()
{
    // A function-local static is built once, on first use, whichever thread calls first.
    static WindowCache cache;
    return cache;
}

bool onApplicationThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application instance, no thread counts as the application's thread, so nothing is
    // cached.
    return app && QThread::currentThread() == app->thread();
}

QString &cachedAppName()
{
    // Filled on the first appName() call that finds a name.
    static QString name;
    return name;
}

// Connections of refreshObjects still being emitted, innermost last.
QList<QMetaObject::Connection> &activeRefreshConnections()
{
    static QList<QMetaObject::Connection> connections;
    return connections;
}

} // namespace

QSharedPointer<OdqAppProps> &appPropsInstance()
{
    // Shared by whatever code creates the variables; the destructor saves and releases them when
    // they are set.
    static QSharedPointer<OdqAppProps> instance;
    return instance;
}

OdqApplication::OdqApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Constructing QApplication sets every locale category from the
    // environment; the platform formats and parses numbers with '.', so the
    // numeric category goes back to "C".
    std::setlocale(LC_NUMERIC, "C");
}

OdqApplication::~OdqApplication()
{
    // The variables are saved and unregistered while the registry still exists; only then are the
    // customization, the registry and the services torn down.
    QSharedPointer<OdqAppProps> &props = appPropsInstance();
    if (props) {
        // A failed save keeps the previous copy; the user is told where a
        // message can still reach them (the console is usually gone by now).
        QString error;
        if (!props->save(&error))
            reportFileFailure(error);
        unregisterObject(QStringLiteral(IqAppProps_iid), props.data());
        props.reset();
    }
    m_customization.reset();
    {
        QMutexLocker lock(&m_registryMutex);
        // The registry is cleared under its lock, because other threads may still be looking up
        // objects.
        m_registry.clear();
    }
    odqServices().uninit();
    // The window cache is cleared last, under its lock, so no later meter call sees a window that
    // is being destroyed.
    QMutexLocker lock(&windowCache().mutex);
    windowCache().main.clear();
    windowCache().active.clear();
}

QString OdqApplication::appName() const
{
    QString &name = cachedAppName();
    // An empty Qt name is not cached, so later calls ask Qt again.
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    return name;
}

QMainWindow *OdqApplication::activeMainWindow() const
{
    WindowCache &cache = windowCache();
    QMutexLocker lock(&cache.mutex);
    // The active window is looked up only on the application's thread; other threads get the
    // cached window or null.
    if (!cache.active && onApplicationThread())
        cache.active = qobject_cast<QMainWindow *>(QApplication::activeWindow());
    return cache.active.data();
}

void OdqApplication::setActiveMainWindow(QMainWindow *window)
{
    Q_ASSERT(onApplicationThread());
    WindowCache &cache = windowCache();
    QMutexLocker lock(&cache.mutex);
    cache.active = window;
    // qt_metacast answers null for a window that is not an OdqMainWindow, so the meter calls then
    // do nothing.
    cache.main = window ? static_cast<OdqMainWindow *>(window->qt_metacast("OdqMainWindow")) : nullptr;
}

OdDbBaseHostAppServices *OdqApplication::appServices() const
{
    return &odqServices();
}

// ------------------------------------------------------------------ registry

QString OdqApplication::normalizedKey(const QString &key)
{
    // Keys are compared without case or blanks: "Event Foo" and "eventfoo" are the same key.
    QString k = key.toLower();
    k.remove(QLatin1Char(' '));
    return k;
}

bool OdqApplication::isMultiValuedKey(const QString &normalizedKey)
{
    // Keys that hold "[]" or "<event-" take many objects; every other key holds one.
    return normalizedKey.contains(QLatin1String("[]")) || normalizedKey.contains(QLatin1String("<event-"));
}

static QStringList splitKeys(const QString &keys)
{
    // A '|' is appended and the text cut at each '|': "a|b" gives a and b,
    // and an empty text gives the empty key.
    QStringList list = (OdqApplication::normalizedKey(keys) + QLatin1Char('|')).split(QLatin1Char('|'));
    list.removeLast();
    return list;
}

bool OdqApplication::registerObject(const QString &keys, QObject *object)
{
    // A key that is already held by another object makes the result false, but the remaining keys
    // are still registered.
    bool result = true;
    QMutexLocker lock(&m_registryMutex);
    for (const QString &key : splitKeys(keys)) {
        const QList<QPointer<QObject>> entries = m_registry.values(key);
        if (!isMultiValuedKey(key)) {
            if (entries.isEmpty())
                m_registry.insert(key, QPointer<QObject>(object));
            else if (entries.first().data() != object)
                result = false;
            continue;
        }
        // Registering the same object twice under a key that takes many objects adds it once.
        bool present = false;
        for (const QPointer<QObject> &entry : entries)
            if (entry.data() == object)
                present = true;
        if (!present)
            m_registry.insert(key, QPointer<QObject>(object));
    }
    return result;
}

bool OdqApplication::unregisterObject(const QString &keys, QObject *object)
{
    QMutexLocker lock(&m_registryMutex);
    for (const QString &key : splitKeys(keys)) {
        // A null object removes every entry of the key.
        if (!object) {
            m_registry.remove(key);
            continue;
        }
        // The loop walks the entries from find onward and stops at the first entry with another
        // key.
        for (auto it = m_registry.find(key); it != m_registry.end() && it.key() == key;) {
            // Entries whose objects are gone are left in place; only the given object's entries
            // are erased.
            if (it.value() && it.value().data() == object)
                it = m_registry.erase(it);
            else
                ++it;
        }
    }
    // Always answers true, even when nothing was found to remove.
    return true;
}

QList<QPointer<QObject>> OdqApplication::objects(const QString &key) const
{
    // The key is normalized before the lock is taken, so the work done under the lock stays short.
    const QString normalized = normalizedKey(key);
    QMutexLocker lock(&m_registryMutex);
    return m_registry.values(normalized);
}

QObject *OdqApplication::singleObject(const QString &key) const
{
    const QList<QPointer<QObject>> entries = objects(key);
    // Null unless exactly one object is registered, and also null when that one object has been
    // destroyed.
    return entries.size() == 1 ? entries.first().data() : nullptr;
}

void OdqApplication::refreshObjects(const QString &key, const QString &argument, const char *slot)
{
    if (!slot || !*slot)
        return;
    // A listener may raise another refresh from inside its slot. The outer
    // connection is still in place then; cut it first so the listener is not
    // called a second time with the inner event.
    QList<QMetaObject::Connection> &active = activeRefreshConnections();
    for (const QMetaObject::Connection &c : qAsConst(active))
        QObject::disconnect(c);

    // slot + 1 skips the code character that Qt's SLOT macro puts before the signature.
    const QByteArray signature = QMetaObject::normalizedSignature(slot + 1);
    const QList<QPointer<QObject>> entries = objects(key);
    for (const QPointer<QObject> &entry : entries) {
        QObject *object = entry.data();
        if (!object)
            continue;
        const int index = object->metaObject()->indexOfMethod(signature.constData());
        // Objects without the slot are skipped, so one key can hold objects of different kinds.
        if (index < 0)
            continue;
        const QMetaMethod method = object->metaObject()->method(index);
        const QMetaMethod signal = QMetaMethod::fromSignal(&OdqApplication::refreshSignal);
        QMetaObject::Connection c = QObject::connect(this, signal, object, method, Qt::AutoConnection);
        if (!c)
            continue;
        active.append(c);
        // Each object is connected alone, so each emit reaches only that object's slot.
        emit refreshSignal(key, argument);
        QObject::disconnect(c);
        // The connection is cut right after its emit, so no object stays connected between
        // refreshes.
        active.removeLast();
    }
}

// ------------------------------------------------------- status and meter

void OdqApplication::showStatusMessage(const QString &text, int)
{
    // Widgets belong to the GUI thread: calls from elsewhere are ignored
    // before any widget is touched.
    if (QThread::currentThread() != thread())
        return;
    // This call may fill the window cache, so it needs the application's thread, which the test
    // above ensures.
    QMainWindow *window = activeMainWindow();
    if (!window)
        return;
    if (QThread::currentThread() != window->thread())
        return;
    window->statusBar();
    // The text also goes to the journal through writeStatusToJournal.
    writeStatusToJournal(text);
}

void OdqApplication::setMeterLimit(int limit)
{
    // The window counts in unsigned steps: a negative limit is no limit (0, read as 100),
    // not four thousand million steps.
    if (OdqMainWindow *w = mainWindow())
        w->setMeterLimit(limit > 0 ? uint(limit) : 0u);
}

void OdqApplication::startMeter(const QString &text)
{
    if (OdqMainWindow *w = mainWindow())
        w->startMeter(text);
}

void OdqApplication::stopMeter(int timeout)
{
    if (OdqMainWindow *w = mainWindow())
        w->stopMeter(timeout);
}

void OdqApplication::stepMeter()
{
    if (OdqMainWindow *w = mainWindow())
        w->stepMeter();
}

void OdqApplication::hideMeter()
{
    if (OdqMainWindow *w = mainWindow())
        w->hideMeter();
}

// ----------------------------------------------------------------- texts

// Every UTF-16 unit kept: a file name's carried bytes reach the platform as they are.
OdString OdqApplication::toOdString(const QString &text) const
{
    return fileNameToOd(text);
}

QString OdqApplication::toQString(const OdString &text) const
{
    return fileNameFromOd(text);
}

QString OdqApplication::encodeXmlAttribute(const QString &text) const
{
    QString s(text);
    // '&' is escaped first, so the '&' of the entities added later is not escaped again.
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    s.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return s;
}

QString OdqApplication::decodeXmlAttribute(const QString &text) const
{
    QString s(text);
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    // '&amp;' is decoded last: "&amp;lt;" becomes "&lt;" and not "<".
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

QString OdqApplication::extensionsFromFilter(const QString &filter, const QString &separator) const
{
    QString result;
    QString rest = filter;
    const QRegExp word(QStringLiteral("\\w+"));
    for (;;) {
        // For "Drawings (*.dwg *.dxf)" with separator ";", the result is "dwg;dxf"; with an empty
        // separator, only "dwg".
        const int star = rest.indexOf(QLatin1String("*."));
        if (star < 0)
            break;
        rest = rest.mid(star + 2);
        // The word must start right after "*.", so "*.*" adds nothing.
        if (word.indexIn(rest) == 0) {
            if (!result.isEmpty())
                result += separator;
            result += word.cap(0);
            if (separator.isEmpty())
                break;
        }
    }
    return result;
}

// --------------------------------------------------------- database modules

OdArray<OdString> OdqApplication::databaseModules(OdRxObject *, bool names)
{
    return odqServices().findDatabaseModules(names);
}

OdRxModule *OdqApplication::moduleForExtension(const OdString &extension)
{
    OdString ext(extension);
    ext.makeLower();
    // ".DWG" and "dwg" find the same module.
    if (!ext.isEmpty() && ext[0] == L'.')
        ext = ext.mid(1);
    if (ext.isEmpty())
        return nullptr;
    // The table is built once, on the first lookup, by loading every database module and asking
    // for its extensions.
    if (m_moduleByExtension.empty()) {
        for (const OdString &name : databaseModules(nullptr, true)) {
            OdDbDatabaseModulePtr module = OdDbDatabaseModule::cast(odrxDynamicLinker()->loadModule(name, true));
            if (module.isNull())
                continue;
            // When two modules name the same extension, the module listed later wins.
            for (const OdString &e : module->fileExtensions(0, 0, true))
                if (!e.isEmpty())
                    m_moduleByExtension[e] = name;
        }
        // An entry under the empty key marks the table as built, so a search that finds no module
        // is not repeated.
        if (m_moduleByExtension.empty())
            m_moduleByExtension[OdString()] = OdString();
    }
    const auto it = m_moduleByExtension.find(ext);
    if (it == m_moduleByExtension.end() || it->second.isEmpty())
        return nullptr;
    return odrxDynamicLinker()->loadModule(it->second, true).get();
}

OdRxModule *OdqApplication::moduleForObject(OdRxObject *object)
{
    if (!object)
        return nullptr;
    // Every module is loaded and asked in turn; the first module that owns the object is answered.
    for (const OdString &name : databaseModules(nullptr, true)) {
        OdRxModulePtr loaded = odrxDynamicLinker()->loadModule(name, true);
        OdDbDatabaseModulePtr module = OdDbDatabaseModule::cast(loaded);
        if (!module.isNull() && module->isDatabaseOwner(object))
            return loaded.get();
    }
    return nullptr;
}

// ------------------------------------------------------------------ misc

const QStringList &OdqApplication::emptyList() const
{
    // A reference to one shared empty list.
    static const QStringList empty;
    return empty;
}

QString &OdqApplication::expandEnvVars(QString &text) const
{
    // Each position is scanned once: an expanded value is not scanned again,
    // so a variable whose value names itself cannot loop. A '%' pair whose
    // text is not a variable name (blanks inside, as in "50% off 20%") is
    // left alone and the scan goes on from the second '%'.
    int from = 0;
    for (;;) {
        const int open = text.indexOf(QLatin1Char('%'), from);
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0)
            break;
        const QString name = text.mid(open + 1, close - open - 1);
        // "%%" stops the scan, and everything after it is left as it is.
        if (name.isEmpty())
            break;
        bool plausible = true;
        for (const QChar c : name)
            if (c.isSpace() || c == QLatin1Char('='))
                plausible = false;
        if (!plausible) {
            // In "50% off 20%", the pair at 2 and 9 is skipped, and the scan goes on from 9, where
            // no second '%' follows.
            from = close;
            continue;
        }
        // An unset variable expands to nothing, so "%NOPE%" is removed.
        const QString value = QFile::decodeName(qgetenv(name.toLatin1().constData()));
        text.replace(open, close - open + 1, value);
        // With HOME set to "/h", "%HOME%/x" becomes "/h/x" and the scan resumes at 2, after the
        // inserted value.
        from = open + value.size();
    }
    return text;
}

QString OdqApplication::documentsFolderName() const
{
    // Used as a starting folder, so it is the folder's path, not its display name.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty location or a lone "/" falls back to the home folder.
    return folder.size() <= 1 ? QDir::homePath() : folder;
}

void OdqApplication::saveWidgetPlacement(QWidget *widget, const QString &key) const
{
    if (OdqMainWindow *w = mainWindow())
        w->saveWidgetPlacement(widget, key);
}

void OdqApplication::restoreWidgetPlacement(QWidget *widget, const QString &key, int defaultWidth,
                                            int defaultHeight) const
{
    if (OdqMainWindow *w = mainWindow())
        w->restoreWidgetPlacement(widget, key, defaultWidth, defaultHeight);
}

QString OdqApplication::lookupCuiByFileName(const QString &filePath)
{
    return customization()->lookupCuiByFileName(filePath);
}

bool OdqApplication::writeWithFileName(OdRxObject *writer, OdRxObject *document, const OdString &fileName, int flags)
{
    return odqServices().writeWithFileName(writer, document, fileName, flags);
}

OdqCustomization *OdqApplication::customization()
{
    if (!m_customization)
        m_customization.reset(new OdqCustomization);
    return m_customization.data();
}

OdqMainWindow *OdqApplication::mainWindow() const
{
    WindowCache &cache = windowCache();
    {
        QMutexLocker lock(&cache.mutex);
        // A worker thread gets the cached window, which may be null; only the application's thread
        // fills the cache.
        if (cache.main || !onApplicationThread())
            return cache.main.data();
    }
    // This call is made outside the lock because activeMainWindow takes the same lock itself.
    QMainWindow *window = activeMainWindow();
    QMutexLocker lock(&cache.mutex);
    if (!cache.main && window)
        cache.main = static_cast<OdqMainWindow *>(window->qt_metacast("OdqMainWindow"));
    return cache.main.data();
}

bool getIntParam(IParam *param, const char *name, int &value)
{
    if (!param)
        return false;
    CKVVariant variant;
    if (!param->getValue(name, &variant) || !variant.isInteger())
        return false;
    value = variant.asInt();
    return true;
}
