// The registry system variables of the platform's application services: one
// list gives every stored value, getter and setter.
#include <DbHostAppServices.h>

#include <QMap>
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
    // Maps a group code to the C++ type its variables must have: 280 is one byte but not bool, 290
    // is bool, 5001 is double, 5003 is two bytes, 5005 is OdString and 5010 is four bytes. Any
    // other code yields false, so an entry with an unlisted code fails listIsComplete. For
    // example, OdInt16 with 5003 gives sizeof 2, which is true, but the same type with 5010 is
    // false.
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

QVariant toVariant(bool value) { return value; }
QVariant toVariant(double value) { return value; }
QVariant toVariant(const OdString &value) { return QString::fromWCharArray(value.c_str()); }
// OdUInt32 goes through qlonglong so that values above the int range stay positive: 0xFFFFFFFB is
// 4294967291, not -5.
QVariant toVariant(OdUInt32 value) { return qlonglong(value); }
// Exact non-template overloads win, so only the remaining integer types (signed 8, 16 and 32 bit)
// reach this template and become int; an OdInt8 of -1 stays -1.
template <class T>
QVariant toVariant(T value) { return int(value); }

// Every variable's value as the services report it, by name.
QMap<QString, QVariant> currentValues(const OdDbHostAppServices &services)
{
    QMap<QString, QVariant> values;
// Expands once per OD_REG_SYSVARS entry; #name stringizes the identifier as written, so mixed-case
// keys such as R12SaveAccuracy keep their case.
#define READ(name, type, code, initial) values.insert(QStringLiteral(#name), toVariant(services.get##name()));
    OD_REG_SYSVARS(READ)
#undef READ
    return values;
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
// Each entry appends its name and ANDs its width check, so one mismatch anywhere leaves
// widthsMatch false.
#define COLLECT(name, type, code, initial) \
    names << QStringLiteral(#name); \
    widthsMatch = widthsMatch && widthMatchesCode<type>(code);
    OD_REG_SYSVARS(COLLECT)
#undef COLLECT
    QCOMPARE(names.size(), 109);
    // The set only matches the list's 109 if no name repeats.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 109);
    QCOMPARE(names.first(), QStringLiteral("PLOTTRANSPARENCYOVERRIDE"));
    QCOMPARE(names.last(), QStringLiteral("TRACEOSNAP"));
    QVERIFY(widthsMatch);
}

void RegSysVarsTest::defaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("OSMODE") << "OSMODE" << QVariant(37);
    QTest::newRow("SILHWIDTH negative") << "SILHWIDTH" << QVariant(-4);
    QTest::newRow("LWDISPSCALE") << "LWDISPSCALE" << QVariant(0.55);
    QTest::newRow("FONTALT") << "FONTALT" << QVariant(QStringLiteral("simplex.shx"));
    QTest::newRow("LOCALROOTPREFIX empty") << "LOCALROOTPREFIX" << QVariant(QString());
    QTest::newRow("LWDEFAULT") << "LWDEFAULT" << QVariant(25);
    QTest::newRow("VerticalApplicationsMode") << "VerticalApplicationsMode" << QVariant(qlonglong(0xFFFFFFFBu));
    QTest::newRow("TableIndicatorColor") << "TableIndicatorColor" << QVariant(qlonglong(0xC2ADADADu));
    QTest::newRow("ATTDIA false") << "ATTDIA" << QVariant(false);
    QTest::newRow("TRACEFADECTL") << "TRACEFADECTL" << QVariant(40);
    QTest::newRow("mixed case kept") << "R12SaveAccuracy" << QVariant(8);
}

void RegSysVarsTest::defaults()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    // A fresh services object per row means only defaults are read, never a value set by another
    // test.
    const QMap<QString, QVariant> values = currentValues(OdStaticRxObject<Services>());
    QVERIFY(values.contains(name));
    QCOMPARE(values.value(name), expected);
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
