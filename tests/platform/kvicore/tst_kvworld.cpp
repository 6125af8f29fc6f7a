// The world file: reading it, refusing broken ones with a clear message, and what the
// platform application object then offers (hot keys, configuration tree, folders).

#include "KVFileFixtures.h"
#include "kvicore.h"
#include "veskdocman.h"

#include <QtTest>

#include <algorithm>

namespace {

// True when every surrogate of `text` is half of a pair.
bool wholeCharacters(const QString &text)
{
    // A high surrogate followed by a low one is a whole character and both are skipped; any other
    // surrogate, a lone high one or a low one with no high one before it, fails. Example: a text
    // holding a high surrogate and then "b" fails at that index.
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return false;
    }
    return true;
}

QString wide(const CXStringW &s) { return QString::fromStdWString(s.str()); }

// Reads a value as wide text (preset kind 19), the way the application reads texts.
QString textOf(IParam *param, const char *name)
{
    CKVVariant v;
    // Asking for wide text first makes getValue return KVT_WSTR; without it the value comes as
    // narrow UTF-8, as hotKeysInFileOrder shows. A null param or an absent value gives
    // "<missing>", so a failed comparison names the cause.
    v.requestWide();
    if (!param || !param->getValue(name, &v))
        return QStringLiteral("<missing>");
    return wide(v.asStringW());
}

QStringList namesOf(IKVEnumNames *names)
{
    // A null enumerator yields an empty list because the loop tests held before calling Next; Next
    // is asked for one name at a time and the loop ends when it returns 0.
    KVPtr<IKVEnumNames> held(names);
    QStringList result;
    CXString name;
    while (held && held->Next(1, &name, nullptr))
        result << QString::fromUtf8(name.c_str());
    return result;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY here returns only from this helper; the failure is still recorded for the running
    // test.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void dropTheOnlyIApp()
{
    // The global is cleared before Release, so each test's new_IApp starts without an application
    // object left by the test before.
    if (IApp *app = theOnlyIApp) {
        theOnlyIApp = nullptr;
        app->Release();
    }
}

// <world><config> and then `params` <param> elements, each inside the one before, on one line.
QByteArray nestedWorld(int params)
{
    QByteArray text("<world version=\"1\"><config>");
    for (int i = 0; i < params; ++i)
        text += "<param name=\"p\">";
    for (int i = 0; i < params; ++i)
        text += "</param>";
    return text + "</config></world>\n";
}

// Holds one of each thing the tests read: a long beyond 32 bits, a double with spaces round it,
// hot keys whose file order is not alphabetical and one with non-ASCII text, an SHX list with a
// relative entry, an empty entry, an absolute path and ${CONFIG}, and a relative interior folder.
const char validWorld[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<world version="1">
  <interior folder="state" mode="1"/>
  <dirs>
    <dir name="SHX">fonts;;/opt/shx;${CONFIG}/f</dir>
  </dirs>
  <config>
    <param name="PrefTree">
      <value name="Section">sysvars</value>
      <param name="Drawing">
        <value name="Section">Drawing</value>
        <param name="osmode">
          <value name="Key">osmode</value>
          <value name="sysvar" type="int">1</value>
        </param>
      </param>
    </param>
    <param name="configman"><param name="commands"><param name="license_agreement_link">
      <value name="Keyword">License.pdf</value>
    </param></param></param>
    <param name="numbers">
      <value name="big" type="long">5000000000</value>
      <value name="ratio" type="double"> 0.55 </value>
    </param>
  </config>
  <params>
    <param name="HotKeys">
      <param name="Zoom"><value name="HotKey">Ctrl+Z</value><value name="Command">zoom</value></param>
      <param name="Arc"><value name="HotKey">Ctrl+Shift+A</value><value name="Command">arc</value>
        <value name="Type" type="int">2</value></param>
      <param name="Grüße"><value name="HotKey">F3</value><value name="Command">grüße 𝄞</value></param>
    </param>
  </params>
  <profile>
    <section name="Plugins">
      <value name="Qt">LGPL</value>
    </section>
  </profile>
</world>
)";

} // namespace

class KVWorldTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void validWorldIsRead();
    void hotKeysInFileOrder();
    void configurationLookups();
    void registeredConfigurationIsACopy();
    void standardFolders();
    void interiorFolderAndMode();
    void missingWorldGivesDefaults();
    void malformedWorldIsRefused_data();
    void malformedWorldIsRefused();
    void samePathIsReadOnce();
    void nestingUpToTheLimitIsRead();
    void worldThatIsNoFileIsRefused_data();
    void worldThatIsNoFileIsRefused();
    void shippedWorldFile_data();
    void shippedWorldFile();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void KVWorldTest::init()
{
    QVERIFY(m_dir.isValid());
    // Pointing XDG_CONFIG_HOME into the temporary folder puts ${CONFIG} and the default interior
    // folder there, where standardFolders and missingWorldGivesDefaults expect them.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/config")));
    // A path already read is not read again (samePathIsReadOnce), so each test function writes and
    // reads a file of its own.
    m_path = m_dir.path() + QStringLiteral("/w%1.wld").arg(QTest::currentTestFunction());
    writeFile(m_path, validWorld);
}

void KVWorldTest::cleanup()
{
    // Drops the application object that the test made with new_IApp.
    dropTheOnlyIApp();
}

void KVWorldTest::validWorldIsRead()
{
    // Supp_AddWld returns 1 on success and leaves the error empty; new_IApp then builds
    // theOnlyIApp from the world that was read.
    QCOMPARE(Supp_AddWld(m_path.toStdWString()), 1);
    QVERIFY(Supp_WldError().IsEmpty());
    QCOMPARE(wide(Supp_WldPath()), m_path);
    new_IApp(1);
    QCOMPARE(QString::fromWCharArray(theOnlyIApp->worldFile()), m_path);

    KVPtr<IConfigParam> config = theOnlyIApp.query<IConfigParam>();
    KVPtr<IParam> numbers(config->child("numbers", 0));
    CKVVariant v;
    QCOMPARE(numbers->getValue("big", &v), 1);
    QCOMPARE(int(v.kind()), int(KVT_LONG));
    // 5000000000 needs more than 32 bits, so type="long" must keep the whole value.
    QCOMPARE(v.lVal, 5000000000L);
    QCOMPARE(numbers->getValue("ratio", &v), 1);
    // The text " 0.55 " has spaces round it and still reads as 0.55.
    QCOMPARE(v.asDouble(), 0.55);
    // v still holds the double from the read above; a miss returns 0 and empties it.
    QCOMPARE(numbers->getValue("absent", &v), 0);
    QVERIFY(v.isEmpty());

    KVPtr<IProfile> profile = theOnlyIApp.query<IProfile>();
    KVPtr<IParam> plugins(profile->section("Plugins", 0));
    QVERIFY(plugins);
    QCOMPARE(namesOf(plugins->values()), QStringList{QStringLiteral("Qt")});
    QCOMPARE(textOf(plugins.get(), "Qt"), QStringLiteral("LGPL"));
}

void KVWorldTest::hotKeysInFileOrder()
{
    QCOMPARE(Supp_AddWld(m_path.toStdWString()), 1);
    new_IApp(1);
    KVPtr<IParam> params = theOnlyIApp.query<IParam>();
    QVERIFY(params);
    KVPtr<IParam> hotKeys(params->child("HotKeys", 0));
    QVERIFY(hotKeys);
    const QStringList names = namesOf(hotKeys->children());
    // Children come in file order, not sorted: alphabetically Arc would come first.
    QCOMPARE(names, (QStringList{QStringLiteral("Zoom"), QStringLiteral("Arc"), QStringLiteral("Grüße")}));

    QStringList seen;
    for (const QString &name : names) {
        KVPtr<IParam> item(hotKeys->child(name.toUtf8().constData(), 0));
        QVERIFY(item);
        CKVVariant type;
        // Only Arc has a Type; for the others getValue fails and t is 0. && binds tighter than ?:,
        // so the whole condition picks asInt or 0.
        const int t = item->getValue("Type", &type) && type.isInteger() ? type.asInt() : 0;
        seen << QStringLiteral("%1 %2 %3").arg(textOf(item.get(), "HotKey"), textOf(item.get(), "Command")).arg(t);
    }
    QCOMPARE(seen, (QStringList{QStringLiteral("Ctrl+Z zoom 0"), QStringLiteral("Ctrl+Shift+A arc 2"),
                                QString::fromUcs4(U"F3 grüße \U0001D11E 0")}));

    // Without asking for wide text the value comes as narrow (UTF-8) text.
    KVPtr<IParam> arc(hotKeys->child("Arc", 0));
    CKVVariant narrow;
    QCOMPARE(arc->getValue("Command", &narrow), 1);
    QCOMPARE(int(narrow.kind()), int(KVT_STR));
    QCOMPARE(QByteArray(narrow.pszVal), QByteArray("arc"));
}

void KVWorldTest::configurationLookups()
{
    QCOMPARE(Supp_AddWld(m_path.toStdWString()), 1);
    new_IApp(1);
    KVPtr<IConfigParam> config = theOnlyIApp.query<IConfigParam>();
    QVERIFY(config);
    // Counting before and after proves that a failed lookup adds no node.
    const int before = config->childCount();
    QVERIFY(!config->child("NoSuchTree", 0)); // looking does not create
    QCOMPARE(config->childCount(), before);

    KVPtr<IParam> prefTree(config->child("PrefTree", 0));
    QVERIFY(prefTree);
    QCOMPARE(textOf(prefTree.get(), "Section"), QStringLiteral("sysvars"));
    QCOMPARE(namesOf(prefTree->children()), QStringList{QStringLiteral("Drawing")});
    // A backslash separates levels, so one call reaches a node three levels down.
    KVPtr<IParam> osmode(config->child("PrefTree\\Drawing\\osmode", 0));
    QVERIFY(osmode);
    QCOMPARE(textOf(osmode.get(), "Key"), QStringLiteral("osmode"));
    CKVVariant sysvar;
    QCOMPARE(osmode->getValue("sysvar", &sysvar), 1);
    QVERIFY(!config->child("prefTree", 0)); // names are case-sensitive

    KVPtr<IParam> link(config->child("configman\\commands\\license_agreement_link", 0));
    QVERIFY(link);
    QCOMPARE(textOf(link.get(), "Keyword"), QStringLiteral("License.pdf"));
    QVERIFY(!config->child("configman\\commands\\nothing", 0));

    // The configuration root answers IConfigParam; the nodes below it only IParam.
    void *p = nullptr;
    // QueryInterface returns 0 for an interface the object lacks and 1 for one it has, putting
    // into p a reference that the next line gives back.
    QCOMPARE(link->QueryInterface(KV_TYPEOF(IConfigParam), &p), 0);
    QCOMPARE(config->QueryInterface(KV_TYPEOF(IParam), &p), 1);
    static_cast<IParam *>(p)->Release();
}

// Libraries that need the world's configuration before (or without) an application object
// read it from the registration; what they change stays in their copy.
void KVWorldTest::registeredConfigurationIsACopy()
{
    QCOMPARE(Supp_AddWld(m_path.toStdWString()), 1);
    // Supp_WldConfig works before any application object exists and hands out a new copy on each
    // call.
    KVPtr<IConfigParam> first(Supp_WldConfig());
    QVERIFY(first);
    KVPtr<IParam> link(first->child("configman\\commands\\license_agreement_link", 0));
    QCOMPARE(textOf(link.get(), "Keyword"), QStringLiteral("License.pdf"));
    CKVVariant changed;
    changed = "Other.pdf";
    // The change is made in the first copy only; the second copy and the application's tree below
    // both still read License.pdf.
    QCOMPARE(link->setValue("Keyword", &changed), 1);

    KVPtr<IConfigParam> second(Supp_WldConfig());
    KVPtr<IParam> again(second->child("configman\\commands\\license_agreement_link", 0));
    QCOMPARE(textOf(again.get(), "Keyword"), QStringLiteral("License.pdf"));
    new_IApp(1);
    KVPtr<IConfigParam> appConfig = theOnlyIApp.query<IConfigParam>();
    KVPtr<IParam> appLink(appConfig->child("configman\\commands\\license_agreement_link", 0));
    QCOMPARE(textOf(appLink.get(), "Keyword"), QStringLiteral("License.pdf"));

    // A refused world leaves an empty tree, not the last good one.
    const QString broken = m_dir.path() + QStringLiteral("/broken.wld");
    writeFile(broken, "<world version=\"2\"/>");
    // ignoreMessage must come before the call that warns; an ignore with no matching warning fails
    // the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unsupported version")));
    QCOMPARE(Supp_AddWld(broken.toStdWString()), 0);
    KVPtr<IConfigParam> empty(Supp_WldConfig());
    QVERIFY(empty);
    // The refused version-2 world still leaves a configuration object, but one with no children.
    QCOMPARE(empty->childCount(), 0);
}

void KVWorldTest::standardFolders()
{
    QCOMPARE(Supp_AddWld(m_path.toStdWString()), 1);
    new_IApp(1);
    KVPtr<IStdDirs> dirs = theOnlyIApp.query<IStdDirs>();
    QVERIFY(dirs);
    // Each SHX entry maps in place: "fonts" is taken relative to the world file's folder, the
    // empty entry stays empty, /opt/shx is kept, and ${CONFIG}/f expands under the application's
    // folder in XDG_CONFIG_HOME; joining with ';' keeps the empty entry as ";;".
    const QString expected = QStringList{QDir::toNativeSeparators(m_dir.path() + QStringLiteral("/fonts")), QString(),
                                         QStringLiteral("/opt/shx"),
                                         m_dir.path() + QStringLiteral("/config/Mereton/Quadrel/f")}
                                 .join(QLatin1Char(';'));
    CKVVariant narrow;
    // With no wide request the folders come as narrow UTF-8 text.
    QCOMPARE(dirs->getDir("SHX", &narrow, 0), 1);
    QCOMPARE(int(narrow.kind()), int(KVT_STR));
    QCOMPARE(QString::fromUtf8(narrow.pszVal), expected);
    CKVVariant wideText;
    wideText.requestWide();
    // Folder names are looked up without regard to case, so "shx" finds SHX, unlike configuration
    // names.
    QCOMPARE(dirs->getDir("shx", &wideText, 0), 1);
    QCOMPARE(wide(wideText.asStringW()), expected);
    CKVVariant none;
    none = 3;
    // No FONTS folder is declared: getDir returns 0 and empties the variant that held 3.
    QCOMPARE(dirs->getDir("FONTS", &none, 0), 0);
    QVERIFY(none.isEmpty());
}

void KVWorldTest::interiorFolderAndMode()
{
    QCOMPARE(Supp_AddWld(m_path.toStdWString()), 1);
    new_IApp(1);
    KVPtr<IAppInterior> interior = theOnlyIApp.query<IAppInterior>();
    QVERIFY(interior);
    const QString folder = m_dir.path() + QStringLiteral("/state");
    QVERIFY(!QFileInfo::exists(folder));
    // The relative interior folder "state" is taken relative to the world file's folder.
    QCOMPARE(QString::fromWCharArray(interior->folder()), folder);
    QVERIFY(QFileInfo(folder).isDir()); // made on first ask, so the dock layout can be written there
    QCOMPARE(interior->mode(), 1);
}

void KVWorldTest::missingWorldGivesDefaults()
{
    const QString missing = m_dir.path() + QStringLiteral("/none.wld");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not exist")));
    // A missing file is refused with 0 and a warning, and the error names the path.
    QCOMPARE(Supp_AddWld(missing.toStdWString()), 0);
    QVERIFY(wide(Supp_WldError()).contains(missing));
    // The application object is still made, with an empty world path and empty trees.
    new_IApp(1);
    QCOMPARE(QString::fromWCharArray(theOnlyIApp->worldFile()), QString());
    KVPtr<IParam> params = theOnlyIApp.query<IParam>();
    QVERIFY(params && !params->child("HotKeys", 0));
    KVPtr<IConfigParam> config = theOnlyIApp.query<IConfigParam>();
    QVERIFY(config && !config->child("PrefTree", 0));
    KVPtr<IAppInterior> interior = theOnlyIApp.query<IAppInterior>();
    // With no world, the interior folder is the application's folder under XDG_CONFIG_HOME and the
    // mode is 0.
    QCOMPARE(QString::fromWCharArray(interior->folder()), m_dir.path() + QStringLiteral("/config/Mereton/Quadrel"));
    QCOMPARE(interior->mode(), 0);
    CKVVariant v;
    QCOMPARE(theOnlyIApp.query<IStdDirs>()->getDir("SHX", &v, 0), 0);
    KVPtr<IProfile> profile = theOnlyIApp.query<IProfile>();
    QVERIFY(!profile->section("Plugins", 0));
}

void KVWorldTest::malformedWorldIsRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("line");
    // line is the number expected in the "path:line:" prefix; a null reason checks only that
    // prefix, since every text contains the empty string.
    QTest::newRow("not XML") << QByteArray("<world version=\"1\">\n<params>\n</world>\n") << QString() << 3;
    // The file's name holds what a message's placeholders look like: it is named as it is.
    QTest::newRow("not XML, named %2 %3 %4") << QByteArray("<world version=\"1\">\n<params>\n</world>\n") << QString()
                                              << 3;
    QTest::newRow("empty file") << QByteArray() << QString() << 1;
    QTest::newRow("other root") << QByteArray("<settings/>") << QStringLiteral("not <world>") << 1;
    QTest::newRow("no version") << QByteArray("<world/>") << QStringLiteral("unsupported version") << 1;
    QTest::newRow("unknown element") << QByteArray("<world version=\"1\">\n\n<hotkeys/></world>")
                                     << QStringLiteral("unexpected <hotkeys>") << 3;
    QTest::newRow("unknown attribute") << QByteArray("<world version=\"1\"><interior fodler=\"x\"/></world>")
                                       << QStringLiteral("unknown attribute \"fodler\"") << 1;
    QTest::newRow("bad int") << QByteArray("<world version=\"1\"><params><param name=\"a\">\n"
                                           "<value name=\"Type\" type=\"int\">one</value></param></params></world>")
                             << QStringLiteral("\"one\" is not an int") << 2;
    QTest::newRow("unknown type") << QByteArray("<world version=\"1\"><config><param name=\"a\">"
                                                "<value name=\"x\" type=\"bool\">1</value></param></config></world>")
                                  << QStringLiteral("unknown value type \"bool\"") << 1;
    QTest::newRow("duplicate param") << QByteArray("<world version=\"1\"><params><param name=\"HotKeys\"/>\n"
                                                   "<param name=\"HotKeys\"/></params></world>")
                                     << QStringLiteral("parameter \"HotKeys\" given twice") << 2;
    QTest::newRow("duplicate value") << QByteArray("<world version=\"1\"><params><param name=\"a\">"
                                                   "<value name=\"x\">1</value><value name=\"x\">2</value>"
                                                   "</param></params></world>")
                                     << QStringLiteral("value \"x\" given twice") << 1;
    QTest::newRow("nameless param") << QByteArray("<world version=\"1\"><params><param/></params></world>")
                                    << QStringLiteral("needs a non-empty \"name\"") << 1;
    QTest::newRow("backslash in a name") << QByteArray("<world version=\"1\"><config><param name=\"a\\b\"/></config></world>")
                                         << QStringLiteral("holds a backslash") << 1;
    QTest::newRow("backslash in a section name")
        << QByteArray("<world version=\"1\"><profile><section name=\"a\\b\"/></profile></world>")
        << QStringLiteral("section name \"a\\\\b\" holds a backslash") << 1; // the message escapes it
    QTest::newRow("unknown variable") << QByteArray("<world version=\"1\"><dirs><dir name=\"SHX\">${FONTS}</dir></dirs></world>")
                                      << QStringLiteral("unknown variable ${FONTS}") << 1;
    QTest::newRow("bad mode") << QByteArray("<world version=\"1\"><interior mode=\"yes\"/></world>")
                              << QStringLiteral("mode \"yes\" is not a number") << 1;
    QTest::newRow("stray text") << QByteArray("<world version=\"1\"><params>HotKeys</params></world>")
                                << QStringLiteral("unexpected text inside <params>") << 1;
    QTest::newRow("two params blocks") << QByteArray("<world version=\"1\"><params/><params/></world>")
                                       << QStringLiteral("<params> given twice") << 1;
    // The CR LF reaches the parser as one LF under XML's end-of-line rule, and the quote writes
    // the newline and tab as \n and \t so the message stays on one line.
    QTest::newRow("control characters quoted") << QByteArray("<world version=\"1\"><params><param name=\"a\">\n"
                                                             "<value name=\"n\" type=\"int\">1\r\n\t2</value>"
                                                             "</param></params></world>")
                                               << QStringLiteral("\"1\\n\\t2\" is not an int") << 2;
    // 100000 x's and then 7777: the quote keeps the end of the text and cuts the start, so the
    // message stays under the length bound checked below.
    QTest::newRow("long text quoted") << QByteArray("<world version=\"1\"><params><param name=\"a\"><value name=\"n\" type=\"int\">"
                                                    + QByteArray(100000, 'x') + "7777</value></param></params></world>")
                                      << QStringLiteral("xxx7777\" is not an int") << 1; // the end kept
    // Quotes cut at both ends of a run of characters outside the first plane (surrogate pairs):
    // the one-character shift puts the cut inside a pair in one of the two rows.
    const QByteArray faces = QString::fromUcs4(U"\U0001F600").repeated(20000).toUtf8();
    for (const QByteArray &shift : {QByteArray(), QByteArray("x")}) {
        // addRow puts the shift's size into the tag, giving one row for 0 extra characters and one
        // for 1.
        QTest::addRow("pairs across the cut, shifted by %d", shift.size())
            << QByteArray("<world version=\"1\"><params><param name=\"a\"><value name=\"n\" type=\"int\">" + shift + faces
                          + shift + "</value></param></params></world>")
            << QStringLiteral("\" is not an int") << 1;
    }
    // A file in UTF-16 whose attribute name holds half a surrogate pair.
    const QString lone = QStringLiteral("<world version=\"1\"><interior f") + QChar(0xD800)
                         + QStringLiteral("x=\"1\"/></world>");
    // \xFF\xFE is the UTF-16 little-endian byte-order mark, and the rest is the text's 16-bit
    // units as held in memory; the half pair is quoted as U+FFFD.
    QTest::newRow("lone surrogate in a quoted name")
        << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(lone.utf16()), lone.size() * 2)
        << QStringLiteral("unknown attribute \"f") + QChar(QChar::ReplacementCharacter) + QStringLiteral("x\"") << 1;
    QTest::newRow("document type") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE world>\n<world version=\"1\"/>")
                                   << QStringLiteral("no document type declaration") << 2;
    // 100 KB of text named once and used 5,000 times: half a gigabyte once expanded.
    QByteArray entities("<!DOCTYPE world [<!ENTITY big \"" + QByteArray(100 * 1024, 'x') + "\">]>\n"
                        "<world version=\"1\"><params><param name=\"a\"><value name=\"v\">");
    for (int i = 0; i < 5000; ++i)
        entities += "&big;";
    entities += "</value></param></params></world>\n";
    QTest::newRow("entity blow-up") << entities << QStringLiteral("no document type declaration") << 1;
    // nestedWorld(255) is 257 levels, one past the limit; 40000 levels must give the same refusal.
    QTest::newRow("nested 257 levels") << nestedWorld(255) << QStringLiteral("nest more than 256 levels") << 1;
    QTest::newRow("nested 40,000 levels") << nestedWorld(40000) << QStringLiteral("nest more than 256 levels") << 1;
}

void KVWorldTest::malformedWorldIsRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(int, line);
    // The data tag names the file, so the expected prefix holds the tag as written.
    const QString path = m_dir.path() + QStringLiteral("/%1.wld").arg(QString::fromLatin1(QTest::currentDataTag()));
    writeFile(path, content);
    // Every refusal here warns that built-in defaults are used; the ignore must come before
    // Supp_AddWld.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("built-in defaults are used")));
    QCOMPARE(Supp_AddWld(path.toStdWString()), 0);
    const QString error = wide(Supp_WldError());
    // The prefix is checked exactly, e.g. ".../bad int.wld:2:" for the bad int row.
    QVERIFY2(error.startsWith(path + QStringLiteral(":%1:").arg(line)), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // One printable line of bounded length, whatever text of the file it quotes.
    QVERIFY2(std::none_of(error.begin(), error.end(), [](QChar c) { return c.unicode() < 0x20; }), qPrintable(error));
    // 400 characters beyond the path bound the quote whatever the file's length, as in the
    // 100000-character row.
    QVERIFY2(error.size() < path.size() + 400, qPrintable(error));
    // Whole characters only: no half of a surrogate pair, cut or quoted (the platform's wide
    // text shows a broken one as U+FFFD).
    QVERIFY2(wholeCharacters(error), qPrintable(error));
    // Only the lone-surrogate row expects U+FFFD; in the pair rows a cut must drop the broken
    // half, not replace it.
    QCOMPARE(error.contains(QChar::ReplacementCharacter), reason.contains(QChar::ReplacementCharacter));

    // Nothing of the broken file is used, not even the part before the fault.
    new_IApp(1);
    // Some files are well formed up to the fault, such as a params block holding param a; after a
    // refusal none of it shows: no params and mode 0.
    KVPtr<IParam> params = theOnlyIApp.query<IParam>();
    QCOMPARE(params->childCount(), 0);
    QCOMPARE(theOnlyIApp.query<IAppInterior>()->mode(), 0);
}

void KVWorldTest::samePathIsReadOnce()
{
    QCOMPARE(Supp_AddWld(m_path.toStdWString()), 1);
    // The file is broken after the first read; the second call with the same path still returns 1
    // and the hot keys remain, so it was not read again.
    writeFile(m_path, "broken");
    QCOMPARE(Supp_AddWld(m_path.toStdWString()), 1);
    new_IApp(1);
    KVPtr<IParam> params = theOnlyIApp.query<IParam>();
    KVPtr<IParam> hotKeys(params->child("HotKeys", 0));
    QVERIFY(hotKeys);
}

void KVWorldTest::nestingUpToTheLimitIsRead()
{
    writeFile(m_path, nestedWorld(254)); // with <world> and <config>: 256 levels
    QCOMPARE(Supp_AddWld(m_path.toStdWString()), 1);
    new_IApp(1);
    QStringList path;
    for (int i = 0; i < 254; ++i)
        path << QStringLiteral("p");
    KVPtr<IConfigParam> config = theOnlyIApp.query<IConfigParam>();
    // 254 names "p" joined by backslashes reach the deepest param.
    KVPtr<IParam> deepest(config->child(path.join(QLatin1Char('\\')).toUtf8().constData(), 0));
    QVERIFY(deepest);
    QCOMPARE(deepest->childCount(), 0);
}

void KVWorldTest::worldThatIsNoFileIsRefused_data()
{
    using namespace kvfixtures;
    QTest::addColumn<int>("occupant");
    QTest::addColumn<QString>("reason");
    QTest::newRow("pipe") << int(Pipe) << QStringLiteral("is a pipe, not a file");
    QTest::newRow("link to /dev/zero") << int(LinkToZero) << QStringLiteral("is a device, not a file");
    QTest::newRow("folder") << int(Folder) << QStringLiteral("is a folder, not a file");
    QTest::newRow("larger than 16 MiB") << int(Oversized) << QStringLiteral("is larger than 16 MiB");
}

// Start-up neither blocks on a pipe nor reads a device or a huge file named as the world file.
void KVWorldTest::worldThatIsNoFileIsRefused()
{
    QFETCH(int, occupant);
    QFETCH(QString, reason);
    const QString path = m_dir.path() + QStringLiteral("/%1.wld").arg(QString::fromLatin1(QTest::currentDataTag()));
    // putOccupant places a pipe, a link to /dev/zero, a folder or an oversized file at the path;
    // the refusal comes before any parsing, so the error is just "path: reason" with no line
    // number.
    QVERIFY(kvfixtures::putOccupant(path, kvfixtures::Occupant(occupant)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("built-in defaults are used")));
    QCOMPARE(Supp_AddWld(path.toStdWString()), 0);
    QCOMPARE(wide(Supp_WldError()), path + QStringLiteral(": ") + reason);
}

void KVWorldTest::shippedWorldFile_data()
{
    QTest::addColumn<QString>("hotKey");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("type");
    QTest::newRow("New") << QStringLiteral("Ctrl+N") << QStringLiteral("new") << 0;
    QTest::newRow("Open") << QStringLiteral("Ctrl+O") << QStringLiteral("open") << 0;
    QTest::newRow("Save") << QStringLiteral("Ctrl+S") << QStringLiteral("qsave") << 1;
    QTest::newRow("Plot") << QStringLiteral("Ctrl+P") << QStringLiteral("plot") << 1;
    QTest::newRow("TextScreen") << QStringLiteral("F2") << QStringLiteral("textscr") << 0;
}

void KVWorldTest::shippedWorldFile()
{
    QFETCH(QString, hotKey);
    QFETCH(QString, command);
    QFETCH(int, type);
    // QD_SOURCE_DIR locates the world file kept with the sources; without it the rows are skipped
    // rather than failed.
    const QString source = qEnvironmentVariable("QD_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("QD_SOURCE_DIR is not set");
    const QString path = source + QStringLiteral("/resources/quadrel.wld");
    QCOMPARE(Supp_AddWld(path.toStdWString()), 1);
    new_IApp(1);

    KVPtr<IParam> params = theOnlyIApp.query<IParam>();
    // The data tag is the hot key's name under HotKeys.
    KVPtr<IParam> item(params->child(QByteArray("HotKeys\\" + QByteArray(QTest::currentDataTag())).constData(), 0));
    QVERIFY(item);
    QCOMPARE(textOf(item.get(), "HotKey"), hotKey);
    QCOMPARE(textOf(item.get(), "Command"), command);
    CKVVariant t;
    QCOMPARE(item->getValue("Type", &t), 1);
    QCOMPARE(t.asInt(), type);

    KVPtr<IConfigParam> config = theOnlyIApp.query<IConfigParam>();
    KVPtr<IParam> link(config->child("configman\\commands\\license_agreement_link", 0));
    QCOMPARE(textOf(link.get(), "Keyword"), QStringLiteral("License.pdf"));
    QVERIFY(KVPtr<IParam>(config->child("PrefTree", 0)));
    KVPtr<IParam> plugins(theOnlyIApp.query<IProfile>()->section("Plugins", 0));
    QVERIFY(plugins && plugins->valueCount() > 0);
    CKVVariant shx;
    QCOMPARE(theOnlyIApp.query<IStdDirs>()->getDir("SHX", &shx, 0), 1);
    // The SHX list in the resources file starts with a relative fonts entry, resolved against the
    // folder of that world file.
    QVERIFY(QString::fromUtf8(shx.pszVal).startsWith(QDir::toNativeSeparators(source + QStringLiteral("/resources/fonts;"))));
}

QTEST_GUILESS_MAIN(KVWorldTest)
#include "tst_kvworld.moc"
