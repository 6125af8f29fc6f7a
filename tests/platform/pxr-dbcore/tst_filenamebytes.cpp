// The locale codec that carries the bytes of names that are not UTF-8: every byte string
// comes back as it was, whole or in chunks cut anywhere, and only names with such bytes are
// said to hold them.
#include <FileNameBytes.h>

#include <QFile>
#include <QTextCodec>
#include <QtTest>

class FileNameBytesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bytesComeBack_data();
    void bytesComeBack();
};

void FileNameBytesTest::initTestCase()
{
    QVERIFY2(QTextCodec::codecForLocale()->mibEnum() == 106, "the test runs under a UTF-8 locale");
    installFileNameCodec();
}

void FileNameBytesTest::bytesComeBack_data()
{
    // The bytes, the text they are in Qt (carried bytes as \xHH), and whether they are UTF-8.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ASCII") << QByteArray("plan.dxf") << "plan.dxf" << true;
    QTest::newRow("UTF-8") << QByteArray("Pl\xc3\xa4ne.dxf") << QString::fromUtf8("Pl\xc3\xa4ne.dxf") << true;
    QTest::newRow("Latin-1") << QByteArray("Pl\xe4ne.dxf") << "Pl\\xE4ne.dxf" << false;
    QTest::newRow("bytes of no character") << QByteArray("\xff\xfe.dxf") << "\\xFF\\xFE.dxf" << false;
    QTest::newRow("two replacement characters") << QByteArray("\xef\xbf\xbd\xef\xbf\xbd.dxf")
                                                << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd.dxf") << true;
    QTest::newRow("beyond U+FFFF, its low half in the carried range")
        << QByteArray("\xf0\x9f\x92\x80.dxf") << QString::fromUtf8("\xf0\x9f\x92\x80.dxf") << true;
    QTest::newRow("an encoded surrogate") << QByteArray("\xed\xb3\xa4") << "\\xED\\xB3\\xA4" << false;
    QTest::newRow("an overlong slash") << QByteArray("a\xc0\xaf" "b") << "a\\xC0\\xAFb" << false;
    QTest::newRow("a sequence cut short") << QByteArray("a\xe2\x82") << "a\\xE2\\x82" << false;
    QTest::newRow("a lead byte before ASCII") << QByteArray("\xc3" "a") << "\\xC3a" << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\\xF4\\x90\\x80\\x80" << false;
}

void FileNameBytesTest::bytesComeBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(bool, utf8);
    const QString name = QFile::decodeName(bytes);
    QCOMPARE(QFile::encodeName(name), bytes);
    QCOMPARE(printableFileName(name), shown);
    QCOMPARE(hasBytesNotUtf8(name), !utf8);
    if (utf8)
        QCOMPARE(name, QString::fromUtf8(bytes));
    // A stream cut anywhere decodes and encodes as a whole.
    QTextCodec *codec = QTextCodec::codecForLocale();
    for (int cut = 0; cut <= bytes.size(); ++cut) {
        QTextCodec::ConverterState in;
        QString text = codec->toUnicode(bytes.constData(), cut, &in);
        text += codec->toUnicode(bytes.constData() + cut, bytes.size() - cut, &in);
        // A sequence cut short at the very end waits for the bytes that would complete it.
        if (in.remainingChars == 0)
            QCOMPARE(text, name);
    }
    for (int split = 0; split <= name.size(); ++split) {
        QTextCodec::ConverterState out;
        QByteArray encoded = codec->fromUnicode(name.constData(), split, &out);
        encoded += codec->fromUnicode(name.constData() + split, name.size() - split, &out);
        QCOMPARE(encoded, bytes);
    }
}

QTEST_GUILESS_MAIN(FileNameBytesTest)
#include "tst_filenamebytes.moc"
