// The registry system variables of the platform's application services: one
// list gives every stored value, getter and setter.
#include <DbHostAppServices.h>

#include <QSet>
#include <QtTest>

#include <type_traits>

namespace {

class Services : public OdDbHostAppServices
{
};

template <class T>
constexpr bool widthMatchesCode(int code)
{
    switch (code) {
    case 280: return sizeof(T) == 1 && !std::is_same<T, bool>::value;
    case 290: return std::is_same<T, bool>::value;
    case 5001: return std::is_same<T, double>::value;
    case 5003: return sizeof(T) == 2;
    case 5005: return std::is_same<T, OdString>::value;
    case 5010: return sizeof(T) == 4;
    default: return false;
    }
}

} // namespace

class RegSysVarsTest : public QObject
{
    Q_OBJECT
private slots:
    void listIsComplete();
    void defaults_data();
    void defaults();
    void settersReachGetters();
};

void RegSysVarsTest::listIsComplete()
{
    QStringList names;
    bool widthsMatch = true;
#define COLLECT(name, type, code, initial) \
    names << QStringLiteral(#name); \
    widthsMatch = widthsMatch && widthMatchesCode<type>(code);
    OD_REG_SYSVARS(COLLECT)
#undef COLLECT
    QCOMPARE(names.size(), 109);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 109);
    QCOMPARE(names.first(), QStringLiteral("PLOTTRANSPARENCYOVERRIDE"));
    QCOMPARE(names.last(), QStringLiteral("TRACEOSNAP"));
    QVERIFY(widthsMatch);
}

void RegSysVarsTest::defaults_data()
{
    QTest::addColumn<QVariant>("actual");
    QTest::addColumn<QVariant>("expected");
    OdStaticRxObject<Services> s;
    QTest::newRow("OSMODE") << QVariant(int(s.getOSMODE())) << QVariant(37);
    QTest::newRow("SILHWIDTH negative") << QVariant(int(s.getSILHWIDTH())) << QVariant(-4);
    QTest::newRow("LWDISPSCALE") << QVariant(s.getLWDISPSCALE()) << QVariant(0.55);
    QTest::newRow("FONTALT") << QVariant(QString::fromWCharArray(s.getFONTALT().c_str()))
                             << QVariant(QStringLiteral("simplex.shx"));
    QTest::newRow("LOCALROOTPREFIX empty") << QVariant(s.getLOCALROOTPREFIX().isEmpty()) << QVariant(true);
    QTest::newRow("LWDEFAULT") << QVariant(int(s.getLWDEFAULT())) << QVariant(25);
    QTest::newRow("VerticalApplicationsMode") << QVariant(uint(s.getVerticalApplicationsMode()))
                                              << QVariant(0xFFFFFFFBu);
    QTest::newRow("TableIndicatorColor") << QVariant(uint(s.getTableIndicatorColor())) << QVariant(0xC2ADADADu);
    QTest::newRow("ATTDIA false") << QVariant(s.getATTDIA()) << QVariant(false);
    QTest::newRow("TRACEFADECTL") << QVariant(int(s.getTRACEFADECTL())) << QVariant(40);
    QTest::newRow("mixed case kept") << QVariant(int(s.getR12SaveAccuracy())) << QVariant(8);
}

void RegSysVarsTest::defaults()
{
    QFETCH(QVariant, actual);
    QFETCH(QVariant, expected);
    QCOMPARE(actual, expected);
}

void RegSysVarsTest::settersReachGetters()
{
    OdStaticRxObject<Services> s;
    s.setOSMODE(4133);
    QCOMPARE(s.getOSMODE(), OdInt16(4133));
    s.setFONTALT(OdString(L"txt.shx"));
    QCOMPARE(QString::fromWCharArray(s.getFONTALT().c_str()), QStringLiteral("txt.shx"));
    s.setOLEHIDE(OdInt8(-1));
    QCOMPARE(int(s.getOLEHIDE()), -1);
    s.setHPGAPTOL(0.25);
    QCOMPARE(s.getHPGAPTOL(), 0.25);
}

QTEST_APPLESS_MAIN(RegSysVarsTest)
#include "tst_regsysvars.moc"
