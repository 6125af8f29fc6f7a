// The application object: registry, refresh events, text helpers, status messages.
#include "FakeConsole.h"
#include "OdqApplication.h"
#include "OdqStartup.h"

#include <IParam.h>
#include <RxSystemServices.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

#include <QMainWindow>
#include <QStatusBar>
#include <QThread>
#include <QtTest>
#include "EventWait.h"

// Records the refresh events it receives; optionally raises another one from inside the slot.
class Listener : public QObject
{
    Q_OBJECT
public:
    // One "key=argument" entry per delivered call, kept in arrival order.
    QStringList calls;
    // Used only once: when set, the next refresh received raises a refresh for this key with the
    // argument "inner".
    QString nestedKey;
public slots:
    void refresh(const QString &key, const QString &argument)
    {
        calls << key + QLatin1Char('=') + argument;
        if (!nestedKey.isEmpty()) {
            // The key is copied and cleared before the nested call. If the nested refresh reaches
            // this listener again, it only records the call and does not recurse.
            const QString k = nestedKey;
            nestedKey.clear();
            // The slot text has the form Qt's SLOT macro produces, a leading '1' followed by the
            // signature.
            getIqApplication()->refreshObjects(k, QStringLiteral("inner"), "1refresh(const QString&, const QString&)");
        }
    }
};


// A parameter node holding one value named "v"; the other operations are unused.
class OneValueParam final : public CKVUnknownImpl<IParam>
{
public:
    // An empty variant stands for "no value". getValue and valueCount then report nothing.
    CKVVariant stored;
    int name(CXString *) override { return 1; }
    IParam *child(const char *, int) override { return nullptr; }
    int childCount() override { return 0; }
    int removeChild(const char *) override { return 0; }
    IKVEnumNames *children() override { return nullptr; }
    int getValue(const char *name, tagKVVARIANT *value) override
    {
        // The output is cleared first, so a miss leaves it empty rather than holding an older
        // value.
        KVVariantClear(value);
        if (stored.isEmpty() || std::strcmp(name, "v") != 0)
            return 0;
        KVVariantCopy(value, &stored);
        return 1;
    }
    int setValue(const char *, const tagKVVARIANT *) override { return 0; }
    int valueCount() override { return stored.isEmpty() ? 0 : 1; }
    int removeValue(const char *) override { return 0; }
    IKVEnumNames *values() override { return nullptr; }
    int flush() override { return 1; }
};

// Runs against the single OdqApplication built in main, so registrations are process-wide.
// cleanup() runs after every test function to unregister the keys the tests use.
class ApplicationTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void documentsFolderIsAPath();
    void interfaceByName();
    void keyFolding_data();
    void keyFolding();
    void singleValuedKeys();
    void staleEntryKeepsKey();
    void multiValuedKeys();
    void severalKeysAtOnce();
    void unregister();
    void refreshCallsEachListenerOnce();
    void refreshMissingSlotIsSkipped();
    void refreshRaisedInsideSlot();
    void xmlAttributes_data();
    void xmlAttributes();
    void extensionsFromFilter_data();
    void extensionsFromFilter();
    void expandEnvVars_data();
    void expandEnvVars();
    void stringConversionKeepsNonBmp();
    void statusMessageFromOtherThreadIgnored();
    void activeMainWindowIsKept();
    void windowCacheIsNotFilledFromOtherThreads();
    void numericLocaleStaysC();
    void intParams_data();
    void intParams();
    void printHookReachesConsole();

private:
    IqApplication *app() { return getIqApplication(); }
    // This cast is valid only because main constructs an OdqApplication before running the tests.
    OdqApplication *application() { return static_cast<OdqApplication *>(qApp); }
};

static const char *kSlot = "1refresh(const QString&, const QString&)";

void ApplicationTest::cleanup()
{
    // Passing nullptr removes every object under the key, as the unregister test expects. A test
    // that registers a new key must also add that key here, or the next test sees it. The
    // upper-case "K" registered elsewhere folds to "k".
    for (const QString key : {"k", "odq.iqconsole", "a", "b", "<event-refresh:x>", "<event-refresh:y>", "list[]"})
        app()->unregisterObject(key, nullptr);
}

void ApplicationTest::interfaceByName()
{
    QVERIFY(app());
    // Looking up the interface name must give the same pointer that getIqApplication returns.
    QCOMPARE(static_cast<void *>(qApp->qt_metacast("IqApplication")), static_cast<void *>(app()));
    QVERIFY(qApp->qt_metacast("OdqApplication"));
}

void ApplicationTest::keyFolding_data()
{
    QTest::addColumn<QString>("registered");
    QTest::addColumn<QString>("lookedUp");
    QTest::addColumn<bool>("found");
    QTest::newRow("lower case") << "Odq.IqConsole" << "odq.iqconsole" << true;
    QTest::newRow("blank inside") << "Odq.IqConsole" << "odq. IqConsole" << true;
    QTest::newRow("other key") << "Odq.IqConsole" << "odq.iqconsol" << false;
    // Registering "a|b" splits at the bar into two keys, as severalKeysAtOnce shows. A look-up of
    // the literal "a|b" therefore finds nothing.
    QTest::newRow("bar in look-up is not split") << "a|b" << "a|b" << false;
}

void ApplicationTest::keyFolding()
{
    QFETCH(QString, registered);
    QFETCH(QString, lookedUp);
    QFETCH(bool, found);
    QObject object;
    QVERIFY(app()->registerObject(registered, &object));
    QCOMPARE(app()->singleObject(lookedUp) == &object, found);
    app()->unregisterObject(registered, nullptr);
}

void ApplicationTest::singleValuedKeys()
{
    QObject a, b;
    QVERIFY(app()->registerObject("k", &a));
    // "k" holds one object, so a second, different object is refused and the first one stays.
    QVERIFY(!app()->registerObject("k", &b));
    QCOMPARE(app()->singleObject("k"), &a);
    // Re-registering the same object under a case variant succeeds and still leaves only one
    // entry.
    QVERIFY(app()->registerObject("K", &a));
    QCOMPARE(app()->objects("k").size(), 1);
}

void ApplicationTest::staleEntryKeepsKey()
{
    QObject b;
    {
        // The object dies at the end of this block without being unregistered.
        QObject a;
        QVERIFY(app()->registerObject("k", &a));
    }
    // The dead entry still occupies the key, so b is refused even though the look-up yields
    // nullptr. Only the explicit unregister below frees the key.
    QVERIFY(!app()->registerObject("k", &b));
    QCOMPARE(app()->singleObject("k"), nullptr);
    app()->unregisterObject("k", nullptr);
    QVERIFY(app()->registerObject("k", &b));
    QCOMPARE(app()->singleObject("k"), &b);
}

void ApplicationTest::multiValuedKeys()
{
    QObject a, b;
    // Keys of the form "<event-refresh:...>" and keys ending in "[]" accept several objects.
    QVERIFY(app()->registerObject("<event-refresh:x>", &a));
    QVERIFY(app()->registerObject("<event-refresh:x>", &b));
    // Registering a again moves it to the end instead of adding a duplicate, so the expected order
    // is b, a.
    QVERIFY(app()->registerObject("<event-refresh:x>", &a));
    const QList<QPointer<QObject>> list = app()->objects("<event-refresh:x>");
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).data(), &b);
    QCOMPARE(list.at(1).data(), &a);
    // With two entries under the key, a single-object look-up is expected to give nullptr.
    QCOMPARE(app()->singleObject("<event-refresh:x>"), nullptr);

    QVERIFY(app()->registerObject("list[]", &a));
    QVERIFY(app()->registerObject("list[]", &b));
    QCOMPARE(app()->objects("list[]").size(), 2);
}

void ApplicationTest::severalKeysAtOnce()
{
    QObject a, b;
    QVERIFY(app()->registerObject("b", &b));
    // "b" is refused, "a" is still registered.
    QVERIFY(!app()->registerObject("b|a", &a));
    // The refusal of "b" does not undo the registration of "a" made in the same call.
    QCOMPARE(app()->singleObject("a"), &a);
    QCOMPARE(app()->singleObject("b"), &b);
}

void ApplicationTest::unregister()
{
    QObject a, b;
    app()->registerObject("<event-refresh:x>", &a);
    app()->registerObject("<event-refresh:x>", &b);
    QVERIFY(app()->unregisterObject("<event-refresh:x>", &a));
    QCOMPARE(app()->objects("<event-refresh:x>").size(), 1);
    // nullptr removes all remaining objects, and the call still reports success.
    QVERIFY(app()->unregisterObject("<event-refresh:x>", nullptr));
    QVERIFY(app()->objects("<event-refresh:x>").isEmpty());
}

void ApplicationTest::refreshCallsEachListenerOnce()
{
    Listener a, b;
    app()->registerObject("<event-refresh:x>", &a);
    app()->registerObject("<event-refresh:x>", &b);
    // The key " X" folds to "x" and so reaches both listeners. Each listener, however, receives
    // the key exactly as it was passed.
    app()->refreshObjects("<event-refresh: X>", "arg", kSlot);
    QCOMPARE(a.calls, QStringList{"<event-refresh: X>=arg"});
    QCOMPARE(b.calls, QStringList{"<event-refresh: X>=arg"});
    app()->refreshObjects("<event-refresh:x>", "again", kSlot);
    QCOMPARE(a.calls.size(), 2);
}

void ApplicationTest::refreshMissingSlotIsSkipped()
{
    QObject plain;
    Listener a;
    app()->registerObject("<event-refresh:x>", &plain);
    app()->registerObject("<event-refresh:x>", &a);
    // plain has no refresh slot and a lacks noSuchSlot. Objects without the named slot are skipped
    // without stopping the loop, so only the second call adds to a.calls.
    app()->refreshObjects("<event-refresh:x>", "", "1noSuchSlot(QString)");
    app()->refreshObjects("<event-refresh:x>", "", kSlot);
    QCOMPARE(a.calls.size(), 1);
}

void ApplicationTest::refreshRaisedInsideSlot()
{
    Listener outer, inner;
    outer.nestedKey = "<event-refresh:y>";
    app()->registerObject("<event-refresh:x>", &outer);
    app()->registerObject("<event-refresh:y>", &inner);
    // The refresh raised inside outer's slot is delivered before this outer call returns, so inner
    // has its call by the next line.
    app()->refreshObjects("<event-refresh:x>", "outer", kSlot);
    QCOMPARE(outer.calls, QStringList{"<event-refresh:x>=outer"});
    QCOMPARE(inner.calls, QStringList{"<event-refresh:y>=inner"});
}

void ApplicationTest::xmlAttributes_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("all five") << "a&b\"c<d>e'f" << "a&amp;b&quot;c&lt;d&gt;e&apos;f";
    // Encoding escapes every '&' again, so decoding gives back "&lt;" and not "<".
    QTest::newRow("already escaped") << "&lt;" << "&amp;lt;";
    QTest::newRow("plain") << "abc" << "abc";
}

void ApplicationTest::xmlAttributes()
{
    QFETCH(QString, plain);
    QFETCH(QString, encoded);
    QCOMPARE(app()->encodeXmlAttribute(plain), encoded);
    QCOMPARE(app()->decodeXmlAttribute(encoded), plain);
}

void ApplicationTest::extensionsFromFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("result");
    // ";;" separates filters. The extensions of every filter are joined with the separator, and
    // "*.*" contributes none.
    QTest::newRow("list") << "Drawings (*.dwg *.dxf);;All (*.*)" << ";" << "dwg;dxf";
    // An empty separator yields only the first extension.
    QTest::newRow("first only") << "Drawings (*.dwg *.dxf)" << "" << "dwg";
    QTest::newRow("none") << "All files (*)" << ";" << "";
}

void ApplicationTest::extensionsFromFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, separator);
    QFETCH(QString, result);
    QCOMPARE(app()->extensionsFromFilter(filter, separator), result);
}

void ApplicationTest::expandEnvVars_data()
{
    qputenv("QD_TEST_SET", "value");
    // Set in the _data function, which runs before the rows of expandEnvVars. The self-referencing
    // value tests that expansion does not feed its own result back in.
    qputenv("QD_TEST_SELF", "x%QD_TEST_SELF%y");
    qunsetenv("QD_TEST_UNSET");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("set") << "a%QD_TEST_SET%b" << "avalueb";
    QTest::newRow("twice") << "%QD_TEST_SET%/%QD_TEST_SET%" << "value/value";
    QTest::newRow("unset removed") << "a%QD_TEST_UNSET%b" << "ab";
    QTest::newRow("single percent") << "100%" << "100%";
    // An empty name between two percent signs is not expanded, and both signs are kept.
    QTest::newRow("empty name stops") << "a%%b" << "a%%b";
    QTest::newRow("self reference ends") << "%QD_TEST_SELF%" << "x%QD_TEST_SELF%y";
    // Unlike the "unset removed" row, text such as " off, 20" between percent signs is expected to
    // be kept rather than dropped.
    QTest::newRow("unrelated percent signs kept") << "50% off, 20% more" << "50% off, 20% more";
    QTest::newRow("percent text then variable") << "5% of %QD_TEST_SET%" << "5% of value";
}

void ApplicationTest::expandEnvVars()
{
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    QString t = text;
    QCOMPARE(app()->expandEnvVars(t), expanded);
    // expandEnvVars must change its argument in place as well as return the result.
    QCOMPARE(t, expanded);
}

void ApplicationTest::stringConversionKeepsNonBmp()
{
    const QString text = QString::fromUtf8("Ω ж 𝄞 😀 a");
    const OdString od = app()->toOdString(text);
    // The text has 9 characters but 11 UTF-16 units, because 𝄞 and 😀 are surrogate pairs in
    // QString. Converting back must rebuild those pairs.
    QCOMPARE(od.getLength(), 9); // one OdChar per character
    QCOMPARE(app()->toQString(od), text);
}

void ApplicationTest::statusMessageFromOtherThreadIgnored()
{
    QMainWindow window;
    // The window is known to the application before the worker asks, so only
    // the thread check keeps the worker away from the widgets.
    application()->setActiveMainWindow(&window);
    QCOMPARE(app()->activeMainWindow(), &window);
    QVERIFY(!window.findChild<QStatusBar *>());
    // The lambda captures by reference. That is only valid because wait() joins the thread before
    // the frame ends.
    QThread *worker = QThread::create([&] { app()->showStatusMessage("busy", 0); });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    // The worker did not create the status bar (a widget) from its thread.
    QVERIFY(!window.findChild<QStatusBar *>());
    // On the application's thread the same call reaches the window.
    app()->showStatusMessage("ready", 0);
    QVERIFY(window.findChild<QStatusBar *>());
    application()->setActiveMainWindow(nullptr);
}

void ApplicationTest::windowCacheIsNotFilledFromOtherThreads()
{
    application()->setActiveMainWindow(nullptr);
    QMainWindow window;
    QApplication::setActiveWindow(&window);
    QMainWindow *seenByWorker = &window;
    // The cache was cleared above and this thread is not the application's thread, so the worker
    // is expected to get nullptr and not the active window.
    QThread *worker = QThread::create([&] { seenByWorker = app()->activeMainWindow(); });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(seenByWorker, static_cast<QMainWindow *>(nullptr));
    // The application's thread fills the cache; workers then read it.
    QCOMPARE(app()->activeMainWindow(), &window);
    worker = QThread::create([&] { seenByWorker = app()->activeMainWindow(); });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(seenByWorker, &window);
    application()->setActiveMainWindow(nullptr);
}

void ApplicationTest::numericLocaleStaysC()
{
    // Under QD_TEST_LOCALE the environment's own locale must really use a
    // decimal comma, or this run proves nothing.
    const QByteArray expected = qgetenv("QD_TEST_LOCALE");
    if (!expected.isEmpty()) {
        // Reads the environment's numeric locale through a separate locale object, so the process
        // locale itself stays unchanged.
        locale_t environment = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
        QVERIFY(environment);
        const QByteArray point = nl_langinfo_l(RADIXCHAR, environment);
        freelocale(environment);
        QCOMPARE(point, QByteArray(","));
    }
    // Whatever the environment says, the process must use '.' for C formatting, OdString::format
    // and strtod. Example: 12.345 with %2.2lf gives "12.35".
    QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray("."));
    OdString text;
    text.format(L"%2.2lf", 12.345);
    QCOMPARE(QString::fromWCharArray(text.c_str()), QStringLiteral("12.35"));
    QCOMPARE(std::strtod("0.5", nullptr), 0.5);
}

void ApplicationTest::intParams_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("value");
    QTest::newRow("int") << int(KVT_I4) << true << -7;
    // 200 is outside the signed 8-bit range, so this row checks that the byte is read as unsigned.
    QTest::newRow("unsigned 8-bit") << int(KVT_UI1) << true << 200;
    QTest::newRow("long") << int(KVT_LONG) << true << 123456;
    QTest::newRow("double") << int(KVT_R8) << false << 0;
    QTest::newRow("text") << int(KVT_STR) << false << 0;
    QTest::newRow("missing") << int(KVT_EMPTY) << false << 0;
}

// File dialogs start there: it must be a folder path, not the folder's display name.
void ApplicationTest::documentsFolderIsAPath()
{
    const QString folder = app()->documentsFolderName();
    QVERIFY2(QDir::isAbsolutePath(folder), qPrintable(folder));
    // main turns on test mode, so this compares against the test-mode documents location.
    QCOMPARE(folder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void ApplicationTest::intParams()
{
    QFETCH(int, kind);
    QFETCH(bool, found);
    QFETCH(int, value);
    KVPtr<OneValueParam> node(new OneValueParam);
    CKVVariant &stored = node->stored;
    switch (kind) {
    case KVT_I4: stored = -7; break;
    // The type tag and byte field are set directly.
    case KVT_UI1: stored.vt = KVT_UI1; stored.bVal = 200; break;
    case KVT_LONG: stored = 123456L; break;
    case KVT_R8: stored = 2.5; break;
    case KVT_STR: stored = "12"; break;
    default: break;
    }
    int read = -1;
    QCOMPARE(getIntParam(node.get(), "v", read), found);
    // When the value is not found or is not an integer type, read keeps its starting -1.
    QCOMPARE(read, found ? value : -1);
    QVERIFY(!getIntParam(nullptr, "v", read));
}

void ApplicationTest::activeMainWindowIsKept()
{
    QMainWindow window;
    QApplication::setActiveWindow(&window);
    QMainWindow *first = app()->activeMainWindow();
    QCOMPARE(first, &window);
    QMainWindow other;
    QApplication::setActiveWindow(&other);
    // Once cached, the first main window is kept even after another window becomes active.
    QCOMPARE(app()->activeMainWindow(), first);
}

void ApplicationTest::printHookReachesConsole()
{
    odExSetPrintConsoleInsideFunc(consolePrintCallback);
    // Without a console nothing is printed.
    QCOMPARE(odPrintConsoleString(L"lost %d", 1), 0);
    FakeConsole console;
    // Registered under the interface id, which is where getIqConsole looks.
    QVERIFY(app()->registerObject(QStringLiteral(IqConsole_iid), &console));
    QCOMPARE(getIqConsole(), static_cast<IqConsole *>(&console));
    QCOMPARE(odPrintConsoleString(L"%ls: %2.2lf", L"Area", 12.345), 1);
    QCOMPARE(console.printed, QStringList{"Area: 12.35"});
    // From a worker thread the text reaches the console on the console's thread.
    int printedByWorker = 0;
    // The call returns 1 at once, but the text reaches the console later. QTRY_COMPARE below waits
    // up to kEventWait for it.
    QThread *worker = QThread::create([&] { printedByWorker = odPrintConsoleString(L"from %ls", L"worker"); });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(printedByWorker, 1);
    QTRY_COMPARE_WITH_TIMEOUT(console.printed.size(), 2, kEventWait);
    QCOMPARE(console.printed.last(), QStringLiteral("from worker"));
    // FakeConsole's printedFromOtherThread flag must stay false, meaning every print arrived on
    // the console's thread.
    QVERIFY(!console.printedFromOtherThread);
    app()->unregisterObject(QStringLiteral(IqConsole_iid), &console);
    // The hook is removed again so that no later test or the shutdown prints through it.
    odExSetPrintConsoleInsideFunc(nullptr);
}

int main(int argc, char *argv[])
{
    // Before the application exists the hook prints nothing and touches nothing.
    odExSetPrintConsoleInsideFunc(consolePrintCallback);
    // Returns 1 directly, before QTest exists, if the hook prints anything this early.
    if (odPrintConsoleString(L"too early") != 0)
        return 1;
    odExSetPrintConsoleInsideFunc(nullptr);

    OdqApplication application(argc, argv);
    // Test mode is enabled after the application exists and before any test runs.
    QStandardPaths::setTestModeEnabled(true);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
