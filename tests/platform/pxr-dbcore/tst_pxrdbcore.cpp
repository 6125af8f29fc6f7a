// The drawing SDK stand-in: strings, run-time classes, registries, linker, command stack.
#include <DbHostAppServices.h>
#include <EdCommand.h>
#include <OdVariant.h>
#include <RxDynamicLinker.h>
#include <RxSystemServices.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace {

OdString fmt(const OdChar *format, ...)
{
    va_list args;
    va_start(args, format);
    OdString s;
    s.formatV(format, args);
    va_end(args);
    return s;
}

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

class Base : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(Base)
public:
    static int alive;
    Base() { ++alive; }
    ~Base() override { --alive; }
};
int Base::alive = 0;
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

class PxrDbCoreTest : public QObject
{
    Q_OBJECT
private slots:
    void formatting_data();
    void formatting();
    void formatLongText();
    void utf8RoundTrip();
    void stringOperations();
    void resultTexts();
    void classesAndCasts();
    void referenceCounting();
    void protocolExtensions();
    void runtimeClasses();
    void variants();
    void keywords_data();
    void keywords();
    void commandStack();
    void linkerLoadsAndUnloads();
    void linkerKeepsLockedAndReferenced();
    void linkerFailures();
    void printHook();
};

void PxrDbCoreTest::formatting_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("expected");
    QTest::newRow("%ls") << QString::fromStdWString(fmt(L"[%ls]", L"text").str()) << "[text]";
    QTest::newRow("%ls non-BMP") << QString::fromStdWString(fmt(L"%ls!", L"\U0001D11E").str())
                                 << QString::fromUtf8("𝄞!");
    QTest::newRow("%d") << QString::fromStdWString(fmt(L"%d/%d", -7, 42).str()) << "-7/42";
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
    const std::wstring longText(100000, L'x');
    const OdString s = fmt(L"<%ls>", longText.c_str());
    QCOMPARE(s.getLength(), 100002);
}

void PxrDbCoreTest::utf8RoundTrip()
{
    const char *utf8 = "a\xc3\xa9\xd0\xb6\xf0\x9f\x98\x80";
    const OdString s(utf8);
    QCOMPARE(s.getLength(), 4);
    QCOMPARE(s.toUtf8(), std::string(utf8));
    QCOMPARE(OdString("\xff").getLength(), 1); // invalid byte becomes one replacement character
}

void PxrDbCoreTest::stringOperations()
{
    OdString s(L"  Hello World  ");
    s.trimLeft().trimRight();
    QVERIFY(s == L"Hello World");
    QCOMPARE(s.find(L'W'), 6);
    QCOMPARE(s.find(L"World"), 6);
    QVERIFY(s.mid(6) == L"World");
    QVERIFY(s.left(5) == L"Hello");
    QVERIFY(s.right(5) == L"World");
    QCOMPARE(s.iCompare(L"hello world"), 0);
    QVERIFY(s.compare(L"hello world") != 0);
    QCOMPARE(s.replace(L"o", L"0"), 2);
    QVERIFY(s == L"Hell0 W0rld");
    QCOMPARE(s.mid(50).getLength(), 0);
}

void PxrDbCoreTest::resultTexts()
{
    QVERIFY(odResultText(eOk) == L"No error");
    QVERIFY(odResultText(eNotInitializedYet) == L"Not initialized yet");
    QVERIFY(odResultText(912) == L"Unknown message (code: 912)");
    const OdError e(eExtendedError);
    QCOMPARE(e.code(), eExtendedError);
    QVERIFY(e.description() == L"Extended error");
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
    QVERIFY_EXCEPTION_THROWN(d->x(Extension::desc()), OdError_NotThatKindOfClass);
    QVERIFY(odrxClassDictionary()->has(OdString(L"TstDerived")));
}

void PxrDbCoreTest::referenceCounting()
{
    QCOMPARE(Base::alive, 0);
    {
        OdSmartPtr<Base> a = Base::createObject();
        QCOMPARE(a->numRefs(), 1L);
        OdSmartPtr<Base> b = a;
        QCOMPARE(a->numRefs(), 2L);
        b = a; // self-assignment through another pointer keeps the count
        QCOMPARE(a->numRefs(), 2L);
        b.release();
        QCOMPARE(Base::alive, 1);
    }
    QCOMPARE(Base::alive, 0);
    OdStaticRxObject<Base> fixed;
    fixed.release();
    QCOMPARE(Base::alive, 1);
}

void PxrDbCoreTest::protocolExtensions()
{
    OdSmartPtr<Extension> ext = Extension::createObject();
    OdSmartPtr<Derived> d = Derived::createObject();
    QVERIFY(d->queryX(Extension::desc()) == nullptr);
    Base::desc()->addX(Extension::desc(), ext.get());
    // An extension of the parent class answers for the child class too.
    OdRxObjectPtr found(d->queryX(Extension::desc()), kOdRxObjAttach);
    QCOMPARE(found.get(), static_cast<OdRxObject *>(ext.get()));
    QCOMPARE(Base::desc()->delX(Extension::desc()).get(), static_cast<OdRxObject *>(ext.get()));
    QVERIFY(d->queryX(Extension::desc()) == nullptr);
}

void PxrDbCoreTest::runtimeClasses()
{
    OdRxClass *cls = odrxCreateClass(OdString(L"TstRuntime"), Base::desc());
    QVERIFY(cls->isDerivedFrom(OdRxObject::desc()));
    QVERIFY_EXCEPTION_THROWN(odrxCreateClass(OdString(L"TstRuntime"), nullptr), OdError);
    odrxDeleteClass(OdString(L"TstRuntime"));
    QVERIFY(!odrxClassDictionary()->has(OdString(L"TstRuntime")));
    QCOMPARE(odrxSysRegistry()->getAt(OdString(L"ClassDictionary")).get(),
             static_cast<OdRxObject *>(odrxClassDictionary()));
}

void PxrDbCoreTest::variants()
{
    OdVariant v(OdString(L"x"));
    QCOMPARE(v.varType(), OdVariant::kString);
    v.setInt32(5);
    QCOMPARE(v.varType(), OdVariant::kInt32);
    QVERIFY(v.getString().isEmpty());
    QVERIFY(OdVariant(2.5) == OdVariant(2.5));
    QVERIFY(OdVariant(OdInt32(1)) != OdVariant(true));
}

void PxrDbCoreTest::keywords_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("index"); // -1: raises OdError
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
    OdStaticRxObject<Answers> io;
    io.answers << answer;
    if (index < 0)
        QVERIFY_EXCEPTION_THROWN(io.getKeyword(OdString(L"?"), OdString(L"All Sysvars Options Other"), 2), OdError);
    else
        QCOMPARE(io.getKeyword(OdString(L"?"), OdString(L"All Sysvars Options Other"), 2), index);
}

void PxrDbCoreTest::commandStack()
{
    OdEdCommandStack *stack = odedRegCmds();
    OdSmartPtr<Hello> hello(new Hello);
    OdSmartPtr<Hello> other(new Hello);
    other->group = L"OTHER";
    stack->addCommand(hello);
    stack->addCommand(other);
    OdSmartPtr<Hello> same(new Hello);
    QVERIFY_EXCEPTION_THROWN(stack->addCommand(same), OdError);
    QCOMPARE(stack->lookupCmd(OdString(L"HELLO")).get(), static_cast<OdEdCommand *>(other.get()));
    QCOMPARE(stack->lookupCmd(OdString(L"hello"), OdString(L"tst")).get(), static_cast<OdEdCommand *>(hello.get()));
    stack->removeGroup(OdString(L"OTHER"));
    QCOMPARE(stack->lookupCmd(OdString(L"hello")).get(), static_cast<OdEdCommand *>(hello.get()));
    stack->removeCmd(OdString(L"TST"), OdString(L"hello"));
    QVERIFY(stack->lookupCmd(OdString(L"hello")).isNull());
    QCOMPARE(hello->numRefs(), 1L);
}

void PxrDbCoreTest::linkerLoadsAndUnloads()
{
    const OdString path(QStringLiteral(PROBE_MODULE_DIR "/tstProbe.dll").toStdWString());
    OdRxDynamicLinker *linker = odrxDynamicLinker();
    {
        OdRxModulePtr m = linker->loadModule(path, false);
        QVERIFY(!m.isNull());
        QCOMPARE(counted(L"init"), 1);
        QVERIFY(odrxClassDictionary()->has(OdString(L"TstProbeThing")));
        QVERIFY(m->moduleName() == path);
        // Known by path and by file name in any case; loading again gives the same module.
        QCOMPARE(linker->getModule(OdString(L"TSTPROBE.DLL")).get(), m.get());
        QCOMPARE(linker->loadModule(path).get(), m.get());
        QCOMPARE(counted(L"init"), 1);
    }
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
        OdRxModule *loadModule(const OdString &name, bool silent) override
        {
            const QString file = QDir(QStringLiteral(PROBE_MODULE_DIR)).filePath(QString::fromStdWString(name.str()));
            if (!QFile::exists(file))
                return nullptr;
            return loadModuleLib(OdString(file.toStdWString()), silent);
        }
    };
    OdStaticRxObject<Services> services;
    odInitialize(&services);
    OdRxDynamicLinker *linker = odrxDynamicLinker();
    QVERIFY(!linker->loadApp(OdString(L"tstProbe.dll")).isNull());
    QVERIFY(!linker->loadApp(OdString(L"tstProbe.dll")).isNull());
    QVERIFY(!linker->unloadUnreferenced()); // locked twice
    QVERIFY(!linker->unloadModule(OdString(L"tstProbe.dll")));
    {
        OdRxModulePtr held = linker->getModule(OdString(L"tstProbe.dll"));
        QVERIFY(!linker->unloadModule(OdString(L"tstProbe.dll"))); // unlocked, but still held
        QVERIFY(!linker->getModule(OdString(L"tstProbe.dll")).isNull());
    }
    QVERIFY(linker->unloadUnreferenced());
    QVERIFY(linker->getModule(OdString(L"tstProbe.dll")).isNull());
    // odUninitialize unloads what is left.
    QVERIFY(!linker->loadModule(OdString(L"tstProbe.dll")).isNull());
    const int stops = counted(L"uninit");
    odUninitialize();
    QCOMPARE(counted(L"uninit"), stops + 1);
    QVERIFY(linker->modules().isEmpty());
    QVERIFY(odrxSystemServices() == nullptr);
}

void PxrDbCoreTest::linkerFailures()
{
    OdRxDynamicLinker *linker = odrxDynamicLinker();
    QVERIFY(linker->loadModule(OdString(L"noSuchModule.dll"), true).isNull());
    QVERIFY_EXCEPTION_THROWN(linker->loadModule(OdString(L"noSuchModule.dll"), false), OdError);
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.dll"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a shared object");
    f.close();
    QVERIFY(linker->loadModule(OdString(junk.toStdWString()), true).isNull());
    QVERIFY_EXCEPTION_THROWN(linker->loadModule(OdString(junk.toStdWString()), false), OdError_FileException);
}

static QString g_printed;
static int printInto(const OdChar *format, va_list args)
{
    OdString s;
    s.formatV(format, args);
    g_printed = QString::fromStdWString(s.str());
    return 1;
}

void PxrDbCoreTest::printHook()
{
    QCOMPARE(odPrintConsoleString(L"nothing %d", 1), 0);
    QVERIFY(odExSetPrintConsoleInsideFunc(printInto) == nullptr);
    QCOMPARE(odPrintConsoleString(L"%ls=%d", L"x", 3), 1);
    QCOMPARE(g_printed, QStringLiteral("x=3"));
    QVERIFY(odExSetPrintConsoleInsideFunc(nullptr) == printInto);
    QCOMPARE(odPrintConsoleString(L"gone"), 0);
}

QTEST_APPLESS_MAIN(PxrDbCoreTest)
#include "tst_pxrdbcore.moc"
