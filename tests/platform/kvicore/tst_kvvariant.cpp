// Kinds of the platform variant: what each assignment stores and how it reads back.

#include "KVVariant.h"

#include <QtTest>

#include <climits>

class KVVariantTest : public QObject
{
    Q_OBJECT
private slots:
    void readsByKind_data();
    void readsByKind();
    void textConversions_data();
    void textConversions();
    void copyAndClear();
    void requestWideIsEmptyWideText();
};

// Makes a variant of the given raw kind holding 7 (or the real 7.5, or the text "7").
static CKVVariant makeKind(unsigned short kind)
{
    // vt is written before the member is set; for the two text kinds the assignment below sets the
    // kind itself, as textConversions checks.
    CKVVariant v;
    v.vt = kind;
    switch (kind) {
    case KVT_I1: v.cVal = -7; break;
    case KVT_UI1: v.bVal = 250; break;
    case KVT_I2: v.iVal = -30000; break;
    case KVT_UI2: v.uiVal = 65000; break;
    case KVT_I4: v.intVal = INT_MIN; break;
    case KVT_UI4: v.uintVal = 0xC2ADADADu; break;
    // The literal needs more than 32 bits; its low 32 bits are 5, which is what row 7 expects
    // asInt to return.
    case KVT_LONG: v.lVal = 0x1'0000'0005L; break;
    case KVT_R4: v.fltVal = 7.5f; break;
    case KVT_R8: v.dblVal = 7.5; break;
    case KVT_STR: v = "7"; break;
    case KVT_WSTR: v = L"7"; break;
    default: break;
    }
    return v;
}

void KVVariantTest::readsByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("isInt");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<bool>("isText");
    // Kinds are raw numbers compared with kind() in readsByKind, so each must equal the KVT_
    // constant that makeKind switches on; 0 falls to the default case and stays empty.
    QTest::newRow("1 signed 8-bit") << 1 << true << -7 << false;
    QTest::newRow("2 unsigned 8-bit") << 2 << true << 250 << false;
    QTest::newRow("3 signed 16-bit") << 3 << true << -30000 << false;
    QTest::newRow("4 unsigned 16-bit") << 4 << true << 65000 << false;
    QTest::newRow("5 int") << 5 << true << INT_MIN << false;
    // The value has its top bit set, so the row expects the same 32 bits read back as a negative
    // int, not a failure or a clamp.
    QTest::newRow("6 unsigned int wraps") << 6 << true << int(0xC2ADADADu) << false;
    QTest::newRow("7 long cut to 32 bits") << 7 << true << 5 << false;
    // Real kinds are not integers: asInt must report failure and give 0, not 7 taken from 7.5.
    QTest::newRow("8 float") << 8 << false << 0 << false;
    QTest::newRow("9 double") << 9 << false << 0 << false;
    QTest::newRow("10 narrow text") << 10 << false << 0 << true;
    QTest::newRow("19 wide text") << 19 << false << 0 << true;
    QTest::newRow("0 empty") << 0 << false << 0 << false;
}

void KVVariantTest::readsByKind()
{
    QFETCH(int, kind);
    QFETCH(bool, isInt);
    QFETCH(int, asInt);
    QFETCH(bool, isText);
    const CKVVariant v = makeKind(static_cast<unsigned short>(kind));
    QCOMPARE(int(v.kind()), kind);
    // ok starts opposite to the expected answer so each comparison proves the call wrote it; the
    // two text reads below do the same.
    bool ok = !isInt;
    QCOMPARE(v.asInt(&ok), asInt);
    QCOMPARE(ok, isInt);
    QCOMPARE(v.isInteger(), isInt);
    ok = !isText;
    const CXString narrow = v.asString(&ok);
    QCOMPARE(ok, isText);
    // Kinds that are not text must give empty text, not a formatted number.
    QCOMPARE(QString::fromUtf8(narrow.c_str()), isText ? QStringLiteral("7") : QString());
    ok = !isText;
    const CXStringW wide = v.asStringW(&ok);
    QCOMPARE(ok, isText);
    QCOMPARE(QString::fromStdWString(wide.str()), isText ? QStringLiteral("7") : QString());
}

void KVVariantTest::textConversions_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("latin") << QStringLiteral("simplex.shx");
    QTest::newRow("cyrillic") << QStringLiteral("Чертёж");
    // Characters outside the BMP take four UTF-8 bytes and, where wchar_t is 16 bits, a surrogate
    // pair, so both directions of conversion are checked on them.
    QTest::newRow("outside the BMP") << QString::fromUcs4(U"clef \U0001D11E smile \U0001F600");
}

void KVVariantTest::textConversions()
{
    QFETCH(QString, text);
    CKVVariant narrow;
    narrow = text.toUtf8().constData();
    QCOMPARE(int(narrow.kind()), int(KVT_STR));
    QCOMPARE(QString::fromStdWString(narrow.asStringW().str()), text);

    CKVVariant wide;
    wide = text.toStdWString().c_str();
    QCOMPARE(int(wide.kind()), int(KVT_WSTR));
    QCOMPARE(QString::fromUtf8(wide.asString().c_str()), text);
}

void KVVariantTest::copyAndClear()
{
    CKVVariant a;
    a = "first";
    // Copy construction gives b its own text; the next assignment to a must not change it.
    CKVVariant b(a);
    a = "second"; // the copy owns its own text
    QCOMPARE(QByteArray(b.asString().c_str()), QByteArray("first"));
    b = a;
    QCOMPARE(QByteArray(b.asString().c_str()), QByteArray("second"));
    b = b.pszVal; // assigning the variant's own text keeps it
    QCOMPARE(QByteArray(b.asString().c_str()), QByteArray("second"));

    // The move leaves the source empty rather than sharing the text with the new variant.
    CKVVariant moved(std::move(b));
    QVERIFY(b.isEmpty());
    QCOMPARE(QByteArray(moved.asString().c_str()), QByteArray("second"));

    // The literal's type picks the kind: int gives KVT_I4, long gives KVT_LONG, double gives
    // KVT_R8.
    a = 3;
    QCOMPARE(int(a.kind()), int(KVT_I4));
    a = 3L;
    QCOMPARE(int(a.kind()), int(KVT_LONG));
    a = 0.55;
    QCOMPARE(int(a.kind()), int(KVT_R8));
    QCOMPARE(a.asDouble(), 0.55);
    a.Clear();
    QVERIFY(a.isEmpty());

    tagKVVARIANT raw;
    // The raw C struct gets a defined kind before KVVariantCopy writes into it; KVVariantClear
    // then sets it back to KVT_EMPTY.
    KVVariantInit(&raw);
    KVVariantCopy(&raw, &moved);
    QCOMPARE(QByteArray(raw.pszVal), QByteArray("second"));
    KVVariantClear(&raw);
    QCOMPARE(int(raw.vt), int(KVT_EMPTY));
}

void KVVariantTest::requestWideIsEmptyWideText()
{
    CKVVariant v;
    v = "old";
    // requestWide drops the narrow text and leaves wide text of length zero; asStringW treats that
    // as text, so ok becomes true.
    v.requestWide();
    QCOMPARE(int(v.kind()), int(KVT_WSTR));
    bool ok = false;
    QVERIFY(v.asStringW(&ok).IsEmpty());
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(KVVariantTest)
#include "tst_kvvariant.moc"
