// Conversions between the platform's strings and QString, characters outside the BMP included.

#include "veskQtUtils.h"

#include <QtTest>

class VeskQtTest : public QObject
{
    Q_OBJECT
private slots:
    void roundTrips_data();
    void roundTrips();
    void pointerForms();
};

void VeskQtTest::roundTrips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("codePoints");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << QStringLiteral("open \"a.dwg\"") << 12;
    QTest::newRow("cyrillic") << QStringLiteral("Чертёж") << 6;
    QTest::newRow("outside the BMP") << QString::fromUcs4(U"\U0001D11E\U0001F600x") << 3;
    // The zero inside is kept: the length is 3, not cut at the zero.
    QTest::newRow("embedded zero") << QString::fromUtf16(u"a\0b", 3) << 3;
}

void VeskQtTest::roundTrips()
{
    QFETCH(QString, text);
    QFETCH(int, codePoints);
    const CXStringW w = veskqt::cxStringW(text);
    // GetLength counts wchar_t units: one per code point where wchar_t is 32 bits, one per UTF-16
    // unit otherwise. The BMP-outside row has 3 code points but 5 QString units.
    QCOMPARE(w.GetLength(), sizeof(wchar_t) == 4 ? codePoints : text.size());
    QCOMPARE(veskqt::qString(w), text);

    const CXString n = veskqt::cxString(text);
    QCOMPARE(QByteArray::fromStdString(n.str()), text.toUtf8());
    QCOMPARE(veskqt::qString(n), text);
}

void VeskQtTest::pointerForms()
{
    const QString clef = QString::fromUcs4(U"key \U0001D11E");
    const std::wstring w = clef.toStdWString();
    QCOMPARE(veskqt::qString(w.c_str()), clef);
    // The length counts units from the start: 3 gives "key", 4 gives "key ".
    QCOMPARE(veskqt::qString(w.c_str(), 3), QStringLiteral("key"));
    QCOMPARE(veskqt::qString(u"key \U0001D11E"), clef);
    QCOMPARE(veskqt::qString(u"key \U0001D11E", 4), QStringLiteral("key "));
    // A null pointer gives an empty QString.
    QCOMPARE(veskqt::qString(static_cast<const wchar_t *>(nullptr)), QString());
    QCOMPARE(veskqt::qString("Grüße"), QStringLiteral("Grüße")); // narrow text is UTF-8
}

QTEST_GUILESS_MAIN(VeskQtTest)
#include "tst_veskqt.moc"
