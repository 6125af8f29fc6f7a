// The registry system variables of the services: the sections "PrefTree"
// gives them, load and save through the platform profile, and reset.
#include "OdqServices.h"
#include "SysVarsRegistry.h"

#include <IApp.h>
#include <IProfile.h>
#include <KVSupport.h>
#include <veskdocman.h>

#include <QtTest>

#include <cstring>

namespace {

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

KVPtr<IParam> section(const char *name)
{
    KVPtr<IProfile> profile = theOnlyIApp.query<IProfile>();
    return profile ? KVPtr<IParam>(profile->section(name, 1)) : KVPtr<IParam>();
}

void store(const char *sectionName, const char *name, const CKVVariant &value)
{
    section(sectionName)->setValue(name, &value);
}

// One name, handed out once.
class OneName final : public CKVUnknownImpl<IKVEnumNames>
{
public:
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
    IParam *child(const char *, int) override { return m_left > 0 ? new ChainNode(m_depth + 1, m_left - 1) : nullptr; }
    int childCount() override { return m_left > 0 ? 1 : 0; }
    int removeChild(const char *) override { return 0; }
    IKVEnumNames *children() override { return m_left > 0 ? new OneName : nullptr; }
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
    int setValue(const char *, const tagKVVARIANT *) override { return 0; }
    int valueCount() override { return 2; }
    int removeValue(const char *) override { return 0; }
    IKVEnumNames *values() override { return nullptr; }
    int flush() override { return 1; }

private:
    int m_depth;
    int m_left;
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
    void saveWithoutLoad();
    void reset();

private:
    QTemporaryDir m_dir;
};

void SysVarsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    const QString world = m_dir.filePath("sysvars.wld");
    QFile file(world);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kWorld);
    file.close();
    QCOMPARE(Supp_AddWld(world.toStdWString()), 1);
    new_IApp(1);
    QVERIFY(theOnlyIApp.get());
    odqServices().loadRegSysVars();
}

void SysVarsTest::cleanupTestCase()
{
    if (IApp *app = theOnlyIApp) {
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
    QTest::newRow("key without sysvar") << "APERTURE" << "sysvars";
    QTest::newRow("not in the tree") << "FILEDIA" << "sysvars";
    QTest::newRow("mixed case found without regard to case") << "R12SaveDeviation" << "Drawing";
}

void SysVarsTest::sectionsFromTree()
{
    QFETCH(QString, name);
    QFETCH(QString, section);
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
    collectSysVarSections(root.get(), sections, "sysvars", 64);
    QCOMPARE(int(sections.size()), 65);
    QVERIFY(sections.count("V64"));
    QVERIFY(!sections.count("V65"));
}

void SysVarsTest::roundTripThroughProfile()
{
    OdqServices &services = odqServices();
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
    QVERIFY(section("Drawing")->getValue("OSMODE", &read));
    QCOMPARE(read.asInt(), 4133);
    QVERIFY(section("sysvars")->getValue("FONTALT", &read));
    QCOMPARE(QString::fromUtf8(read.asString().c_str()), QString::fromUtf8(u8"шрифт.shx"));

    services.resetRegSysVars();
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
    one = 1.0;
    store("sysvars", "LWDISPSCALE", one);
    CKVVariant text;
    text = "not a number";
    store("Drawing", "OSMODE", text);
    CKVVariant big;
    big = 0x12345;
    store("sysvars", "GRIPSIZE", big);
    services.setOSMODE(100);
    services.loadRegSysVars();
    QCOMPARE(services.getATTREQ(), false);
    QCOMPARE(services.getLWDISPSCALE(), 1.0);
    QCOMPARE(services.getOSMODE(), OdInt16(37));
    QCOMPARE(services.getGRIPSIZE(), OdInt16(0x2345));
    services.resetRegSysVars();
}

void SysVarsTest::saveWithoutLoad()
{
    OdStaticRxObject<OdqServices> fresh;
    fresh.setPICKADD(1);
    fresh.saveRegSysVars();
    CKVVariant read;
    QVERIFY(section("sysvars")->getValue("PICKADD", &read));
    QCOMPARE(read.asInt(), 1);
}

void SysVarsTest::reset()
{
    OdqServices &services = odqServices();
    services.resetRegSysVars();
    QVERIFY(services.resetRegSysVars().isEmpty());
    services.setFONTALT(OdString(L"txt.shx"));
    services.setOSMODE(4133);
    const OdArray<OdString> changed = services.resetRegSysVars();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(QString::fromWCharArray(changed[0].c_str()), QStringLiteral("OSMODE"));
    QCOMPARE(QString::fromWCharArray(changed[1].c_str()), QStringLiteral("FONTALT"));
    QCOMPARE(services.getOSMODE(), OdInt16(37));
}

QTEST_GUILESS_MAIN(SysVarsTest)
#include "tst_sysvars.moc"
