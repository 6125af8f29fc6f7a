// The About information document: texts from the branding interface, the version, the
// licence file name, the plug-in notices, and a document that always parses.
#include "AboutInfoBuilder.h"
#include "AboutTestSupport.h"

#include <QDomDocument>
#include <QtTest>

namespace {

// The document is returned even when parsing fails. The warning puts the parser's message in the
// test log, and the empty document then fails the later comparisons, since every lookup in it
// yields an empty text.
QDomDocument parsed(const QString &xml)
{
    QDomDocument document;
    QString error;
    if (!document.setContent(xml, &error))
        qWarning() << "document does not parse:" << error;
    return document;
}

// Only direct child elements are listed, in document order; text and other nodes are skipped.
// Comparing the whole list checks both which elements are present and their order.
QStringList childNames(const QDomElement &parent)
{
    QStringList names;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

// Walks a slash-separated path such as "BrandInfo/AppVersion" from the root, taking the first
// child of each name. A missing step gives a null element whose text is empty, so an absent
// element compares equal to "".
QString textOf(const QDomDocument &document, const QString &path)
{
    QDomElement element = document.documentElement();
    for (const QString &name : path.split(QLatin1Char('/')))
        element = element.firstChildElement(name);
    return element.text();
}

} // namespace

class AboutInfoTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void version_data();
    void version();
    void oemText_data();
    void oemText();
    void elementStructure();
    void missingPieces_data();
    void missingPieces();
    void pluginOrderAndNames();
    void sameTextTwice();
    void unsafeTexts();
    void licenseFile_data();
    void licenseFile();

private:
    QString build(IApp *app, FakeBrandInfo *brand = nullptr);
    // Holds the fake brand that build() creates when none is passed, so it stays alive after
    // build() returns; the next such call replaces it.
    KVPtr<FakeBrandInfo> m_brand;
    // Created once for the whole run; cleanup() clears its plug-ins and licence keyword after each
    // test.
    std::unique_ptr<PlatformApp> m_platform;
};

void AboutInfoTest::initTestCase()
{
    m_platform = std::make_unique<PlatformApp>();
    QVERIFY(m_platform->app());
}

void AboutInfoTest::cleanup()
{
    // Each test starts with no plug-in notices and no licence keyword, whatever the previous test
    // set.
    m_platform->removePlugins();
    m_platform->setLicenseKeyword(QVariant());
}

// Builds with a fresh fake brand (or `brand`) over `app`.
QString AboutInfoTest::build(IApp *app, FakeBrandInfo *brand)
{
    // With no brand given, a fresh fake is used, so tests that pass nothing get the fake's default
    // texts.
    if (!brand) {
        m_brand = KVPtr<FakeBrandInfo>(new FakeBrandInfo);
        brand = m_brand.get();
    }
    // The reference is added before the raw pointer is wrapped for the builder, the same pairing
    // sameTextTwice uses, so the caller's own pointer keeps its reference.
    brand->AddRef();
    AboutInfoBuilder builder(app, KVPtr<IBrandInfo>(brand));
    QString xml;
    // A false answer is only logged and the XML is still returned, so the structural checks in
    // each test report what went wrong.
    const bool built = builder.build(xml);
    if (!built)
        qWarning("build answered false");
    return xml;
}

void AboutInfoTest::version_data()
{
    QTest::addColumn<uint>("number");
    QTest::addColumn<QString>("text");
    // The version packs the major number in the low 16 bits and the minor in the high 16 bits: 3 |
    // (1 << 16) reads "3.1", and 0xFFFFFFFF gives 65535 for each half.
    QTest::newRow("zero") << 0u << "0.0";
    QTest::newRow("major 3 minor 1") << (3u | (1u << 16)) << "3.1";
    QTest::newRow("major only") << 10u << "10.0";
    QTest::newRow("minor only") << (5u << 16) << "0.5";
    QTest::newRow("largest") << 0xFFFFFFFFu << "65535.65535";
}

void AboutInfoTest::version()
{
    QFETCH(uint, number);
    QFETCH(QString, text);
    KVPtr<FakeBrandInfo> brand(new FakeBrandInfo);
    brand->version = number;
    // With no application, the version can only come from the brand, and both the root Version and
    // BrandInfo/AppVersion must carry the same text.
    const QDomDocument document = parsed(build(nullptr, brand.get()));
    QCOMPARE(textOf(document, "Version"), text);
    QCOMPARE(textOf(document, "BrandInfo/AppVersion"), text);
}

void AboutInfoTest::oemText_data()
{
    QTest::addColumn<QByteArray>("buildText");
    QTest::addColumn<QString>("expected");
    // The brand text "brand" is the fallback when the build text has fewer than two bytes or a
    // zero second byte; otherwise the bytes are read as UTF-8, which the last row checks with
    // multi-byte input.
    QTest::newRow("empty") << QByteArray() << "brand";
    QTest::newRow("one byte") << QByteArray("A") << "brand";
    QTest::newRow("second byte zero") << QByteArray("A\0B", 3) << "brand";
    QTest::newRow("two bytes") << QByteArray("AB") << "AB";
    QTest::newRow("utf-8") << QByteArray("\xD0\x9E\xD0\x95\xD0\x9C") << QString::fromUtf8("ОЕМ");
}

void AboutInfoTest::oemText()
{
    QFETCH(QByteArray, buildText);
    QFETCH(QString, expected);
    QCOMPARE(AboutInfoBuilder::oemText(buildText, QStringLiteral("brand")), expected);
}

// The elements, their order and texts, one text node each, no attributes, one blank of
// indentation and no XML declaration.
void AboutInfoTest::elementStructure()
{
    // One plug-in and a licence keyword make the optional LicenseFile and Plugins elements appear,
    // so the full structure can be checked.
    m_platform->setPlugins({{"First", "Notice one"}});
    m_platform->setLicenseKeyword("License.pdf");
    const QString xml = build(m_platform->app());
    // Checked on the raw string, because the parsed document no longer shows the declaration or
    // the indentation whitespace.
    QVERIFY2(xml.startsWith(QLatin1String("<Product>\n <AppName>Quadrel</AppName>\n")), qPrintable(xml));
    QVERIFY(xml.contains(QLatin1String("\n  <VisibleAppName>")));
    const QDomDocument document = parsed(xml);
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("Product"));
    // The root children are compared as a whole list, so any reordering or extra element in the
    // output fails here.
    QCOMPARE(childNames(root), (QStringList{"AppName", "Version", "BrandInfo", "LicenseFile", "Plugins"}));
    QCOMPARE(childNames(root.firstChildElement("BrandInfo")),
             (QStringList{"VisibleAppName", "AppVersion", "BuildNumber", "ID", "UserName", "CompanyName",
                          "CopyrightString", "OemString", "WWWSiteName", "TechicalSupport"}));
    const QList<QPair<QString, QString>> texts = {
        {"AppName", "Quadrel"},
        {"Version", "2.7"},
        {"LicenseFile", "License.pdf"},
        {"BrandInfo/VisibleAppName", "Quadrel Visible"},
        {"BrandInfo/AppVersion", "2.7"},
        {"BrandInfo/BuildNumber", "2.7.100.1"},
        {"BrandInfo/ID", "quadrel-id"},
        {"BrandInfo/UserName", "Ivan"},
        {"BrandInfo/CompanyName", "Ivan's office"},
        {"BrandInfo/CopyrightString", "Copyright Mereton"},
        {"BrandInfo/OemString", "OEM text"},
        {"BrandInfo/WWWSiteName", "https://www.mereton.example"},
        {"BrandInfo/TechicalSupport", "support@mereton.example"},
        {"Plugins/First", "Notice one"},
    };
    for (const auto &row : texts)
        QCOMPARE(textOf(document, row.first), row.second);
    // The "*" name matches every element in the document, the root included.
    QDomNodeList all = document.elementsByTagName(QStringLiteral("*"));
    for (int i = 0; i < all.size(); ++i) {
        const QDomElement e = all.at(i).toElement();
        QVERIFY2(!e.hasAttributes(), qPrintable(e.tagName()));
        int textNodes = 0;
        // Each element may hold at most one text node; a text split into several nodes would fail
        // this.
        for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling())
            textNodes += n.isText() ? 1 : 0;
        QVERIFY2(textNodes <= 1, qPrintable(e.tagName()));
    }
}

void AboutInfoTest::missingPieces_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QStringList>("rootChildren");
    QTest::addColumn<QString>("appName");
    // Without branding, AppName comes from the application and LicenseFile is left out. Without an
    // application, a profile or plug-in notices, the Plugins element is dropped and AppName falls
    // back to the brand's product text "Fake".
    QTest::newRow("brandinfo") << "brandinfo" << QStringList{"AppName", "Version", "BrandInfo", "Plugins"}
                               << "Quadrel";
    QTest::newRow("application") << "application" << QStringList{"AppName", "Version", "BrandInfo", "LicenseFile"}
                                 << "Fake";
    QTest::newRow("profile") << "profile" << QStringList{"AppName", "Version", "BrandInfo", "LicenseFile"} << "Fake";
    QTest::newRow("section") << "section" << QStringList{"AppName", "Version", "BrandInfo", "LicenseFile"} << "Fake";
}

void AboutInfoTest::missingPieces()
{
    QFETCH(QString, missing);
    QFETCH(QStringList, rootChildren);
    QFETCH(QString, appName);
    // In the "section" row no notices are set, so the full platform application is used yet
    // Plugins must still be absent.
    if (missing != QLatin1String("section"))
        m_platform->setPlugins({{"First", "Notice"}});
    KVPtr<IApp> bare(new BareApp);
    IApp *app = missing == QLatin1String("application") ? nullptr
                : missing == QLatin1String("profile")   ? bare.get()
                                                        : m_platform->app();
    // Left null for the "brandinfo" row; the builder must still produce a document.
    KVPtr<IBrandInfo> brand;
    if (missing != QLatin1String("brandinfo")) {
        auto *fake = new FakeBrandInfo;
        fake->product = L"Fake";
        brand = KVPtr<IBrandInfo>(fake);
    }
    AboutInfoBuilder builder(app, brand);
    QString xml;
    // Every row, however much is missing, must build successfully.
    QVERIFY(builder.build(xml));
    const QDomDocument document = parsed(xml);
    QCOMPARE(childNames(document.documentElement()), rootChildren);
    QCOMPARE(textOf(document, "AppName"), appName);
    // The branding block keeps its ten elements, placeholders or not.
    QCOMPARE(childNames(document.documentElement().firstChildElement("BrandInfo")).size(), 10);
}

// Notices in the section's order; names that cannot be element names, empty texts and
// values that are no texts are left out.
void AboutInfoTest::pluginOrderAndNames()
{
    // The names cover the rejected cases (a leading digit, a space, '<', a colon) and the accepted
    // ones (a hyphen and a dot after the first letter, non-ASCII letters). "zeta" before "Alpha"
    // shows the notices keep the section's order and are not sorted.
    m_platform->setPlugins({{"zeta", "Z notice"},
                            {"Alpha", "A notice"},
                            {"1digit", "bad start"},
                            {"with space", "bad name"},
                            {"a<b", "bad name"},
                            {"pre:fix", "colon"},
                            {"ok-name.2", "good"},
                            {"Empty", ""},
                            {"Number", QVariant()},
                            {"\xD0\x9C\xD0\xBE\xD0\xB4\xD1\x83\xD0\xBB\xD1\x8C", "Cyrillic name"}});
    const QDomDocument document = parsed(build(m_platform->app()));
    const QDomElement plugins = document.documentElement().firstChildElement("Plugins");
    QCOMPARE(childNames(plugins), (QStringList{"zeta", "Alpha", "ok-name.2", QString::fromUtf8("Модуль")}));
    QCOMPARE(plugins.firstChildElement("zeta").text(), QStringLiteral("Z notice"));
}

void AboutInfoTest::sameTextTwice()
{
    m_platform->setPlugins({{"First", "Notice"}});
    m_platform->setLicenseKeyword("License.pdf");
    KVPtr<FakeBrandInfo> brand(new FakeBrandInfo);
    brand->AddRef();
    // The same builder run twice, and a second builder built from the same brand, must all give
    // identical text.
    AboutInfoBuilder builder(m_platform->app(), KVPtr<IBrandInfo>(brand.get()));
    QString first;
    QString second;
    QVERIFY(builder.build(first));
    QVERIFY(builder.build(second));
    QCOMPARE(second, first);
    QCOMPARE(build(m_platform->app(), brand.get()), first);
}

// A control character in a branding text, one in a notice and an invalid plug-in name:
// the document still parses, with the characters XML allows.
void AboutInfoTest::unsafeTexts()
{
    // "bad name" contains a space and is dropped. The markup in the "Html" notice must come back
    // as plain text after parsing, so it has to be escaped, not emitted as elements.
    m_platform->setPlugins({{"bad name", "skipped"},
                            {"Html", "<b>bold</b> & <img src=\"/tmp/x.png\">"},
                            {"Control", QString::fromUtf8("bell\x07 tab\t end")}});
    KVPtr<FakeBrandInfo> brand(new FakeBrandInfo);
    brand->product = L"Quad\x01rel\x0B";
    brand->company = L"Mere\xFFFEton";
    const QString xml = build(m_platform->app(), brand.get());
    QDomDocument document;
    QString error;
    QVERIFY2(document.setContent(xml, &error), qPrintable(error));
    QCOMPARE(textOf(document, "AppName"), QStringLiteral("Quadrel"));
    QCOMPARE(textOf(document, "BrandInfo/CopyrightString"), QStringLiteral("Copyright Mereton"));
    QCOMPARE(textOf(document, "Plugins/Html"), QStringLiteral("<b>bold</b> & <img src=\"/tmp/x.png\">"));
    // The bell character is removed while the tab, which XML allows, is kept.
    QCOMPARE(textOf(document, "Plugins/Control"), QStringLiteral("bell tab\t end"));
    QCOMPARE(childNames(document.documentElement().firstChildElement("Plugins")),
             (QStringList{"Html", "Control"}));
}

void AboutInfoTest::licenseFile_data()
{
    QTest::addColumn<QVariant>("keyword"); // invalid: no value
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << QVariant("License.pdf") << "License.pdf";
    QTest::newRow("quoted") << QVariant("\"License.pdf\"") << "License.pdf";
    QTest::newRow("list") << QVariant("a.pdf,b.pdf") << "a.pdf";
    // A blank first entry is skipped; the next one is trimmed and unquoted, giving "b.pdf".
    QTest::newRow("list, first empty") << QVariant(" , \"b.pdf\" ,c.pdf") << "b.pdf";
    // The surrounding quotes are removed first and the value is then split at the comma, giving
    // "a.pdf".
    QTest::newRow("quoted list") << QVariant("\"a.pdf, b.pdf\"") << "a.pdf";
    QTest::newRow("blank") << QVariant("  ") << "";
    QTest::newRow("empty") << QVariant("") << "";
    QTest::newRow("missing") << QVariant() << "";
}

void AboutInfoTest::licenseFile()
{
    QFETCH(QVariant, keyword);
    QFETCH(QString, fileName);
    m_platform->setLicenseKeyword(keyword);
    // The static lookup and the document must agree. For the empty cases textOf gives "" whether
    // LicenseFile is empty or missing.
    QCOMPARE(AboutInfoBuilder::licenseAgreementLink(), fileName);
    QCOMPARE(textOf(parsed(build(m_platform->app())), "LicenseFile"), fileName);
}

QTEST_GUILESS_MAIN(AboutInfoTest)
#include "tst_aboutinfo.moc"
