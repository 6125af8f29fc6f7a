// The registry system variables of the services: the sections "PrefTree"
// gives them, load and save through the platform profile, and reset.
#include "OdqServices.h"
#include "SysVarsRegistry.h"
#include "FileSizeLimit.h"

#include <IApp.h>
#include <IProfile.h>
#include <KVSupport.h>
#include <veskdocman.h>

#include <QtTest>

#include <cstring>
#include <functional>
#include <limits>

namespace {

// Configuration tree the tests register as a world file. The PrefTree root names the default
// section "sysvars", and each child with a "Section" value names the section for variable entries
// below it. An entry counts only when it has both a text "Key" and a "sysvar" value, so "nosysvar"
// (APERTURE) and "numberkey" (integer Key 5) add nothing. The "Section" inside osmode reaches only
// the nested PICKBOX entry. OSMODE is named again under "Later", yet the sectionsFromTree rows
// still expect "Drawing" for it.
const char kWorld[] = R"(<world version="1"><config>
  <param name="PrefTree">
    <value name="Section">sysvars</value>
    <param name="Drawing">
      <value name="Section">Drawing</value>
      <param name="osmode">
        <value name="Key">osmode</value>
        <value name="sysvar" type="int">1</value>
        <value name="Section">Ignored</value>
        <param name="below"><value name="Key">PICKBOX</value><value name="sysvar" type="int">1</value></param>
      </param>
      <param name="nosysvar"><value name="Key">APERTURE</value></param>
      <param name="numberkey"><value name="Key" type="int">5</value><value name="sysvar" type="int">1</value></param>
      <param name="mixed"><value name="Key">R12SaveDeviation</value><value name="sysvar" type="int">1</value></param>
    </param>
    <param name="Later">
      <value name="Section">Later</value>
      <param name="again"><value name="Key">OSMODE</value><value name="sysvar" type="int">1</value></param>
    </param>
  </param>
</config></world>)";

// Opens a section of the profile the application gives. When theOnlyIApp yields no IProfile the
// pointer comes back empty, so this serves only after initTestCase has created the application.
KVPtr<IParam> section(const char *name)
{
    KVPtr<IProfile> profile = theOnlyIApp.query<IProfile>();
    return profile ? KVPtr<IParam>(profile->section(name, 1)) : KVPtr<IParam>();
}

// Plants a raw variant in the profile without going through the services' own save, so that a
// following load has to read it.
void store(const char *sectionName, const char *name, const CKVVariant &value)
{
    section(sectionName)->setValue(name, &value);
}

// One name, handed out once.
class OneName final : public CKVUnknownImpl<IKVEnumNames>
{
public:
    // Gives the single name "next" on the first call and none afterwards until Reset, and ignores
    // the requested count. A ChainNode's child list therefore holds exactly one entry; the return
    // value and *fetched both say how many names were written.
    int Next(unsigned long, CXString *names, unsigned long *fetched) override
    {
        const int n = m_done ? 0 : 1;
        if (n)
            names[0] = CXString("next");
        m_done = true;
        if (fetched)
            *fetched = unsigned(n);
        return n;
    }
    void Reset() override { m_done = false; }

private:
    bool m_done = false;
};

// A chain of nodes `left` deep; each names the variable "V<depth>".
class ChainNode final : public CKVUnknownImpl<IParam>
{
public:
    ChainNode(int depth, int left) : m_depth(depth), m_left(left) {}
    int name(CXString *) override { return 1; }
    // Builds a fresh node one level deeper on every call instead of keeping the chain, so a
    // 100,000-deep tree costs memory only for the levels being walked. The name argument is
    // ignored, and the last node (left 0) has no child.
    IParam *child(const char *, int) override { return m_left > 0 ? new ChainNode(m_depth + 1, m_left - 1) : nullptr; }
    int childCount() override { return m_left > 0 ? 1 : 0; }
    int removeChild(const char *) override { return 0; }
    IKVEnumNames *children() override { return m_left > 0 ? new OneName : nullptr; }
    // Answers only "Key", with the text "V" followed by the depth (depth 3 gives "V3"), and
    // "sysvar", with 1. Every node therefore looks like a variable entry, and a walk records one
    // section per level. Any other name returns 0. The out-value is cleared before the copy so
    // whatever it held is released.
    int getValue(const char *name, tagKVVARIANT *value) override
    {
        CKVVariant v;
        if (std::strcmp(name, "Key") == 0)
            v = QByteArray("V" + QByteArray::number(m_depth)).constData();
        else if (std::strcmp(name, "sysvar") == 0)
            v = 1;
        else
            return 0;
        KVVariantClear(value);
        KVVariantCopy(value, &v);
        return 1;
    }
    // Writes are refused and the values are not enumerable; valueCount reports the two names that
    // getValue answers.
    int setValue(const char *, const tagKVVARIANT *) override { return 0; }
    int valueCount() override { return 2; }
    int removeValue(const char *) override { return 0; }
    IKVEnumNames *values() override { return nullptr; }
    int flush() override { return 1; }

private:
    int m_depth;
    int m_left;
};

// Services that count the setter calls of two variables.
class CountingServices : public OdqServices
{
public:
    // Counters read by loadSetsOnlyChangedValues. Each override counts the call and then hands the
    // value to the base setter, so the stored value still changes.
    int osmodeSets = 0;
    int fontaltSets = 0;
    void setOSMODE(OdInt16 value) override
    {
        ++osmodeSets;
        OdqServices::setOSMODE(value);
    }
    void setFONTALT(OdString value) override
    {
        ++fontaltSets;
        OdqServices::setFONTALT(value);
    }
};

} // namespace

class SysVarsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sectionsFromTree_data();
    void sectionsFromTree();
    void deepTreeIsCut();
    void roundTripThroughProfile();
    void storedValuesReadByType();
    void outOfRangeTakesDefault_data();
    void outOfRangeTakesDefault();
    void saveWithoutLoad();
    void shutdownWritesTheVariables();
    void shutdownOnFullDiskKeepsTheProfile();
    void loadSetsOnlyChangedValues();
    void earlierSectionIsRead();
    void reset();

private:
    // Holds the world file for the whole run; the directory and its file go away when the test
    // object is destroyed.
    QTemporaryDir m_dir;
};

void SysVarsTest::initTestCase()
{
    // Test mode moves QStandardPaths to test locations, so the profile written by the saves below
    // stays apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    const QString world = m_dir.filePath("sysvars.wld");
    QFile file(world);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kWorld);
    file.close();
    // The tree file is written and registered before new_IApp creates the application, and the
    // first loadRegSysVars runs only once both exist.
    QCOMPARE(Supp_AddWld(world.toStdWString()), 1);
    new_IApp(1);
    QVERIFY(theOnlyIApp.get());
    odqServices().loadRegSysVars();
}

void SysVarsTest::cleanupTestCase()
{
    if (IApp *app = theOnlyIApp) {
        // The global is cleared before Release so that theOnlyIApp never points at an application
        // that has been released.
        theOnlyIApp = nullptr;
        app->Release();
    }
}

void SysVarsTest::sectionsFromTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("section");
    // A "Section" on the variable's own node applies only below it.
    QTest::newRow("inherited from the parent") << "OSMODE" << "Drawing";
    QTest::newRow("own node's section below it") << "PICKBOX" << "Ignored";
    // APERTURE's entry lacks the sysvar flag and FILEDIA has no entry, so both fall back to the
    // root's "sysvars".
    QTest::newRow("key without sysvar") << "APERTURE" << "sysvars";
    QTest::newRow("not in the tree") << "FILEDIA" << "sysvars";
    QTest::newRow("mixed case found without regard to case") << "R12SaveDeviation" << "Drawing";
}

void SysVarsTest::sectionsFromTree()
{
    QFETCH(QString, name);
    QFETCH(QString, section);
    // The registry is built from the section map the services hold, so the rows check what the
    // services made of kWorld.
    KVPtr<SysVarsRegistry> registry(SysVarsRegistry::create(odqServices().sysVarSections()));
    QCOMPARE(QString::fromStdString(registry->sectionFor(name.toUtf8().constData())), section);
    // A key that is not text adds nothing.
    QVERIFY(!odqServices().sysVarSections().count("5"));
}

void SysVarsTest::deepTreeIsCut()
{
    // A chain of 100,000 nodes: the walk stops at its depth limit instead of
    // running out of stack, and keeps what it found above the limit.
    KVPtr<IParam> root(new ChainNode(0, 100000));
    SysVarSectionMap sections;
    // Walks with "sysvars" as the inherited section and 64 as the depth limit.
    collectSysVarSections(root.get(), sections, "sysvars", 64);
    // Depths 0 through 64 are each recorded, which makes 65 entries; V65 lies one level past the
    // limit.
    QCOMPARE(int(sections.size()), 65);
    QVERIFY(sections.count("V64"));
    QVERIFY(!sections.count("V65"));
}

void SysVarsTest::roundTripThroughProfile()
{
    OdqServices &services = odqServices();
    // The values sit at awkward points: a negative 16-bit value, -1 in a signed 8-bit variable, an
    // unsigned value above 2^31, and a non-ASCII font name that has to survive the profile's text
    // encoding.
    services.setOSMODE(4133);
    services.setSILHWIDTH(-7);
    services.setLWDISPSCALE(0.25);
    services.setATTDIA(true);
    services.setOLEHIDE(OdInt8(-1));
    services.setLWDEFAULT(OdDb::kLnWt050);
    services.setVerticalApplicationsMode(0xFFFFFFF0u);
    services.setFONTALT(OdString(u8"шрифт.shx"));
    services.setR12SaveDeviation(0.125);
    services.saveRegSysVars();

    CKVVariant read;
    // OSMODE is written to "Drawing" as the tree says, while FONTALT, which has no entry in the
    // tree, goes to "sysvars".
    QVERIFY(section("Drawing")->getValue("OSMODE", &read));
    QCOMPARE(read.asInt(), 4133);
    QVERIFY(section("sysvars")->getValue("FONTALT", &read));
    QCOMPARE(QString::fromUtf8(read.asString().c_str()), QString::fromUtf8(u8"шрифт.shx"));

    services.resetRegSysVars();
    // After the reset OSMODE holds its default 37, so the following load must bring 4133 back from
    // the profile.
    QCOMPARE(services.getOSMODE(), OdInt16(37));
    services.loadRegSysVars();
    QCOMPARE(services.getOSMODE(), OdInt16(4133));
    QCOMPARE(services.getSILHWIDTH(), OdInt16(-7));
    QCOMPARE(services.getLWDISPSCALE(), 0.25);
    QCOMPARE(services.getATTDIA(), true);
    QCOMPARE(int(services.getOLEHIDE()), -1);
    QCOMPARE(int(services.getLWDEFAULT()), 50);
    QCOMPARE(services.getVerticalApplicationsMode(), 0xFFFFFFF0u);
    QCOMPARE(QString::fromWCharArray(services.getFONTALT().c_str()), QString::fromUtf8(u8"шрифт.shx"));
    QCOMPARE(services.getR12SaveDeviation(), 0.125);
    // Restores the defaults in memory for later tests; the profile keeps the saved values until a
    // later save.
    services.resetRegSysVars();
}

// Values are read by the rule of their type code; a value no rule can read
// falls back to the default and the other variables still load.
void SysVarsTest::storedValuesReadByType()
{
    OdqServices &services = odqServices();
    services.resetRegSysVars();
    CKVVariant two;
    two = 2;
    store("sysvars", "ATTREQ", two);
    CKVVariant one;
    // LWDISPSCALE is stored as a double, so it is read by the double rule rather than the integer
    // one.
    one = 1.0;
    store("sysvars", "LWDISPSCALE", one);
    CKVVariant text;
    text = "not a number";
    store("Drawing", "OSMODE", text);
    CKVVariant negative;
    negative = -3;
    store("sysvars", "SILHWIDTH", negative);
    // OSMODE is set to 100 first, so the 37 expected after the load shows that the text value gave
    // the default rather than leaving the old value in place.
    services.setOSMODE(100);
    services.loadRegSysVars();
    QCOMPARE(services.getATTREQ(), false);
    QCOMPARE(services.getLWDISPSCALE(), 1.0);
    QCOMPARE(services.getOSMODE(), OdInt16(37));
    QCOMPARE(services.getSILHWIDTH(), OdInt16(-3));
    services.resetRegSysVars();
}

// A stored value the variable cannot hold (wider than its width, signed or unsigned) or a
// double that is not finite is no setting: the variable takes its default, as for a value of
// the wrong kind, instead of a narrowed or meaningless number. Values at the ends of the
// width load as they are.
void SysVarsTest::outOfRangeTakesDefault_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sectionName");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("PICKBOX, largest long") << "PICKBOX" << "Ignored" << int(KVT_LONG)
                                           << QVariant(std::numeric_limits<qlonglong>::max()) << 3.0;
    // 4294967295 lies far above the 16-bit range, so APERTURE takes its default 10.
    QTest::newRow("APERTURE, largest u4") << "APERTURE" << "sysvars" << int(KVT_UI4) << QVariant(4294967295u) << 10.0;
    // 0x12345 is 74565; narrowed to 16 bits it would become 0x2345 (9029), so the row expects
    // GRIPSIZE's default 5 instead.
    QTest::newRow("GRIPSIZE, 17 bits") << "GRIPSIZE" << "sysvars" << int(KVT_I4) << QVariant(0x12345) << 5.0;
    QTest::newRow("SILHWIDTH, below 16 bits") << "SILHWIDTH" << "sysvars" << int(KVT_I4) << QVariant(-32769) << -4.0;
    QTest::newRow("OLEQUALITY, 9 bits") << "OLEQUALITY" << "sysvars" << int(KVT_I4) << QVariant(256) << 3.0;
    // 2^32 is one more than the largest 32-bit unsigned value, so the default 100000 is expected,
    // while 4294967295 in the last row loads as it is.
    QTest::newRow("MAXHATCHDENSITY, 33 bits") << "MAXHATCHDENSITY" << "sysvars" << int(KVT_LONG)
                                              << QVariant(qlonglong(1) << 32) << 100000.0;
    QTest::newRow("LWDISPSCALE, not a number") << "LWDISPSCALE" << "sysvars" << int(KVT_R8) << QVariant(nan) << 0.55;
    QTest::newRow("DGNIMPORTMAX, infinite") << "DGNIMPORTMAX" << "sysvars" << int(KVT_R8) << QVariant(inf) << 0.0;
    QTest::newRow("HPGAPTOL, minus infinite") << "HPGAPTOL" << "sysvars" << int(KVT_R8) << QVariant(-inf) << 0.0;
    // Values that fit the width unsigned but not the variable's signed type.
    QTest::newRow("PICKBOX, above signed 16 bits") << "PICKBOX" << "sysvars" << int(KVT_I4) << QVariant(40000) << 3.0;
    // 65535 fits 16 bits unsigned but exceeds 32767, the largest signed 16-bit value, so APERTURE
    // again takes 10.
    QTest::newRow("APERTURE, largest unsigned 16-bit") << "APERTURE" << "sysvars" << int(KVT_I4) << QVariant(65535)
                                                       << 10.0;
    QTest::newRow("OLEHIDE, above signed 8 bits") << "OLEHIDE" << "sysvars" << int(KVT_I4) << QVariant(200) << 0.0;
    QTest::newRow("LWDEFAULT, largest unsigned 32-bit") << "LWDEFAULT" << "sysvars" << int(KVT_LONG)
                                                        << QVariant(qlonglong(4294967295u)) << 25.0;
    // -128 and -32768 are the lowest signed 8-bit and 16-bit values and must load unchanged.
    QTest::newRow("OLEHIDE, lowest 8-bit") << "OLEHIDE" << "sysvars" << int(KVT_I4) << QVariant(-128) << -128.0;
    QTest::newRow("SILHWIDTH, lowest 16-bit") << "SILHWIDTH" << "sysvars" << int(KVT_I4) << QVariant(-32768) << -32768.0;
    QTest::newRow("MAXHATCHDENSITY, largest u4") << "MAXHATCHDENSITY" << "sysvars" << int(KVT_UI4)
                                                 << QVariant(4294967295u) << 4294967295.0;
}

void SysVarsTest::outOfRangeTakesDefault()
{
    QFETCH(QString, name);
    QFETCH(QString, sectionName);
    QFETCH(int, kind);
    QFETCH(QVariant, stored);
    QFETCH(double, expected);
    OdqServices &services = odqServices();
    services.resetRegSysVars();
    // Each variable holds another value than its default (7) before the load.
    struct Access
    {
        // Setter and getter for one variable. The getter widens its result to double, so one
        // expected column covers integer, enum and floating-point variables.
        std::function<void(OdqServices &)> setSeven;
        std::function<double(OdqServices &)> get;
    };
// decltype of the getter casts 7 to each variable's own type, the LWDEFAULT enum included, so one
// macro serves all eleven variables.
#define ACCESS(var) \
    { \
        #var, Access{[](OdqServices &s) { s.set##var(decltype(s.get##var())(7)); }, \
                     [](OdqServices &s) { return double(s.get##var()); }} \
    }
    const QMap<QString, Access> variables{ACCESS(PICKBOX),         ACCESS(APERTURE),    ACCESS(GRIPSIZE),
                                          ACCESS(SILHWIDTH),       ACCESS(OLEQUALITY),  ACCESS(MAXHATCHDENSITY),
                                          ACCESS(LWDISPSCALE),     ACCESS(DGNIMPORTMAX), ACCESS(HPGAPTOL),
                                          ACCESS(OLEHIDE),         ACCESS(LWDEFAULT)};
#undef ACCESS
    // A row that names a variable missing from the map fails here instead of reaching a
    // default-constructed Access.
    QVERIFY(variables.contains(name));
    const Access access = variables.value(name);
    access.setSeven(services);
    CKVVariant value;
    // The variant gets the row's type code: long and double by assignment, UI4 by setting the type
    // and the field directly, and anything else as a plain int.
    switch (kind) {
    case KVT_LONG: value = long(stored.toLongLong()); break;
    case KVT_R8: value = stored.toDouble(); break;
    case KVT_UI4: value.vt = KVT_UI4; value.uintVal = stored.toUInt(); break;
    default: value = stored.toInt(); break;
    }
    store(sectionName.toUtf8().constData(), name.toUtf8().constData(), value);
    services.loadRegSysVars();
    QCOMPARE(access.get(services), expected);
    // The planted value is removed so that neither the next row nor a later test loads it.
    section(sectionName.toUtf8().constData())->removeValue(name.toUtf8().constData());
    services.resetRegSysVars();
}

void SysVarsTest::saveWithoutLoad()
{
    // A services object that has never loaded lives on the stack here, and its save must still
    // write.
    OdStaticRxObject<OdqServices> fresh;
    fresh.setPICKADD(1);
    fresh.saveRegSysVars();
    CKVVariant read;
    QVERIFY(section("sysvars")->getValue("PICKADD", &read));
    QCOMPARE(read.asInt(), 1);
}

// The shut-down of the services writes each variable's current value to the profile.
void SysVarsTest::shutdownWritesTheVariables()
{
    OdqServices &services = odqServices();
    // init comes before the setters so that uninit performs the shut-down write checked below.
    services.init();
    services.setOSMODE(1234);
    services.setFONTALT(OdString(L"shutdown.shx"));
    services.uninit();
    CKVVariant read;
    QVERIFY(section("Drawing")->getValue("OSMODE", &read));
    QCOMPARE(read.asInt(), 1234);
    QVERIFY(section("sysvars")->getValue("FONTALT", &read));
    QCOMPARE(QByteArray(read.asString().c_str()), QByteArray("shutdown.shx"));
    // Defaults are written back so later tests do not find 1234 or the font name in the profile.
    services.resetRegSysVars();
    services.saveRegSysVars();
}

// On a full disk the shut-down keeps the profile there was and says so.
void SysVarsTest::shutdownOnFullDiskKeepsTheProfile()
{
    OdqServices &services = odqServices();
    services.setOSMODE(1111);
    services.saveRegSysVars();
    const QString path = QString::fromStdWString(Supp_ProfilePath().str());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The profile file stores the value as text together with its type code, so a byte-for-byte
    // comparison after the failed write shows whether anything changed.
    QVERIFY(before.contains("OSMODE=i4:1111"));

    services.init();
    services.setOSMODE(2222);
    // Both expected warnings are registered before uninit, because QTest counts a listed message
    // that never arrives as a failure.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write the profile"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The system variables could not be saved to the profile; "
                                                          "the previous profile is kept\\.$"));
    {
        // The 64-byte limit lasts for this block only: the failed write happens inside it, and the
        // file is read back after the limit is lifted.
        FileSizeLimit limited(64);
        QVERIFY(limited.isSet());
        services.uninit();
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are the same as before: 1111 survives and 2222 never reached the file.
    QCOMPARE(file.readAll(), before);
    file.close();
    services.resetRegSysVars();
    services.saveRegSysVars();
}

// A load calls a setter only for a value that differs from the one the platform holds.
void SysVarsTest::loadSetsOnlyChangedValues()
{
    odqServices().resetRegSysVars();
    odqServices().saveRegSysVars(); // every variable at its default in the profile
    OdStaticRxObject<CountingServices> fresh;
    // The profile holds only defaults and a fresh object starts from the platform's defaults, so
    // no setter is called.
    fresh.loadRegSysVars();
    QCOMPARE(fresh.osmodeSets, 0);
    QCOMPARE(fresh.fontaltSets, 0);

    CKVVariant osmode;
    osmode = 4133;
    store("Drawing", "OSMODE", osmode);
    // One changed value in the profile gives exactly one OSMODE setter call and none for FONTALT.
    fresh.loadRegSysVars();
    QCOMPARE(fresh.osmodeSets, 1);
    QCOMPARE(fresh.fontaltSets, 0);
    QCOMPARE(fresh.getOSMODE(), OdInt16(4133));
    fresh.loadRegSysVars(); // now the same value again
    QCOMPARE(fresh.osmodeSets, 1);
    odqServices().saveRegSysVars();
}

// A variable that the configuration tree puts in a section of its own is still read from
// "sysvars", where it was kept before the tree named its section.
void SysVarsTest::earlierSectionIsRead()
{
    OdqServices &services = odqServices();
    services.resetRegSysVars();
    // Only the "sysvars" copy remains, as in a profile written before the tree named a section for
    // OSMODE.
    section("Drawing")->removeValue("OSMODE");
    CKVVariant earlier;
    earlier = 511;
    store("sysvars", "OSMODE", earlier);
    services.loadRegSysVars();
    QCOMPARE(services.getOSMODE(), OdInt16(511));
    // Saving puts it where the tree says; that value then wins.
    services.setOSMODE(300);
    // The save writes 300 under "Drawing" while "sysvars" still holds 511; setting 37 before the
    // load shows that the "Drawing" value is the one read.
    services.saveRegSysVars();
    services.setOSMODE(37);
    services.loadRegSysVars();
    QCOMPARE(services.getOSMODE(), OdInt16(300));
    // Removes the leftover copy and writes the defaults back, so later tests start from a known
    // profile.
    section("sysvars")->removeValue("OSMODE");
    services.resetRegSysVars();
    services.saveRegSysVars();
}

void SysVarsTest::reset()
{
    OdqServices &services = odqServices();
    services.resetRegSysVars();
    // Right after a reset nothing differs from its default, so the list of changed names is empty.
    QVERIFY(services.resetRegSysVars().isEmpty());
    services.setFONTALT(OdString(L"txt.shx"));
    services.setOSMODE(4133);
    // The names come back with OSMODE before FONTALT although FONTALT was set first, so the order
    // does not follow the setter calls.
    const OdArray<OdString> changed = services.resetRegSysVars();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(QString::fromWCharArray(changed[0].c_str()), QStringLiteral("OSMODE"));
    QCOMPARE(QString::fromWCharArray(changed[1].c_str()), QStringLiteral("FONTALT"));
    QCOMPARE(services.getOSMODE(), OdInt16(37));
}

QTEST_GUILESS_MAIN(SysVarsTest)
#include "tst_sysvars.moc"
