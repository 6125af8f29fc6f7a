// The branding texts: the world file's "Brand" values over the built-in texts, the version
// number read from "major.minor", and the built-in texts where the world has nothing.

#include "IBrandInfo.h"

#include <KVSupport.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>


namespace {

using QStringMap = QMap<QString, QString>;

// Converts the `wchar_t` strings that `IBrandInfo` returns into `QString`, so the maps below
// compare with `QCOMPARE` and print readably on failure.
QString wide(const wchar_t *text) { return QString::fromWCharArray(text); }

// The product's texts by operation name, as the About box reads them.
QMap<QString, QString> textsOf(IBrandInfo *brand)
{
    // Builds one map of every text, keyed by operation name, so each row compares all ten texts at
    // once. A row that changes one text still fails if any other text drifts from the built-in
    // value.
    return {{"ProductName", wide(brand->ProductName())},   {"CompanyName", wide(brand->CompanyName())},
            {"OemString", wide(brand->OemString())},       {"UserName", wide(brand->UserName())},
            {"UserCompany", wide(brand->UserCompany())},   {"Id", wide(brand->Id())},
            {"BuildVersion", wide(brand->BuildVersion())}, {"SupportAddress", wide(brand->SupportAddress())},
            {"WebSiteName", wide(brand->WebSiteName())},   {"VisibleAppName", wide(brand->VisibleAppName())}};
}

// Holds the texts a brand object gives when the latest world supplies no "Brand" values;
// `worldTexts` rows list only their differences from this map. `UserName` is "tester" only because
// `initTestCase` sets `USERNAME` to that, so any test that changes the variable must put it back.
const QMap<QString, QString> builtIn = {
    {"ProductName", "Quadrel"}, {"CompanyName", "Mereton"}, {"OemString", ""}, {"UserName", "tester"},
    {"UserCompany", ""}, {"Id", "quadrel"}, {"BuildVersion", "1.0.7182.4217"},
    {"SupportAddress", "support@mereton.example"}, {"WebSiteName", "https://www.mereton.example"},
    {"VisibleAppName", "Quadrel"}};

} // namespace

// Each test registers a new world file, then creates a fresh `IBrandInfo`. The expectations assume
// that only the most recently registered world's "Brand" values count: the empty row expects the
// built-in texts even after earlier rows registered others.
class BrandInfoTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void worldTexts_data();
    void worldTexts();
    void version_data();
    void version();
    void userFromTheEnvironment_data();
    void userFromTheEnvironment();
    void shippedWorldFile();

private:
    // Registers a world file whose "Brand" node holds `values` (inner XML).
    void registerWorld(const QByteArray &values);

    // Holds every world file written during the run; the files are removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Numbers the world files so each registration gets a path not used before.
    int m_worlds = 0;
};

void BrandInfoTest::initTestCase()
{
    // Every later test writes its world files into this folder, so there is no point going on
    // without it.
    QVERIFY(m_dir.isValid());
    qputenv("USERNAME", "tester");
}

// If a check here fails, QtTest returns from this helper only and the calling test goes on, still
// marked as failed.
void BrandInfoTest::registerWorld(const QByteArray &values)
{
    // A new file each time: registering the path already registered does not read it again.
    const QString path = m_dir.filePath(QStringLiteral("w%1.wld").arg(++m_worlds));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Wraps the inner XML as world/config/param name="Brand"; an empty `values` gives a "Brand"
    // node with no values.
    f.write("<world version=\"1\"><config><param name=\"Brand\">" + values + "</param></config></world>\n");
    f.close();
    // `Supp_AddWld` answers 1 when the world file is accepted.
    QCOMPARE(Supp_AddWld(CXStringW(path.toStdWString())), 1);
}

void BrandInfoTest::worldTexts_data()
{
    QTest::addColumn<QByteArray>("values");
    // The `QStringMap` alias gives the map type a name without the comma that would split it
    // inside the column macro.
    QTest::addColumn<QStringMap>("changed"); // the texts that differ from the built-in ones

    QTest::newRow("no brand values") << QByteArray() << QStringMap{};
    QTest::newRow("every text") << QByteArray("<value name=\"ProductName\">Quadrel Pro</value>"
                                              "<value name=\"CompanyName\">Mereton Ltd</value>"
                                              "<value name=\"OemString\">For Example Co.</value>"
                                              "<value name=\"UserName\">Ann</value>"
                                              "<value name=\"UserCompany\">Ann's Works</value>"
                                              "<value name=\"Id\">qd-pro</value>"
                                              "<value name=\"BuildVersion\">2.3.1.9</value>"
                                              "<value name=\"SupportAddress\">help@example.org</value>"
                                              "<value name=\"WebSiteName\">https://example.org</value>"
                                              "<value name=\"VisibleAppName\">Quadrel Pro 2</value>")
                                << QStringMap{{"ProductName", "Quadrel Pro"}, {"CompanyName", "Mereton Ltd"},
                                              {"OemString", "For Example Co."}, {"UserName", "Ann"},
                                              {"UserCompany", "Ann's Works"}, {"Id", "qd-pro"},
                                              {"BuildVersion", "2.3.1.9"}, {"SupportAddress", "help@example.org"},
                                              {"WebSiteName", "https://example.org"},
                                              {"VisibleAppName", "Quadrel Pro 2"}};
    // Setting only `ProductName` also changes `VisibleAppName`, which follows the product name
    // unless it is given itself.
    QTest::newRow("visible name follows the product name")
        << QByteArray("<value name=\"ProductName\">Tetragon</value>")
        << QStringMap{{"ProductName", "Tetragon"}, {"VisibleAppName", "Tetragon"}};
    // An empty element still replaces the built-in company name, with "".
    QTest::newRow("an empty text is a text") << QByteArray("<value name=\"CompanyName\"></value>")
                                             << QStringMap{{"CompanyName", ""}};
    // A value typed `int` is not taken as a text, so the company name stays built-in.
    QTest::newRow("a number is no text") << QByteArray("<value name=\"CompanyName\" type=\"int\">7</value>")
                                         << QStringMap{};
    // The lower-case name matches nothing, so every text stays built-in.
    QTest::newRow("names are case-sensitive") << QByteArray("<value name=\"productname\">Other</value>")
                                              << QStringMap{};
    // UTF-8 text in the world file must come back unchanged through the wide-string interface.
    QTest::newRow("non-Latin text") << QByteArray("<value name=\"CompanyName\">Меретон</value>")
                                    << QStringMap{{"CompanyName", QString::fromUtf8("Меретон")}};
}

void BrandInfoTest::worldTexts()
{
    QFETCH(QByteArray, values);
    QFETCH(QStringMap, changed);
    registerWorld(values);
    KVPtr<IBrandInfo> brand(new_IBrandInfo());
    QVERIFY(brand);
    // Expected texts are the built-in map with the row's changed texts laid over it.
    QMap<QString, QString> expected = builtIn;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        expected[it.key()] = it.value();
    QCOMPARE(textsOf(brand.get()), expected);
}

// `Version()` packs major in the low 16 bits and minor in the high 16 bits. For example, "3.1"
// gives 3 | 1 << 16 = 65539.
void BrandInfoTest::version_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<uint>("version");
    QTest::addColumn<QString>("aboutText"); // low half, a point, high half

    // With no "Version" value the answer is 1, which shows as "1.0".
    QTest::newRow("missing") << QByteArray() << 1u << "1.0";
    QTest::newRow("major.minor") << QByteArray("<value name=\"Version\">3.1</value>") << (3u | 1u << 16) << "3.1";
    QTest::newRow("blanks around") << QByteArray("<value name=\"Version\"> 2.15 </value>") << (2u | 15u << 16) << "2.15";
    QTest::newRow("largest") << QByteArray("<value name=\"Version\">65535.65535</value>") << 0xFFFFFFFFu << "65535.65535";
    // An `int`-typed value is taken as the packed number itself: 65539 = 3 + 1 × 65536, shown as
    // "3.1".
    QTest::newRow("a number as it stands") << QByteArray("<value name=\"Version\" type=\"int\">65539</value>")
                                           << 65539u << "3.1";
    QTest::newRow("zero") << QByteArray("<value name=\"Version\">0.0</value>") << 0u << "0.0";
    // 65536 does not fit in 16 bits, so the whole value is refused and the answer falls back to 1.
    // The rows after it fall back the same way on malformed text.
    QTest::newRow("part too large") << QByteArray("<value name=\"Version\">65536.0</value>") << 1u << "1.0";
    QTest::newRow("three parts") << QByteArray("<value name=\"Version\">1.0.7182</value>") << 1u << "1.0";
    QTest::newRow("negative") << QByteArray("<value name=\"Version\">-1.0</value>") << 1u << "1.0";
    QTest::newRow("not a number") << QByteArray("<value name=\"Version\">new</value>") << 1u << "1.0";
    QTest::newRow("a real") << QByteArray("<value name=\"Version\" type=\"double\">2.5</value>") << 1u << "1.0";
}

void BrandInfoTest::version()
{
    QFETCH(QByteArray, value);
    QFETCH(uint, version);
    QFETCH(QString, aboutText);
    registerWorld(value);
    KVPtr<IBrandInfo> brand(new_IBrandInfo());
    const unsigned int v = brand->Version();
    QCOMPARE(v, version);
    // Builds the About text low half first. For example, 0xFFFFFFFF gives 65535 on both sides of
    // the point.
    QCOMPARE(QStringLiteral("%1.%2").arg(v & 0xFFFF).arg(v >> 16), aboutText);
}

// `USERNAME` wins over `USER`; with neither set, the name is empty rather than the built-in
// "tester".
void BrandInfoTest::userFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("userName"); // USERNAME; empty: unset
    QTest::addColumn<QByteArray>("user");     // USER
    QTest::addColumn<QString>("expected");
    QTest::newRow("USERNAME first") << QByteArray("win") << QByteArray("unix") << "win";
    QTest::newRow("else USER") << QByteArray() << QByteArray("unix") << "unix";
    // The bytes of `USER` are read as UTF-8.
    QTest::newRow("UTF-8 name") << QByteArray() << QByteArray("j\xc3\xb6rg") << QString::fromUtf8("jörg");
    QTest::newRow("neither") << QByteArray() << QByteArray() << "";
}

void BrandInfoTest::userFromTheEnvironment()
{
    QFETCH(QByteArray, userName);
    QFETCH(QByteArray, user);
    QFETCH(QString, expected);
    // The original `USER` is saved so it can be restored after the object has read the
    // environment.
    const QByteArray savedUser = qgetenv("USER");
    userName.isEmpty() ? qunsetenv("USERNAME") : qputenv("USERNAME", userName);
    user.isEmpty() ? qunsetenv("USER") : qputenv("USER", user);
    // An empty world makes sure no "Brand" `UserName` from an earlier row overrides the
    // environment.
    registerWorld(QByteArray());
    KVPtr<IBrandInfo> brand(new_IBrandInfo());
    const QString name = wide(brand->UserName());
    // Both variables are restored before `QCOMPARE`, because a failing comparison returns at once
    // and would leave `builtIn`'s "tester" no longer true for later tests.
    qputenv("USERNAME", "tester");
    qputenv("USER", savedUser);
    QCOMPARE(name, expected);
}

// The world file the product ships with gives the texts the product shows.
void BrandInfoTest::shippedWorldFile()
{
    const QByteArray source = qgetenv("QD_SOURCE_DIR");
    // The shipped world file is found only through this variable, so without it the test cannot
    // run.
    if (source.isEmpty())
        QSKIP("QD_SOURCE_DIR is not set");
    // Registers the shipped file as the latest world, so its "Brand" values are the ones read.
    QCOMPARE(Supp_AddWld(CXStringW((QString::fromLocal8Bit(source) + "/resources/quadrel.wld").toStdWString())), 1);
    KVPtr<IBrandInfo> brand(new_IBrandInfo());
    QCOMPARE(wide(brand->ProductName()), QStringLiteral("Quadrel"));
    QCOMPARE(wide(brand->CompanyName()), QStringLiteral("Mereton"));
    const unsigned int v = brand->Version();
    QCOMPARE(QStringLiteral("%1.%2").arg(v & 0xFFFF).arg(v >> 16), QStringLiteral("1.0"));
}

// Runs the tests under a `QCoreApplication`, with no GUI needed.
QTEST_GUILESS_MAIN(BrandInfoTest)
#include "tst_brandinfo.moc"
