// The drawing SDK stand-in: strings, run-time classes, registries, linker, command stack.
#include <DbHostAppServices.h>
#include <EdCommand.h>
#include <OdVariant.h>
#include <RxDynamicLinker.h>
#include <RxSystemServices.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <fcntl.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

namespace {

// Collects the variadic arguments into a va_list and passes them to OdString::formatV, so the
// tests drive the va_list path with ordinary arguments; va_end comes only after formatV has read
// the list.
OdString fmt(const OdChar *format, ...)
{
    va_list args;
    va_start(args, format);
    OdString s;
    s.formatV(format, args);
    va_end(args);
    return s;
}

// Goes through std::wstring, so on this Linux build, where wchar_t is 32-bit, a character beyond
// the BMP arrives as one wide unit.
OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

QString qs(const OdString &text)
{
    return QString::fromStdWString(text.str());
}

// PROBE_MODULE_DIR is a build-time string literal, joined to the file name by literal
// concatenation.
const OdString probePath()
{
    return od(QStringLiteral(PROBE_MODULE_DIR "/tstProbe.dll"));
}

// Counts keys in the shared "probe.counters" dictionary that begin with the prefix, returning 0 if
// the dictionary is absent; the match is at the start only, so for "uninit" left(4) gives "unin",
// which does not match "init".
int counted(const wchar_t *key)
{
    OdRxDictionaryPtr counters = OdRxDictionary::cast(odrxSysRegistry()->getAt(OdString(L"probe.counters")));
    if (counters.isNull())
        return 0;
    int n = 0;
    for (const OdString &k : counters->keys())
        if (k.left(int(wcslen(key))) == OdString(key))
            ++n;
    return n;
}

// Tracks live instances in alive so the tests can see construction and destruction; it adds no
// reference count of its own, so objects are built through OdRxObjectImpl or OdStaticRxObject.
class Base : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(Base)
public:
    static int alive;
    Base() { ++alive; }
    ~Base() override { --alive; }
};
// Starts at zero; referenceCounting and freshObjectsNeedTheirFirstReference both require it to be
// back at zero when they begin.
int Base::alive = 0;
// Registers Base in the class dictionary under "TstBase", with OdRxObject as its parent class.
OD_RX_DEFINE_MEMBERS(Base, OdRxObject, L"TstBase")

class Derived : public Base
{
    OD_RX_DECLARE_MEMBERS(Derived)
};
OD_RX_DEFINE_MEMBERS(Derived, Base, L"TstDerived")

class Extension : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(Extension)
};
OD_RX_DEFINE_MEMBERS(Extension, OdRxObject, L"TstExtension")

class Answers : public OdEdUserIO
{
public:
    QStringList answers;
    QStringList printed;
    OdString getString(const OdString &, int, const OdString &) override
    {
        if (answers.isEmpty())
            throw OdEdCancel();
        return OdString(answers.takeFirst().toStdWString());
    }
    void putString(const OdString &text) override { printed << QString::fromStdWString(text.str()); }
};

// Runs `body` in a child process; answers whether the child was ended by SIGABRT.
template <class Body>
bool abortsInChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The child's assertion message is expected; keep it out of the test log.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
}

// The things the probe module registers in its "probe.register" mode that are still there.
QStringList probeLeftovers()
{
    QStringList left;
    if (odrxClassDictionary()->has(OdString(L"TstProbeThing")))
        left << "class";
    if (!odedRegCmds()->lookupCmd(OdString(L"probecmd")).isNull())
        left << "command";
    if (odrxServiceDictionary()->has(OdString(L"TstProbeService")))
        left << "service";
    if (odrxServiceDictionary()->has(OdString(L"TstProbeLater")))
        left << "later service";
    if (odrxSysRegistry()->has(OdString(L"probe.data")))
        left << "registry entry";
    if (!OdEdCommandContext::desc()->getX(OdEdUserIO::desc()).isNull())
        left << "protocol extension";
    return left;
}

// Whether the probe module's file is mapped into the process.
bool probeMapped()
{
    // A module file named in the process memory map is still mapped, even after the linker has let
    // it go.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("tstProbe.dll");
}

// Creates an object of the class of that name the way a caller knowing only the name does.
OdRxObjectPtr createByName(const OdString &name)
{
    OdRxObjectPtr found = odrxClassDictionary()->getAt(name);
    if (found.isNull() || !found->isKindOf(OdRxClass::desc()))
        return OdRxObjectPtr();
    return static_cast<OdRxClass *>(found.get())->create();
}

// A command whose group and name can be changed, so two instances can share a global name in
// different groups; runs counts calls to execute.
class Hello : public OdEdCommand
{
public:
    OdString group = L"TST";
    OdString name = L"hello";
    int runs = 0;
    const OdString groupName() const override { return group; }
    const OdString globalName() const override { return name; }
    void execute(OdEdCommandContext *) override { ++runs; }
};

} // namespace

// Each slot is one Qt Test case, and a slot ending in _data supplies the rows for the slot of the
// same name; the cases share the global registries and the process locale.
class PxrDbCoreTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void formatting_data();
    void formatting();
    void formatLongText();
    void formatBounds_data();
    void formatBounds();
    void utf8RoundTrip();
    void narrowTextIsExplicit();
    void stringOperations();
    void caseWithoutLocale_data();
    void caseWithoutLocale();
    void ordinalOrder_data();
    void ordinalOrder();
    void resultTexts();
    void classesAndCasts();
    void referenceCounting();
    void freshObjectsNeedTheirFirstReference();
    void protocolExtensions();
    void runtimeClasses();
    void variants();
    void keywords_data();
    void keywords();
    void commandStack();
    void linkerLoadsAndUnloads();
    void linkerKeepsLockedAndReferenced();
    void linkerFailures();
    void linkerTakesBackRegistrations_data();
    void linkerTakesBackRegistrations();
    void workingFolderIsNotSearched();
    void failingPlatformStart();
    void printHook();
};

void PxrDbCoreTest::initTestCase()
{
    // Test mode sends QStandardPaths lookups to test locations instead of the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    // The probe module counts into this dictionary; made here, it outlives the module.
    odrxSysRegistry()->putAt(OdString(L"probe.counters"), OdRxDictionary::createObject().get());
}

void PxrDbCoreTest::formatting_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("expected");
    QTest::newRow("%ls") << QString::fromStdWString(fmt(L"[%ls]", L"text").str()) << "[text]";
    QTest::newRow("%ls non-BMP") << QString::fromStdWString(fmt(L"%ls!", L"\U0001D11E").str())
                                 << QString::fromUtf8("𝄞!");
    QTest::newRow("%d") << QString::fromStdWString(fmt(L"%d/%d", -7, 42).str()) << "-7/42";
    // Width 2 is only a minimum, so "3.14" keeps all four characters; precision 2 turns 0.5 into
    // "0.50".
    QTest::newRow("%2.2lf") << QString::fromStdWString(fmt(L"%2.2lf", 3.14159).str()) << "3.14";
    QTest::newRow("%2.2lf small") << QString::fromStdWString(fmt(L"%2.2lf", 0.5).str()) << "0.50";
    QTest::newRow("percent") << QString::fromStdWString(fmt(L"100%%").str()) << "100%";
}

void PxrDbCoreTest::formatting()
{
    QFETCH(QString, result);
    QFETCH(QString, expected);
    QCOMPARE(result, expected);
}

void PxrDbCoreTest::formatLongText()
{
    // 100000 characters plus '<' and '>' gives the length of 100002 checked below.
    const std::wstring longText(100000, L'x');
    const OdString s = fmt(L"<%ls>", longText.c_str());
    QCOMPARE(s.getLength(), 100002);
}

void PxrDbCoreTest::formatBounds_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("width"); // the argument of '*'
    QTest::addColumn<int>("length"); // -1: the string is left empty
    // Sixteen MiB expressed in OdChar units; the "longest text" row pads "x" to exactly this width
    // through '*', and one more leaves the string empty.
    const int most = (16 << 20) / int(sizeof(OdChar));
    // A format that ends in a bare % is refused, and the string ends up empty, not holding "old".
    QTest::newRow("dangling %") << "%*ls %" << 1 << -1;
    QTest::newRow("text not in the encoding") << "%*ls %s" << 1 << -1;
    QTest::newRow("longest text") << "%*ls" << most << most;
    QTest::newRow("beyond 16 MiB") << "%*ls" << most + 1 << -1;
}

void PxrDbCoreTest::formatBounds()
{
    QFETCH(QString, format);
    QFETCH(int, width);
    QFETCH(int, length);
    const std::wstring wideFormat = format.toStdWString();
    // Narrow text under %s is read in the C locale, which knows no UTF-8.
    std::setlocale(LC_ALL, "C");
    OdString s(L"old");
    // Every row gets the same arguments; rows whose format has no %s leave the narrow argument
    // unread, and the length check shows that a refused format still clears "old".
    s.format(wideFormat.c_str(), width, L"x", "\xd0\x96");
    QCOMPARE(s.getLength(), length < 0 ? 0 : length);
}

void PxrDbCoreTest::utf8RoundTrip()
{
    const char *utf8 = "a\xc3\xa9\xd0\xb6\xf0\x9f\x98\x80";
    // OdString reads narrow text as UTF-8 here; the checks expect four characters and the same
    // bytes back from toUtf8.
    const OdString s(utf8);
    QCOMPARE(s.getLength(), 4);
    QCOMPARE(s.toUtf8(), std::string(utf8));
    QCOMPARE(OdString("\xff").getLength(), 1); // invalid byte becomes one replacement character
}

void PxrDbCoreTest::narrowTextIsExplicit()
{
    // Narrow text is read as UTF-8 only where a caller says so, and never becomes a bool.
    QVERIFY(!(std::is_convertible<const char *, OdString>::value));
    // Being not constructible at all means even explicit construction from a narrow pointer is
    // refused, so a string literal cannot pick some other overload.
    QVERIFY(!(std::is_constructible<OdVariant, const char *>::value));
    QCOMPARE(OdVariant(L"text").varType(), OdVariant::kString);
    QVERIFY(OdVariant(L"text").getString() == L"text");
}

void PxrDbCoreTest::stringOperations()
{
    OdString s(L"  Hello World  ");
    // trimLeft returns the string itself, which lets trimRight chain on the same object.
    s.trimLeft().trimRight();
    QVERIFY(s == L"Hello World");
    // After trimming, "Hello " takes six characters, so 'W' is at index 6.
    QCOMPARE(s.find(L'W'), 6);
    QCOMPARE(s.find(L"World"), 6);
    QVERIFY(s.mid(6) == L"World");
    QVERIFY(s.left(5) == L"Hello");
    QVERIFY(s.right(5) == L"World");
    QCOMPARE(s.iCompare(L"hello world"), 0);
    QVERIFY(s.compare(L"hello world") != 0);
    // replace returns the number of replacements: both 'o' characters become '0'.
    QCOMPARE(s.replace(L"o", L"0"), 2);
    QVERIFY(s == L"Hell0 W0rld");
    // A start past the end gives an empty string rather than an error.
    QCOMPARE(s.mid(50).getLength(), 0);
}

void PxrDbCoreTest::caseWithoutLocale_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::newRow("ascii") << "Hello, World 1" << "hello, world 1" << "HELLO, WORLD 1";
    QTest::newRow("cyrillic") << QString::fromUtf8("Жук ёж") << QString::fromUtf8("жук ёж")
                              << QString::fromUtf8("ЖУК ЁЖ");
    QTest::newRow("latin-1") << QString::fromUtf8("Ärger öl") << QString::fromUtf8("ärger öl")
                             << QString::fromUtf8("ÄRGER ÖL");
    QTest::newRow("greek") << QString::fromUtf8("Σοφία") << QString::fromUtf8("σοφία") << QString::fromUtf8("ΣΟΦΊΑ");
    QTest::newRow("sharp s stays") << QString::fromUtf8("ß") << QString::fromUtf8("ß") << QString::fromUtf8("ß");
    QTest::newRow("dotted capital I") << QString::fromUtf8("İ") << "i" << QString::fromUtf8("İ");
    QTest::newRow("deseret") << QString::fromUtf8("𐐀") << QString::fromUtf8("𐐨")
                             << QString::fromUtf8("𐐀");
    QTest::newRow("no case") << QString::fromUtf8("日本 €") << QString::fromUtf8("日本 €") << QString::fromUtf8("日本 €");
}

void PxrDbCoreTest::caseWithoutLocale()
{
    QFETCH(QString, text);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    // The case of a text must not depend on the user's locale.
    std::setlocale(LC_ALL, "C");
    OdString l(od(text)), u(od(text));
    QCOMPARE(qs(l.makeLower()), lower);
    QCOMPARE(qs(u.makeUpper()), upper);
    // iCompare must agree with the case mapping above: the text and its upper-case form both equal
    // the lower-case form when case is ignored.
    QCOMPARE(od(text).iCompare(od(lower).c_str()), 0);
    QCOMPARE(od(upper).iCompare(od(lower).c_str()), 0);
}

void PxrDbCoreTest::ordinalOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    // compareOrdinal is expected to return exactly -1, 0 or 1, since the slot also checks that
    // swapping the arguments negates the result.
    QTest::newRow("equal") << "abc" << "abc" << 0;
    QTest::newRow("both empty") << "" << "" << 0;
    QTest::newRow("smaller unit") << "abc" << "abd" << -1;
    QTest::newRow("larger unit") << "b" << "abc" << 1;
    QTest::newRow("proper prefix") << "ab" << "abc" << -1;
    QTest::newRow("longer text") << "abc" << "ab" << 1;
    QTest::newRow("empty before text") << "" << "a" << -1;
    QTest::newRow("case counts") << "A" << "a" << -1;
    QTest::newRow("cyrillic after latin") << QString::fromUtf8("ж") << "z" << 1;
    // These rows put characters beyond the BMP after U+D7FF but before U+E000 and U+FFFD, which is
    // the order of UTF-16 code units (surrogates lie in D800–DFFF), not the order of code points.
    QTest::newRow("beyond BMP after U+D7FF") << QString::fromUtf8("😀") << QString::fromUtf8("퟿") << 1;
    QTest::newRow("beyond BMP before U+E000") << QString::fromUtf8("𐀀") << QString::fromUtf8("") << -1;
    QTest::newRow("beyond BMP before U+FFFD") << QString::fromUtf8("x􏿿") << QString::fromUtf8("x�") << -1;
    QTest::newRow("two beyond BMP") << QString::fromUtf8("😀") << QString::fromUtf8("😁") << -1;
}

void PxrDbCoreTest::ordinalOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(compareOrdinal(od(a), od(b)), order);
    // Swapping the arguments must give the opposite sign, and 0 must stay 0.
    QCOMPARE(compareOrdinal(od(b), od(a)), -order);
}

void PxrDbCoreTest::resultTexts()
{
    QVERIFY(odResultText(eOk) == L"No error");
    QVERIFY(odResultText(eNotInitializedYet) == L"Not initialized yet");
    // A code that has no text of its own gets a generic message that carries the number.
    QVERIFY(odResultText(912) == L"Unknown message (code: 912)");
    const OdError e(eExtendedError);
    QCOMPARE(e.code(), eExtendedError);
    QVERIFY(e.description() == L"Extended error");
    // what() gives the same text as description(), as narrow text.
    QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Extended error"));
}

void PxrDbCoreTest::classesAndCasts()
{
    OdSmartPtr<Derived> d = Derived::createObject();
    QVERIFY(!d.isNull());
    QVERIFY(d->isKindOf(Base::desc()));
    QVERIFY(d->isKindOf(OdRxObject::desc()));
    QVERIFY(!d->isKindOf(Extension::desc()));
    QVERIFY(d->isA()->name() == L"TstDerived");
    QVERIFY(!Base::cast(d.get()).isNull());
    QVERIFY(Extension::cast(d.get()).isNull());
    // Where cast returns null for a class the object is not, x() throws OdError_NotThatKindOfClass
    // instead.
    QVERIFY_EXCEPTION_THROWN(d->x(Extension::desc()), OdError_NotThatKindOfClass);
    QVERIFY(odrxClassDictionary()->has(OdString(L"TstDerived")));
}

void PxrDbCoreTest::referenceCounting()
{
    QCOMPARE(Base::alive, 0);
    {
        OdSmartPtr<Base> a = Base::createObject();
        // createObject returns the object with one reference, and that reference is held by a.
        QCOMPARE(a->numRefs(), 1L);
        OdSmartPtr<Base> b = a;
        QCOMPARE(a->numRefs(), 2L);
        b = a; // self-assignment through another pointer keeps the count
        QCOMPARE(a->numRefs(), 2L);
        // Releasing b drops the count back to 1, so the object stays alive until a goes out of
        // scope.
        b.release();
        QCOMPARE(Base::alive, 1);
    }
    QCOMPARE(Base::alive, 0);
    // Releasing a static object does not delete it; it lives until the end of the scope, which
    // brings alive back to zero before the next test.
    OdStaticRxObject<Base> fixed;
    fixed.release();
    QCOMPARE(Base::alive, 1);
}

void PxrDbCoreTest::freshObjectsNeedTheirFirstReference()
{
    // A platform class alone has no count: objects are made counted or static.
    QVERIFY(std::is_abstract<Base>::value);
    QCOMPARE(Base::alive, 0);
    {
        // OdRxObjectImpl supplies the count, and createObject starts it at 1, held by the returned
        // pointer.
        OdSmartPtr<Base> made = OdRxObjectImpl<Base>::createObject();
        QCOMPARE(made->numRefs(), 1L);
        // Creating through the class descriptor also gives a counted object; Derived derives from
        // Base, so this second object brings alive to 2.
        OdRxObjectPtr byClass = Derived::desc()->create();
        QCOMPARE(byClass->numRefs(), 1L);
        QCOMPARE(Base::alive, 2);
    }
    QCOMPARE(Base::alive, 0);
#ifdef NDEBUG
    // QSKIP ends the test here in release builds.
    QSKIP("The attach check is made in debug builds only.");
#else
    // Attaching an object nobody holds would free it with the first release.
    QVERIFY(abortsInChild([] { OdSmartPtr<Base> attached(new OdRxObjectImpl<Base>, kOdRxObjAttach); }));
    QVERIFY(abortsInChild([] {
        OdSmartPtr<Base> p;
        // The attach member function goes through the same check as the attaching constructor.
        p.attach(new OdRxObjectImpl<Base>);
    }));
    // A reference taken before is adopted.
    QVERIFY(!abortsInChild([] {
        OdSmartPtr<Base> held = OdRxObjectImpl<Base>::createObject();
        // detach hands over the reference that held had, so attaching adopts it and the count
        // stays at 1.
        OdSmartPtr<Base> adopted(held.detach(), kOdRxObjAttach);
    }));
#endif
}

void PxrDbCoreTest::protocolExtensions()
{
    OdSmartPtr<Extension> ext = Extension::createObject();
    OdSmartPtr<Derived> d = Derived::createObject();
    QVERIFY(d->queryX(Extension::desc()) == nullptr);
    // The extension is registered on Base, not on Derived, and the lookup below reaches it through
    // the parent class.
    Base::desc()->addX(Extension::desc(), ext.get());
    // An extension of the parent class answers for the child class too.
    OdRxObjectPtr found(d->queryX(Extension::desc()), kOdRxObjAttach);
    QCOMPARE(found.get(), static_cast<OdRxObject *>(ext.get()));
    // delX returns the extension it removed, so the test can check that it is the one added above.
    QCOMPARE(Base::desc()->delX(Extension::desc()).get(), static_cast<OdRxObject *>(ext.get()));
    QVERIFY(d->queryX(Extension::desc()) == nullptr);
}

void PxrDbCoreTest::runtimeClasses()
{
    // The new class has Base as parent, so isDerivedFrom holds up the chain through to OdRxObject.
    OdRxClass *cls = odrxCreateClass(OdString(L"TstRuntime"), Base::desc());
    QVERIFY(cls->isDerivedFrom(OdRxObject::desc()));
    // A name already in use is refused even when the parent class given is null.
    QVERIFY_EXCEPTION_THROWN(odrxCreateClass(OdString(L"TstRuntime"), nullptr), OdError);
    odrxDeleteClass(OdString(L"TstRuntime"));
    QVERIFY(!odrxClassDictionary()->has(OdString(L"TstRuntime")));
    // The sys registry also holds the class dictionary itself, under "ClassDictionary".
    QCOMPARE(odrxSysRegistry()->getAt(OdString(L"ClassDictionary")).get(),
             static_cast<OdRxObject *>(odrxClassDictionary()));
}

void PxrDbCoreTest::variants()
{
    OdVariant v(OdString(L"x"));
    QCOMPARE(v.varType(), OdVariant::kString);
    // setInt32 changes the type and drops the string value, so getString afterwards returns empty.
    v.setInt32(5);
    QCOMPARE(v.varType(), OdVariant::kInt32);
    QVERIFY(v.getString().isEmpty());
    QVERIFY(OdVariant(2.5) == OdVariant(2.5));
    // The same numeric value held as different types compares unequal.
    QVERIFY(OdVariant(OdInt32(1)) != OdVariant(true));
}

void PxrDbCoreTest::keywords_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("index"); // -1: raises OdError
    // The keyword list is "All Sysvars Options Other" with default index 2; "o" is ambiguous
    // between Options and Other, "sy" matches only Sysvars (index 1), and an empty answer picks
    // the default.
    QTest::newRow("exact") << "Sysvars" << 1;
    QTest::newRow("any case") << "all" << 0;
    QTest::newRow("unique start") << "sy" << 1;
    QTest::newRow("ambiguous start") << "o" << -1;
    QTest::newRow("empty gives default") << "" << 2;
    QTest::newRow("unknown") << "zzz" << -1;
}

void PxrDbCoreTest::keywords()
{
    QFETCH(QString, answer);
    QFETCH(int, index);
    // Being static, io is never freed through a reference count, which lets it live on the stack.
    OdStaticRxObject<Answers> io;
    io.answers << answer;
    if (index < 0)
        QVERIFY_EXCEPTION_THROWN(io.getKeyword(OdString(L"?"), OdString(L"All Sysvars Options Other"), 2), OdError);
    else
        QCOMPARE(io.getKeyword(OdString(L"?"), OdString(L"All Sysvars Options Other"), 2), index);
}

void PxrDbCoreTest::commandStack()
{
    // The command stack is global and shared by all tests, so this test removes each command it
    // adds.
    OdEdCommandStack *stack = odedRegCmds();
    OdSmartPtr<Hello> hello = OdRxObjectImpl<Hello>::createObject();
    OdSmartPtr<Hello> other = OdRxObjectImpl<Hello>::createObject();
    other->group = L"OTHER";
    stack->addCommand(hello);
    stack->addCommand(other);
    OdSmartPtr<Hello> same = OdRxObjectImpl<Hello>::createObject();
    // same has the same group and name as hello, and the stack refuses the duplicate.
    QVERIFY_EXCEPTION_THROWN(stack->addCommand(same), OdError);
    // Without a group the name is matched ignoring case, and with "hello" in two groups the lookup
    // returns other, the one added last.
    QCOMPARE(stack->lookupCmd(OdString(L"HELLO")).get(), static_cast<OdEdCommand *>(other.get()));
    // Naming the group, also ignoring case, picks hello even though other was added later.
    QCOMPARE(stack->lookupCmd(OdString(L"hello"), OdString(L"tst")).get(), static_cast<OdEdCommand *>(hello.get()));
    stack->removeGroup(OdString(L"OTHER"));
    QCOMPARE(stack->lookupCmd(OdString(L"hello")).get(), static_cast<OdEdCommand *>(hello.get()));
    stack->removeCmd(OdString(L"TST"), OdString(L"hello"));
    QVERIFY(stack->lookupCmd(OdString(L"hello")).isNull());
    // After removal only the test's own pointer holds hello, so the stack has given back all its
    // references.
    QCOMPARE(hello->numRefs(), 1L);
}

void PxrDbCoreTest::linkerLoadsAndUnloads()
{
    const OdString path = probePath();
    OdRxDynamicLinker *linker = odrxDynamicLinker();
    {
        // With the second argument false, a failure raises an OdError; linkerFailures shows that
        // true gives null instead.
        OdRxModulePtr m = linker->loadModule(path, false);
        QVERIFY(!m.isNull());
        QCOMPARE(counted(L"init"), 1);
        QVERIFY(odrxClassDictionary()->has(OdString(L"TstProbeThing")));
        QVERIFY(m->moduleName() == path);
        // Known by path and by file name in any case; loading again gives the same module.
        QCOMPARE(linker->getModule(OdString(L"TSTPROBE.DLL")).get(), m.get());
        QCOMPARE(linker->loadModule(path).get(), m.get());
        // Loading again does not start the module a second time.
        QCOMPARE(counted(L"init"), 1);
    }
    // The module can also be unloaded by its bare file name.
    QVERIFY(linker->unloadModule(OdString(L"tstProbe.dll")));
    QCOMPARE(counted(L"uninit"), 1);
    QVERIFY(linker->getModule(OdString(L"tstProbe.dll")).isNull());
    // The module's classes go with its code.
    QVERIFY(!odrxClassDictionary()->has(OdString(L"TstProbeThing")));
}

void PxrDbCoreTest::linkerKeepsLockedAndReferenced()
{
    // Found by name through the system services' search folders.
    class Services : public OdRxSystemServices
    {
    public:
        // Looks only in PROBE_MODULE_DIR and returns nullptr when the file is not there;
        // loadModuleLib does the actual loading.
        OdRxModule *loadModule(const OdString &name, bool silent) override
        {
            const QString file = QDir(QStringLiteral(PROBE_MODULE_DIR)).filePath(QString::fromStdWString(name.str()));
            if (!QFile::exists(file))
                return nullptr;
            return loadModuleLib(OdString(file.toStdWString()), silent);
        }
    };
    OdStaticRxObject<Services> services;
    // Installing these services lets loadApp and loadModule below resolve a bare file name.
    odInitialize(&services);
    OdRxDynamicLinker *linker = odrxDynamicLinker();
    // Each loadApp locks the module once, so two calls leave it locked twice.
    QVERIFY(!linker->loadApp(OdString(L"tstProbe.dll")).isNull());
    QVERIFY(!linker->loadApp(OdString(L"tstProbe.dll")).isNull());
    QVERIFY(!linker->unloadUnreferenced()); // locked twice
    // unloadModule also refuses while the locks hold.
    QVERIFY(!linker->unloadModule(OdString(L"tstProbe.dll")));
    {
        OdRxModulePtr held = linker->getModule(OdString(L"tstProbe.dll"));
        QVERIFY(!linker->unloadModule(OdString(L"tstProbe.dll"))); // unlocked, but still held
        QVERIFY(!linker->getModule(OdString(L"tstProbe.dll")).isNull());
    }
    // Once held has gone out of scope nothing refers to the module, so it is unloaded and true is
    // returned.
    QVERIFY(linker->unloadUnreferenced());
    QVERIFY(linker->getModule(OdString(L"tstProbe.dll")).isNull());
    // odUninitialize unloads what is left.
    QVERIFY(!linker->loadModule(OdString(L"tstProbe.dll")).isNull());
    // A snapshot is taken because the counters keep growing across tests.
    const int stops = counted(L"uninit");
    odUninitialize();
    QCOMPARE(counted(L"uninit"), stops + 1);
    QVERIFY(linker->modules().isEmpty());
    // odUninitialize also clears the installed services pointer.
    QVERIFY(odrxSystemServices() == nullptr);
}

void PxrDbCoreTest::linkerFailures()
{
    OdRxDynamicLinker *linker = odrxDynamicLinker();
    // With silent true a missing file yields null; with false, an OdError is raised.
    QVERIFY(linker->loadModule(OdString(L"noSuchModule.dll"), true).isNull());
    QVERIFY_EXCEPTION_THROWN(linker->loadModule(OdString(L"noSuchModule.dll"), false), OdError);
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.dll"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Any file that is not a shared object will do; the linker must refuse it, with
    // OdError_FileException when not silent.
    f.write("not a shared object");
    f.close();
    QVERIFY(linker->loadModule(OdString(junk.toStdWString()), true).isNull());
    QVERIFY_EXCEPTION_THROWN(linker->loadModule(OdString(junk.toStdWString()), false), OdError_FileException);
}

void PxrDbCoreTest::linkerTakesBackRegistrations_data()
{
    // Both rows share the cleanup and reload checks that follow the branch in the test slot.
    QTest::addColumn<bool>("startFails");
    QTest::newRow("unload") << false;
    QTest::newRow("failed start") << true;
}

void PxrDbCoreTest::linkerTakesBackRegistrations()
{
    QFETCH(bool, startFails);
    OdRxDictionary *registry = odrxSysRegistry();
    // The key "probe.register" switches on the probe's registering mode that probeLeftovers
    // checks; "probe.throw" makes its start fail, as the failed-start row expects.
    registry->putAt(OdString(L"probe.register"), OdRxDictionary::createObject().get());
    if (startFails)
        registry->putAt(OdString(L"probe.throw"), OdRxDictionary::createObject().get());
    OdRxDynamicLinker *linker = odrxDynamicLinker();
    if (startFails) {
        try {
            linker->loadModule(probePath(), false);
            // Reached only if loading did not throw.
            QFAIL("The probe started.");
        } catch (const OdError &e) {
            // The module's own error, read after its file is closed.
            QCOMPARE(e.code(), eNotApplicable);
            QCOMPARE(qs(e.description()), QStringLiteral("The probe does not start."));
        }
        // A failed start leaves no module behind, and a silent retry also fails because
        // "probe.throw" is still set.
        QVERIFY(linker->getModule(probePath()).isNull());
        QVERIFY(linker->loadModule(probePath(), true).isNull());
    } else {
        QVERIFY(!linker->loadModule(probePath(), false).isNull());
        // A registration the module's code makes after its start belongs to it too.
        OdEdCommandPtr command = odedRegCmds()->lookupCmd(OdString(L"probecmd"));
        QVERIFY(!command.isNull());
        // Running probecmd triggers the later registration, which shows up below as "later
        // service".
        command->execute(nullptr);
        // The test's reference to the command is dropped before unloading, so nothing outside the
        // module still holds it.
        command.release();
        QCOMPARE(probeLeftovers(), (QStringList{"class", "command", "service", "later service", "registry entry",
                                                 "protocol extension"}));
        QVERIFY(!createByName(OdString(L"TstProbeThing")).isNull());
        // Unloading by full path must take back all six registrations listed above.
        QVERIFY(linker->unloadModule(probePath()));
        // What the module leaves while it stops is kept (it runs none of its code).
        QVERIFY(registry->has(OdString(L"probe.stopped")));
    }
    // The flags are removed before the leftovers check and the reload, so the module next starts
    // without registering or failing.
    registry->remove(OdString(L"probe.register"));
    registry->remove(OdString(L"probe.throw"));
    registry->remove(OdString(L"probe.stopped"));
    QCOMPARE(probeLeftovers(), QStringList());
    QVERIFY(createByName(OdString(L"TstProbeThing")).isNull());
    // Whether unloaded or never started, the module's file must no longer be mapped.
    QVERIFY(!probeMapped());
    // The module loads again cleanly.
    QVERIFY(!linker->loadModule(probePath(), false).isNull());
    QVERIFY(!createByName(OdString(L"TstProbeThing")).isNull());
    QVERIFY(linker->unloadModule(probePath()));
}

void PxrDbCoreTest::workingFolderIsNotSearched()
{
    QTemporaryDir dir;
    // A copy under a new name, in a temporary folder that then becomes the working folder, must
    // not be found by a bare name.
    QVERIFY(QFile::copy(QStringLiteral(PROBE_MODULE_DIR "/tstProbe.dll"), dir.filePath("tstDecoy.dll")));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    OdStaticRxObject<OdRxSystemServices> services;
    const int starts = counted(L"init");
    // The default system services are used here, not the test's own, so this checks their search
    // rules.
    OdRxModule *silent = services.loadModule(OdString(L"tstDecoy.dll"), true);
    bool raised = false;
    try {
        services.loadModule(OdString(L"tstDecoy.dll"), false);
    } catch (const OdError_FileNotFound &) {
        raised = true;
    }
    // The working folder is restored before any check, because a failing QVERIFY returns from the
    // function right away.
    QDir::setCurrent(before);
    QVERIFY(silent == nullptr);
    QVERIFY(raised);
    // An unchanged "init" count shows the copy's code never ran.
    QCOMPARE(counted(L"init"), starts);
    QVERIFY(odrxDynamicLinker()->getModule(OdString(L"tstDecoy.dll")).isNull());
}

void PxrDbCoreTest::failingPlatformStart()
{
    OdStaticRxObject<OdRxSystemServices> services;
    // The variable is set only around odInitialize and unset before the checks, for the same
    // early-return reason as above.
    qputenv("QD_TEST_SERVICES_INIT_THROWS", "1");
    bool raised = false;
    try {
        odInitialize(&services);
    } catch (const OdError &e) {
        raised = e.code() == eNotInitializedYet;
    }
    qunsetenv("QD_TEST_SERVICES_INIT_THROWS");
    QVERIFY(raised);
    // A failed start leaves no services installed, which is why the second odInitialize below can
    // succeed.
    QVERIFY(odrxSystemServices() == nullptr);
    odInitialize(&services);
    QCOMPARE(odrxSystemServices(), static_cast<OdRxSystemServices *>(&services));
    // Uninitializing here means later tests start with no services installed.
    odUninitialize();
}

// Holds the last text formatted by printInto, for the checks in printHook.
static QString g_printed;
// Formats the message with the caller's va_list and returns 1, which odPrintConsoleString passes
// back to its caller.
static int printInto(const OdChar *format, va_list args)
{
    OdString s;
    s.formatV(format, args);
    g_printed = QString::fromStdWString(s.str());
    return 1;
}

void PxrDbCoreTest::printHook()
{
    // With no hook installed the call prints nothing and returns 0.
    QCOMPARE(odPrintConsoleString(L"nothing %d", 1), 0);
    // The setter returns the previous hook, which is null at this point.
    QVERIFY(odExSetPrintConsoleInsideFunc(printInto) == nullptr);
    QCOMPARE(odPrintConsoleString(L"%ls=%d", L"x", 3), 1);
    QCOMPARE(g_printed, QStringLiteral("x=3"));
    // Clearing the hook returns printInto, and after that prints return 0 again.
    QVERIFY(odExSetPrintConsoleInsideFunc(nullptr) == printInto);
    QCOMPARE(odPrintConsoleString(L"gone"), 0);
}

// Runs the tests without creating an application object, since they need nothing beyond QtCore.
QTEST_APPLESS_MAIN(PxrDbCoreTest)
#include "tst_pxrdbcore.moc"
