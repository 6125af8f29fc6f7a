// The locale codec that carries the bytes of names that are not UTF-8: every byte string
// comes back as it was, whole or in chunks cut anywhere, through an OdString too, and only
// names with such bytes are said to hold them; a name no bytes stand for has none.
#include <FileNameBytes.h>

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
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
    void namesNoBytesStandFor_data();
    void namesNoBytesStandFor();
    void namesInFull_data();
    void namesInFull();
    void namesAreListed();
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
    // Through the platform's string and back, as the platform names files.
    const OdString od = fileNameToOd(name);
    QCOMPARE(fileNameFromOd(od), name);
    QCOMPARE(fileNameBytes(od), bytes);
    QCOMPARE(fileNameBytes(name), bytes);
    QCOMPARE(fileNameFromOd(odFileName(bytes.constData())), name);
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

// Texts that no bytes name: they would reach the system as the name of another file.
void FileNameBytesTest::namesNoBytesStandFor_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a lone high surrogate") << QString(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"));
    QTest::newRow("a lone low surrogate outside the carried bytes")
        << QString(QStringLiteral("a") + QChar(0xDC10) + QStringLiteral("b"));
    // Carried bytes that make UTF-8 together decode to a character, not to themselves.
    QTest::newRow("carried bytes of a character") << QString(QChar(0xDCC3)) + QChar(0xDCA4);
    // The system reads a name up to its first NUL.
    QTest::newRow("a NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral(".dxf"));
}

void FileNameBytesTest::namesNoBytesStandFor()
{
    QFETCH(QString, name);
    QVERIFY(fileNameBytes(name).isEmpty());
    QVERIFY(fileNameBytes(fileNameToOd(name)).isEmpty());
    QCOMPARE(fileNameFromOd(fileNameToOd(name)), name);
    // The commands refuse such a name before it reaches the system.
    QVERIFY(hasBytesNotUtf8(name));
}

void FileNameBytesTest::namesInFull_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("full");   // <cwd>: the working folder
    QTest::addColumn<QString>("folder"); // the working folder; empty: the test's
    QTest::newRow("absolute") << "/a/b.dxf" << "/a/b.dxf" << "";
    QTest::newRow("relative") << "b.dxf" << "<cwd>/b.dxf" << "";
    QTest::newRow("blanks at the ends") << " b.dxf " << "<cwd>/ b.dxf " << "";
    // After a link, ".." is the link target's parent: the name is not cleaned.
    QTest::newRow("parent after a folder") << "link/../b.dxf" << "<cwd>/link/../b.dxf" << "";
    QTest::newRow("nothing") << "" << "" << "";
    QTest::newRow("relative in the root folder") << "b.dxf" << "/b.dxf" << "/";
}

void FileNameBytesTest::namesInFull()
{
    QFETCH(QString, name);
    QFETCH(QString, full);
    QFETCH(QString, folder);
    const QString before = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    if (!folder.isEmpty())
        QVERIFY(QDir::setCurrent(folder));
    QCOMPARE(absoluteFileName(name), full.replace(QStringLiteral("<cwd>"), QDir::currentPath()));
}

// Folder listings show every name, also one that ends in the start of a UTF-8 sequence, and
// such a folder can be removed.
void FileNameBytesTest::namesAreListed()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QList<QByteArray> names{"c\xe4", "a\xc3", "b\xf0\x9f\x92", "Pl\xe4ne", "plain"};
    QStringList expected;
    for (const QByteArray &name : names) {
        expected << QFile::decodeName(name);
        QVERIFY(QDir(temp.path()).mkpath(QFile::decodeName(name) + QStringLiteral("/inner")));
    }
    expected.sort();
    QStringList listed = QDir(temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    listed.sort();
    QCOMPARE(listed, expected);
    QVERIFY(QDir(temp.path()).removeRecursively());
    QVERIFY(!QFileInfo::exists(temp.path()));
}

QTEST_GUILESS_MAIN(FileNameBytesTest)
#include "tst_filenamebytes.moc"
