// Reference counting and interface query of component objects, the platform application
// object's life in theOnlyIApp, its journals and the small platform entry points.

#include "kvicore.h"
#include "veskUtils.h"
#include "veskdocman.h"

#include <QtTest>

#include <stdexcept>
#include <string>

namespace {

// The destructor is protected, so the object cannot be deleted through the interface, only by
// `Release`.
struct ICounter : IKVUnknown
{
    KV_DECLARE_INTERFACE(ICounter)
    virtual int value() = 0;
protected:
    ~ICounter() = default;
};

// Counts its own destruction in the caller's integer, so tests can see exactly when the last
// reference went.
class Counter final : public CKVUnknownImpl<ICounter>
{
public:
    explicit Counter(int *deaths) : m_deaths(deaths) {}
    ~Counter() override { ++*m_deaths; }
    int value() override { return 42; }
private:
    // Must outlive the object; the tests point it at a local that lives for the whole test.
    int *m_deaths;
};

// Drops theOnlyIApp the way main does at the end.
void releaseTheOnlyIApp()
{
    // The holder is cleared before `Release`, so code running during destruction no longer finds
    // the application object.
    if (IApp *app = theOnlyIApp) {
        theOnlyIApp = nullptr;
        app->Release();
    }
}

// The current reference count of an object, read through AddRef and Release.
long refsOf(IKVUnknown *object)
{
    // `AddRef` then `Release` leaves the count unchanged and returns it. For example, with one
    // reference: `AddRef` gives 2, `Release` gives 1. Because the count never drops to zero, the
    // object is never destroyed here.
    object->AddRef();
    return object->Release();
}

} // namespace

class KVComponentTest : public QObject
{
    Q_OBJECT
private slots:
    // Clears the environment switches and any application object, so every test starts without
    // one.
    void init();
    void cleanup();
    void countsReferencesAndDeletesAtZero();
    void queriesByTypeName();
    void newIAppFillsTheOnlyIApp();
    void newIAppReplacesAndReleasesThePrevious();
    void newIAppThrowingLeavesTheOnlyIApp();
    void readersLeaveTheCountAsItWas();
    void interfacesOutliveTheApplicationObject();
    void applicationJournalKeepsMessages();
    void documentJournalOfTheActiveDocument();
    void registryRefusesObjectsOfAnotherType();
    void operationFlags();
    void translateWithoutTranslationKeepsTheText();
};

void KVComponentTest::init()
{
    qunsetenv("QD_TEST_NEW_IAPP_THROWS");
    qunsetenv("QD_TEST_OPFLAGS_THROWS");
    releaseTheOnlyIApp();
}

void KVComponentTest::cleanup()
{
    // `cleanup` repeats `init`, so a failed test does not leave an application object or a switch
    // behind.
    init();
}

void KVComponentTest::countsReferencesAndDeletesAtZero()
{
    int deaths = 0;
    auto *c = new Counter(&deaths);
    QCOMPARE(c->refCount(), 1L);
    QCOMPARE(c->AddRef(), 2L);
    QCOMPARE(c->Release(), 1L);
    QCOMPARE(deaths, 0);
    {
        // A successful query adds a reference, which the `KVPtr` releases when it goes out of
        // scope.
        KVPtr<ICounter> held = KVPtr<ICounter>::query(c);
        QVERIFY(held);
        QCOMPARE(c->refCount(), 2L);
    }
    QCOMPARE(c->refCount(), 1L);
    QCOMPARE(c->Release(), 0L);
    QCOMPARE(deaths, 1);
}

void KVComponentTest::queriesByTypeName()
{
    int deaths = 0;
    auto *c = new Counter(&deaths);
    // A record made elsewhere with the same name means the same interface.
    const std::string name = std::string("ICoun") + "ter";
    // The name is built at run time, so the interface is matched by the name's characters, not by
    // the address of one string.
    const KVTypeRecord sameName{name.c_str()};
    void *p = nullptr;
    QCOMPARE(c->QueryInterface(sameName, &p), 1);
    QCOMPARE(p, static_cast<void *>(static_cast<ICounter *>(c)));
    QCOMPARE(static_cast<ICounter *>(p)->value(), 42);
    // The successful query added a reference, which is released just below.
    QCOMPARE(c->refCount(), 2L);
    static_cast<ICounter *>(p)->Release();

    QCOMPARE(c->QueryInterface(KV_TYPEOF(IKVUnknown), &p), 1);
    static_cast<IKVUnknown *>(p)->Release();

    // `p` is set to non-null first to show that a failed query writes null into it.
    p = reinterpret_cast<void *>(0x1);
    QCOMPARE(c->QueryInterface(KV_TYPEOF(IParam), &p), 0);
    QVERIFY(!p);
    // A null out-pointer makes the query fail without adding a reference.
    QCOMPARE(c->QueryInterface(sameName, nullptr), 0);
    QCOMPARE(c->refCount(), 1L);
    c->Release();
    QCOMPARE(deaths, 1);
}

void KVComponentTest::newIAppFillsTheOnlyIApp()
{
    QVERIFY(!theOnlyIApp);
    IApp *app = new_IApp(1);
    QVERIFY(app);
    QCOMPARE(static_cast<IApp *>(theOnlyIApp), app);
    QCOMPARE(app->appType(), 1);
    // `new_IApp` keeps the object's single reference in `theOnlyIApp`.
    QCOMPARE(refsOf(app), 1L); // the one reference belongs to theOnlyIApp
    QVERIFY(VeskDocManager());

    // main's teardown: clear the holder, then drop the reference it held.
    theOnlyIApp = nullptr;
    // `VeskDocManager` is reached through `theOnlyIApp`, so clearing the holder hides it.
    QVERIFY(!VeskDocManager());
    QCOMPARE(app->Release(), 0L);
}

void KVComponentTest::newIAppReplacesAndReleasesThePrevious()
{
    IApp *first = new_IApp(1);
    // The extra reference lets the object survive being replaced, so its final `Release` can be
    // watched.
    first->AddRef(); // keep it alive to watch its count
    IApp *second = new_IApp(2);
    QVERIFY(second != first);
    QCOMPARE(static_cast<IApp *>(theOnlyIApp), second);
    QCOMPARE(first->Release(), 0L); // new_IApp dropped the holder's reference
}

void KVComponentTest::newIAppThrowingLeavesTheOnlyIApp()
{
    // This switch makes `new_IApp` throw. After it throws, `theOnlyIApp` must be left as it was:
    // first null, then the earlier object with its single reference.
    qputenv("QD_TEST_NEW_IAPP_THROWS", "1");
    QVERIFY_EXCEPTION_THROWN(new_IApp(1), std::runtime_error);
    QVERIFY(!theOnlyIApp);

    qunsetenv("QD_TEST_NEW_IAPP_THROWS");
    IApp *app = new_IApp(1);
    qputenv("QD_TEST_NEW_IAPP_THROWS", "1");
    QVERIFY_EXCEPTION_THROWN(new_IApp(1), std::runtime_error);
    QCOMPARE(static_cast<IApp *>(theOnlyIApp), app);
    QCOMPARE(refsOf(app), 1L);
}

void KVComponentTest::readersLeaveTheCountAsItWas()
{
    IApp *app = new_IApp(1);
    {
        // Each query adds a reference that its `KVPtr` gives back at the end of the block, leaving
        // the count at 1.
        KVPtr<IProfile> profile = theOnlyIApp.query<IProfile>();
        KVPtr<IConfigParam> config = theOnlyIApp.query<IConfigParam>();
        KVPtr<IParam> params = theOnlyIApp.query<IParam>();
        KVPtr<IStdDirs> dirs = theOnlyIApp.query<IStdDirs>();
        KVPtr<IAppInterior> interior = theOnlyIApp.query<IAppInterior>();
        KVPtr<IRegisterIface> reg = theOnlyIApp.query<IRegisterIface>();
        QVERIFY(profile && config && params && dirs && interior && reg);
        // `IHeap` is not among the interfaces the application object answers.
        QVERIFY(!theOnlyIApp.query<IHeap>());
        KVPtr<IApp> self = theOnlyIApp.query<IApp>();
        QCOMPARE(self.get(), app);
    }
    QCOMPARE(refsOf(app), 1L);
}

void KVComponentTest::interfacesOutliveTheApplicationObject()
{
    // The return value is not needed; the holder keeps the object.
    new_IApp(1);
    KVPtr<IProfile> profile = theOnlyIApp.query<IProfile>();
    KVPtr<IAppInterior> interior = theOnlyIApp.query<IAppInterior>();
    releaseTheOnlyIApp();
    // Still usable: they keep what they need alive.
    KVPtr<IParam> section(profile->section("late", 1));
    QVERIFY(section);
    CKVVariant v;
    v = 5;
    QCOMPARE(section->setValue("x", &v), 1);
    QVERIFY(interior->folder()[0] != L'\0');
}

void KVComponentTest::applicationJournalKeepsMessages()
{
    // No application object exists yet (`init` released it), so the application journal has no
    // messages.
    QVERIFY(Supp_ApJournalMessages(5).empty());
    new_IApp(1);
    KVPtr<IRegisterIface> reg = theOnlyIApp.query<IRegisterIface>();
    QVERIFY(reg);
    void *p = nullptr;
    QCOMPARE(reg->getIface(KV_TYPEOF(IVeskApJournal), &p), 1);
    KVPtr<IVeskApJournal> journal(static_cast<IVeskApJournal *>(p));
    // The journal keeps 1000 messages. For example, after 1005 messages the first five are gone,
    // so the oldest left is "6" and the newest are "1004" and "1005".
    for (int i = 1; i <= 1005; ++i)
        journal->message(CXStringW(std::to_wstring(i)));
    QCOMPARE(journal->messageCount(), 1000); // the oldest are dropped
    const std::vector<CXStringW> last = Supp_ApJournalMessages(2);
    QCOMPARE(int(last.size()), 2);
    QCOMPARE(last[0].str(), std::wstring(L"1004"));
    QCOMPARE(last[1].str(), std::wstring(L"1005"));
    QCOMPARE(journal->lastMessages(-1).front().str(), std::wstring(L"6"));
}

void KVComponentTest::documentJournalOfTheActiveDocument()
{
    new_IApp(1);
    VeskApDocManager *docs = VeskDocManager();
    QVERIFY(docs);
    QVERIFY(!docs->activeDocument());
    VeskApDocument *a = docs->addDocument(L"a.dwg");
    // The document added last becomes the active one.
    VeskApDocument *b = docs->addDocument(L"b.dwg");
    QCOMPARE(docs->activeDocument(), b);

    KVPtr<IKVUnknown> object(docs->activeDocument()->componentObject());
    const std::string name = std::string("IVeskDoc") + "Journal";
    void *p = nullptr;
    QCOMPARE(object->QueryInterface(KVTypeRecord{name.c_str()}, &p), 1);
    KVPtr<IVeskDocJournal> journal(static_cast<IVeskDocJournal *>(p));
    journal->message(L"Please wait...");
    QCOMPARE(journal->lastMessages(1).at(0).str(), std::wstring(L"Please wait..."));
    // Messages sent to the document journal do not reach the application journal.
    QVERIFY(Supp_ApJournalMessages(-1).empty()); // the application journal got nothing

    // Closing the active document makes the other one active; closing an already closed document
    // answers false.
    QVERIFY(docs->closeDocument(b));
    QCOMPARE(docs->activeDocument(), a);
    QVERIFY(!docs->closeDocument(b));
    QVERIFY(docs->closeDocument(a));
    QVERIFY(!docs->activeDocument());
    // The component object taken earlier is still valid after its document closed.
    QCOMPARE(journal->messageCount(), 1);
}

void KVComponentTest::registryRefusesObjectsOfAnotherType()
{
    new_IApp(1);
    KVPtr<IRegisterIface> reg = theOnlyIApp.query<IRegisterIface>();
    int deaths = 0;
    auto *c = new Counter(&deaths);
    // The registry refuses an object for an interface it does not implement.
    QCOMPARE(reg->registerIface(KV_TYPEOF(IVeskApJournal), c), 0);
    QCOMPARE(reg->registerIface(KV_TYPEOF(ICounter), c), 1);
    // A registration holds its own reference to the object.
    QCOMPARE(c->refCount(), 2L);
    void *p = nullptr;
    QCOMPARE(reg->getIface(KV_TYPEOF(ICounter), &p), 1);
    QCOMPARE(static_cast<ICounter *>(p)->value(), 42);
    static_cast<ICounter *>(p)->Release();
    // Registering null removes the entry and gives back its reference, so the next `Release` is
    // the last one.
    QCOMPARE(reg->registerIface(KV_TYPEOF(ICounter), nullptr), 1);
    QCOMPARE(reg->getIface(KV_TYPEOF(ICounter), &p), 0);
    QCOMPARE(c->Release(), 0L);
    QCOMPARE(deaths, 1);
}

void KVComponentTest::operationFlags()
{
    veskSetOperationFlags(1);
    QCOMPARE(veskOperationFlags(), 1);
    qputenv("QD_TEST_OPFLAGS_THROWS", "1");
    // A throwing call leaves the earlier flags in place.
    QVERIFY_EXCEPTION_THROWN(veskSetOperationFlags(7), std::runtime_error);
    QCOMPARE(veskOperationFlags(), 1);
}

void KVComponentTest::translateWithoutTranslationKeepsTheText()
{
    // The character lies outside the Basic Multilingual Plane. With no translation present, both
    // the wide and the narrow overloads must return their text unchanged.
    const std::wstring text = QString::fromUcs4(U"Regenerating \U0001D11E...").toStdWString();
    QCOMPARE(Supp_Translate(CXStringW(text)).str(), text);
    QCOMPARE(Supp_Translate(CXString("Loading...")).str(), std::string("Loading..."));
}

QTEST_GUILESS_MAIN(KVComponentTest)
#include "tst_kvcomponent.moc"
