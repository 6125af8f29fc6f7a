// The XML property document: type codes, the path index and value cache,
// aliases, value writes and conversions, load errors, refused documents and the user copy.
#include "OdqXmlUtils.h"
#include "KVFileFixtures.h"
#include "FileSizeLimit.h"

#include <QVeskMessageBox.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>


// Tests OdqXmlUtils: loading a property document into a path index and a value cache, type codes,
// aliases, SkipBase merging, value writes and the OdVariant conversion functions, load errors and
// refused documents, and the per-user copy of the shipped resource. Most tests build a small
// document in memory with doc(), load it with loadXmlText or loadXml, then check paths(),
// findElement, findValue, typeOf and setValue. The user-copy tests write files below a temporary
// home folder, and cleanup() removes its Odq subtree after each test function. A message-box
// handler installed once records box texts in m_boxes instead of showing them. The metatype
// declaration lets OdVariant be a column in data-driven rows.
Q_DECLARE_METATYPE(OdVariant)

namespace {

// Wraps the given Property elements in a Properties root, the root tag loadXmlText indexes when no
// other is named (rootTagAndBasePath shows another root yields no paths).
QString doc(const QString &properties)
{
    return QStringLiteral("<Properties>") + properties + QStringLiteral("</Properties>");
}

// Renders a value through variantToString's default form, for comparisons and failure messages.
QString text(const OdVariant &value)
{
    return QString::fromStdWString(variantToString(value).str());
}

OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

// The shipped document. loadXml("qrc:/odq_props.xml") reports this as filePath(), and userCopyPath
// derives the user copy's location from it.
const QString resourcePath = QStringLiteral(":/odq_props.xml");

// Returns an empty array when the file cannot be opened, so a missing file and an empty one read
// alike; tests rely on this to check that a copy is gone.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, so a copy can be placed in a version folder that does not
// exist yet. A failed QVERIFY2 here returns from this helper only, but the failure is still
// recorded for the test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

QString sha256(const QString &path)
{
    // Lowercase hex SHA-256 of the file's bytes, the same form saveXml stores in BaseHash (see
    // saveWritesUserCopy).
    return QString::fromLatin1(QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256).toHex());
}

// A property document with `depth` elements nested in each other under the root.
QByteArray nestedDocument(int depth)
{
    // One real property comes first, so an accepted document still indexes Vars/meter. With depth
    // 2 the result ends "<a><a></a></a></Properties>"; refusedDocuments shows a depth of 63
    // accepted and 64 refused.
    QByteArray text = "<Properties><Property Path=\"Vars\" Name=\"meter\" Type=\"int\" Value=\"2\"/>";
    text.reserve(text.size() + depth * 9 + 20);
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</Properties>";
}

// An internal entity of `size` characters referenced `references` times.
QByteArray entityDocument(int size, int references)
{
    // All references sit in one attribute value. Expanded, the text would be size times references
    // characters, so 1000 and 50 give 50,000.
    QByteArray text = "<!DOCTYPE Properties [<!ENTITY e \"" + QByteArray(size, 'x')
        + "\">]><Properties><Property Path=\"Vars\" Name=\"meter\" Type=\"int\" Value=\"2\" VisibleName=\"";
    for (int i = 0; i < references; ++i)
        text += "&e;";
    return text + "\"/></Properties>";
}

// The full paths of the elements that carry Skip="true", in document order.
QStringList skipped(const OdqXmlUtils &xml)
{
    QStringList paths;
    // elementsByTagName finds Property elements at any depth, in document order, so the list order
    // follows the text and not the order of the marking.
    const QDomNodeList elements = xml.document().elementsByTagName("Property");
    for (int i = 0; i < elements.count(); ++i) {
        const QDomElement element = elements.at(i).toElement();
        if (element.attribute("Skip") == QLatin1String("true"))
            paths << OdqXmlUtils::elementPath(element);
    }
    return paths;
}

} // namespace

// Data-driven slots pair with a _data slot that supplies their rows; initTestCase runs once and
// cleanup after each test function.
class XmlUtilsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void typeCodes_data();
    void typeCodes();
    void cachedValues_data();
    void cachedValues();
    void duplicatePaths();
    void skipBase();
    void skipBaseNestedBelowRoot();
    void skipBaseMarks_data();
    void skipBaseMarks();
    void manySkipBaseEntries();
    void aliases();
    void aliasCycleEnds();
    void longAliasChains();
    void rootTagAndBasePath();
    void loadErrors_data();
    void loadErrors();
    void failedLoadKeepsDocument();
    void refusedDocuments_data();
    void refusedDocuments();
    void setValue_data();
    void setValue();
    void setValueCreatesElement();
    void conversions();

    void userCopyPath();
    void userCopyUse_data();
    void userCopyUse();
    void unusableCopyGoesToFreeName();
    void saveWritesUserCopy();
    void saveWithoutChangeOrFromText();
    void resetDeletesUserCopy();
    void unwritableTargetFails_data();
    void unwritableTargetFails();
    void fullDiskKeepsPreviousCopy_data();
    void fullDiskKeepsPreviousCopy();
    void userCopyThatIsNoFile_data();
    void userCopyThatIsNoFile();

private:
    // Passing false computes the path without creating its folder (see userCopyPath), so tests can
    // write or check it without side effects.
    QString copyPath() const { return OdqXmlUtils::userCopyPath(resourcePath, false); }
    // Texts of the message boxes requested since the last cleanup, in request order.
    QStringList m_boxes;
    // Serves as HOME for the whole run; the folder and everything below it go when the test object
    // is destroyed.
    QTemporaryDir m_home;
};

void XmlUtilsTest::initTestCase()
{
    // The user copies go below the home folder: a folder of the test's own.
    QVERIFY(m_home.isValid());
    // HOME must be set before anything calls QDir::homePath, because the user copy path is built
    // from it.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
    // Answering Ok at once keeps a warning box from blocking the run and leaves its text for
    // unwritableTargetFails to check.
    vesk_qt_ui_core::setMessageBoxHandler([this](const vesk_qt_ui_core::MessageBoxRequest &request) {
        m_boxes << request.text;
        return QMessageBox::Ok;
    });
}

void XmlUtilsTest::cleanup()
{
    // Removing the Odq tree means no user copy or .bad file from one test reaches the next.
    m_boxes.clear();
    QDir(QDir::homePath() + QStringLiteral("/Odq")).removeRecursively();
}

void XmlUtilsTest::typeCodes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    // Several names share a code (boolnamed and button, x/y/z and distance), mixed-case names
    // match their lowercase form, and an unknown or empty name gives 5000.
    const QList<QPair<const char *, int>> table = {
        {"string", 5005}, {"combo", 6005}, {"bool", 290}, {"boolpictured", 1290}, {"boolnamed", 1291},
        {"button", 1291}, {"radiobutton", 1292}, {"radio", 1292}, {"int", 5010}, {"double", 5001},
        {"distance", 1041}, {"x", 1041}, {"y", 1041}, {"z", 1041}, {"angle", 50}, {"colorref", 6011},
        {"odcolor", 5011}, {"linetype", 6012}, {"lineweight", 6013}, {"transparency", 6014}, {"folder", 6006},
        {"image", 1204}, {"grid", 1200}, {"tree", 1201}, {"palette", 1202}, {"filedialog", 1203},
        {"category", 1205}, {"ref", 1206}, {"Bool", 290}, {"COLORREF", 6011}, {"unknown", 5000}, {"", 5000},
    };
    for (const auto &row : table)
        QTest::newRow(row.first[0] ? row.first : "empty") << QString::fromLatin1(row.first) << row.second;
}

void XmlUtilsTest::typeCodes()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QCOMPARE(propTypeByName(name), code);

    OdqXmlUtils xml;
    QVERIFY(xml.loadXmlText(doc(QStringLiteral("<Property Name=\"p\" Type=\"%1\" Value=\"1\"/>").arg(name))).isEmpty());
    // The loaded element must report the same code through typeOf. A "ref" element is followed to
    // its target, the path "1", which does not exist, so it answers 5000 like an unknown type.
    QCOMPARE(xml.typeOf(QStringLiteral("p")), code == 1206 ? 5000 : code); // an alias to "1" has no target
}

void XmlUtilsTest::cachedValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<OdVariant>("expected");

    // The rows show how loading turns Value text into a cached value by Type: boolnamed and button
    // are true whatever the text, an empty radio keeps an empty string, a number with trailing
    // letters gives 0, and colorref and unknown types stay text.
    QTest::newRow("no type is string") << QString() << "abc" << OdVariant(OdString(L"abc"));
    QTest::newRow("bool true") << "bool" << "true" << OdVariant(true);
    QTest::newRow("bool 0") << "bool" << "0" << OdVariant(false);
    QTest::newRow("bool 1") << "bool" << "1" << OdVariant(true);
    QTest::newRow("bool empty") << "bool" << "" << OdVariant(false);
    QTest::newRow("boolpictured FALSE") << "boolpictured" << "FALSE" << OdVariant(false);
    QTest::newRow("boolnamed always true") << "boolnamed" << "false" << OdVariant(true);
    QTest::newRow("button always true") << "button" << "" << OdVariant(true);
    QTest::newRow("radio empty keeps text") << "radio" << "" << OdVariant(OdString());
    QTest::newRow("radio false") << "radio" << "false" << OdVariant(false);
    QTest::newRow("radiobutton yes") << "radiobutton" << "yes" << OdVariant(true);
    QTest::newRow("int") << "int" << "-42" << OdVariant(OdInt32(-42));
    QTest::newRow("int not a number") << "int" << "12abc" << OdVariant(OdInt32(0));
    QTest::newRow("double") << "double" << "2.5" << OdVariant(2.5);
    QTest::newRow("distance not a number") << "distance" << "x" << OdVariant(0.0);
    QTest::newRow("angle exponent") << "angle" << "1e3" << OdVariant(1000.0);
    QTest::newRow("colorref is text") << "colorref" << "0xFFFFFF" << OdVariant(OdString(L"0xFFFFFF"));
    QTest::newRow("unknown type is text") << "whatever" << "7" << OdVariant(OdString(L"7"));
}

void XmlUtilsTest::cachedValues()
{
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(OdVariant, expected);

    // Only the first row has a null type; it drops the Type attribute entirely instead of writing
    // Type="".
    const QString typeAttribute = type.isNull() ? QString() : QStringLiteral(" Type=\"%1\"").arg(type);
    OdqXmlUtils xml;
    QVERIFY(xml.loadXmlText(doc(QStringLiteral("<Property Path=\"A\" Name=\"p\"%1 Value=\"%2\"/>").arg(typeAttribute, value)))
                .isEmpty());
    OdVariant cached;
    QVERIFY(xml.findValue(OdString(L"A/p"), cached));
    // The variant types are compared first, so an int 0 and a double 0.0 cannot pass as equal; the
    // content check then prints the cached text when it fails.
    QCOMPARE(int(cached.varType()), int(expected.varType()));
    QVERIFY2(cached == expected, qPrintable(text(cached)));
}

void XmlUtilsTest::duplicatePaths()
{
    OdqXmlUtils xml;
    QVERIFY(xml.loadXmlText(doc("<Property Path=\"A\" Name=\"p\" Type=\"int\" Value=\"1\" Tag=\"first\"/>"
                                "<Property Path=\"A\" Name=\"p\" Type=\"int\" Value=\"2\" Tag=\"second\"/>"))
                .isEmpty());
    // Both elements stay in the index, yet findElement answers the later one while findValue
    // answers the earlier one's value, 1.
    QCOMPARE(xml.paths(), QStringList({"A/p", "A/p"}));
    QCOMPARE(xml.findElement("A/p").attribute("Tag"), QStringLiteral("second"));
    OdVariant value;
    QVERIFY(xml.findValue(OdString(L"A/p"), value));
    QCOMPARE(variantToInt(value), 1);

    // A read after a write answers the written value.
    QVERIFY(xml.setValue(OdString(L"A/p"), OdVariant(OdInt32(7))));
    QVERIFY(xml.findValue(OdString(L"A/p"), value));
    QCOMPARE(variantToInt(value), 7);
    QCOMPARE(xml.findElement("A/p").attribute("Value"), QStringLiteral("7"));
}

void XmlUtilsTest::skipBase()
{
    OdqXmlUtils xml;
    // The SkipBase element for A follows A and A/b. It marks them with Skip="true" and is itself
    // removed, so five elements load as four. Ab only shares letters with A and is not below it.
    QVERIFY(xml.loadXmlText(doc("<Property Name=\"A\"/>"
                                "<Property Path=\"A\" Name=\"b\"/>"
                                "<Property Name=\"Ab\"/>"
                                "<Property Name=\"A\" SkipBase=\"true\" Tag=\"base\"/>"
                                "<Property Name=\"C\" SkipBase=\"true\"/>"))
                .isEmpty());
    QCOMPARE(xml.paths(), QStringList({"A", "A/b", "Ab", "C"}));
    QCOMPARE(xml.findElement("A").attribute("Skip"), QStringLiteral("true"));
    // Attributes of the SkipBase element, here its Tag, are not copied onto the element it marks.
    QCOMPARE(xml.findElement("A").attribute("Tag"), QString());
    QCOMPARE(xml.findElement("A/b").attribute("Skip"), QStringLiteral("true"));
    QVERIFY(!xml.findElement("Ab").hasAttribute("Skip"));
    // A SkipBase whose path did not occur before is an ordinary element.
    QVERIFY(!xml.findElement("C").hasAttribute("Skip"));
    QCOMPARE(xml.document().elementsByTagName("Property").count(), 4);
}

void XmlUtilsTest::skipBaseNestedBelowRoot()
{
    OdqXmlUtils xml;
    // SkipBase is handled below a grouping element too, and "1" counts as true. The removed
    // element takes its child with it, so "inner" is neither indexed nor kept.
    QVERIFY(xml.loadXmlText(doc("<Group>"
                                "<Property Name=\"A\"/>"
                                "<Property Name=\"A\" SkipBase=\"1\"><Property Name=\"inner\"/></Property>"
                                "<Property Name=\"B\"/>"
                                "</Group>"))
                .isEmpty());
    QCOMPARE(xml.paths(), QStringList({"A", "B"}));
    QCOMPARE(xml.findElement("A").attribute("Skip"), QStringLiteral("true"));
    QCOMPARE(xml.document().elementsByTagName("Property").count(), 2);
}

void XmlUtilsTest::skipBaseMarks_data()
{
    // Tokens are separated by spaces and loaded in order. For example, "A/x A A/y A!" marks A and
    // A/y but not A/x, because A/x comes before the first A. Only elements between that first
    // element and the SkipBase, at that path or below it, are marked.
    QTest::addColumn<QString>("properties"); // "path" or "path!" for a SkipBase element
    QTest::addColumn<QStringList>("marked");

    QTest::newRow("sub-path before the first element stays")
        << "A/x A A/y A!" << QStringList{"A", "A/y"};
    QTest::newRow("second SkipBase reaches the newer elements")
        << "A A/a A! A/b A!" << QStringList{"A", "A/a", "A/b"};
    QTest::newRow("nested targets")
        << "A A/b A/b/c A/b! A/d A!" << QStringList{"A", "A/b", "A/b/c", "A/d"};
    QTest::newRow("sibling of the target stays")
        << "A/b A/c A/b!" << QStringList{"A/b"};
    QTest::newRow("same letters, other path")
        << "A Ab A/b Ab/c A!" << QStringList{"A", "A/b"};
    QTest::newRow("elements after the SkipBase stay")
        << "A A! A/late" << QStringList{"A"};
    QTest::newRow("empty segment is below its parent")
        << "A A//b A!" << QStringList{"A", "A//b"};
    // B! marks B and B/x, and A! marks A and A/x. skipped() reports them in document order, so the
    // lists interleave.
    QTest::newRow("each path keeps its own first position")
        << "B A B/x A/x B! A!" << QStringList{"B", "A", "B/x", "A/x"};
}

void XmlUtilsTest::skipBaseMarks()
{
    QFETCH(QString, properties);
    QFETCH(QStringList, marked);

    QString text;
    for (QString path : properties.split(' ')) {
        const bool skipBase = path.endsWith('!');
        path.remove('!');
        // The split is at the last slash. A token without one gets an empty Path, and "A//b" gives
        // Path "A/" and Name "b".
        const int cut = path.lastIndexOf('/');
        text += QStringLiteral("<Property Path=\"%1\" Name=\"%2\"%3/>")
                    .arg(cut < 0 ? QString() : path.left(cut), path.mid(cut + 1),
                         skipBase ? QStringLiteral(" SkipBase=\"true\"") : QString());
    }
    OdqXmlUtils xml;
    QVERIFY(xml.loadXmlText(doc(text)).isEmpty());
    xml.paths();
    QCOMPARE(skipped(xml), marked);
}

void XmlUtilsTest::manySkipBaseEntries()
{
    // Each SkipBase of one path follows a new sub-property of it; then as many
    // other paths, each replaced once at the end.
    const int count = 3000;
    // 1 + 3000 + 3000 = 6001 paths. Every one of them ends up marked, and every SkipBase element
    // is removed, so the element count equals the path count.
    QString text = QStringLiteral("<Property Name=\"A\"/>");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<Property Path=\"A\" Name=\"p%1\"/><Property Name=\"A\" SkipBase=\"true\"/>").arg(i);
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<Property Name=\"P%1\"/>").arg(i);
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<Property Name=\"P%1\" SkipBase=\"1\"/>").arg(i);

    OdqXmlUtils xml;
    QVERIFY(xml.loadXmlText(doc(text)).isEmpty());
    const QStringList paths = xml.paths();
    QCOMPARE(paths.size(), 2 * count + 1);
    QCOMPARE(skipped(xml), paths);
    QCOMPARE(xml.document().elementsByTagName("Property").count(), 2 * count + 1);
}

void XmlUtilsTest::aliases()
{
    OdqXmlUtils xml;
    // V/early comes before its target and caches its own Value text. V/late comes after its target
    // and caches the target's int. V/chain uses a capitalised "Ref" and goes through V/late.
    QVERIFY(xml.loadXmlText(doc("<Property Path=\"V\" Name=\"early\" Type=\"ref\" Value=\"O/color\"/>"
                                "<Property Path=\"O\" Name=\"color\" Type=\"colorref\" Value=\"0xFFFFFF\"/>"
                                "<Property Path=\"O\" Name=\"n\" Type=\"int\" Value=\"5\"/>"
                                "<Property Path=\"V\" Name=\"late\" Type=\"ref\" Value=\"O/n\"/>"
                                "<Property Path=\"V\" Name=\"chain\" Type=\"Ref\" Value=\"V/late\"/>"
                                "<Property Path=\"V\" Name=\"lost\" Type=\"ref\" Value=\"O/none\"/>"))
                .isEmpty());
    OdVariant value;
    QVERIFY(xml.findValue(OdString(L"V/early"), value));
    QCOMPARE(text(value), QStringLiteral("O/color"));
    QVERIFY(xml.findValue(OdString(L"V/late"), value));
    QCOMPARE(int(value.varType()), int(OdVariant::kInt32));
    QCOMPARE(variantToInt(value), 5);

    // typeOf follows aliases whatever their order in the document, and answers 5000 when a target
    // or the asked path is missing.
    QCOMPARE(xml.typeOf("V/early"), 6011);
    QCOMPARE(xml.typeOf("V/chain"), 5010);
    QCOMPARE(xml.typeOf("V/lost"), 5000);
    QCOMPARE(xml.typeOf("V/none"), 5000);

    // Writing an alias writes its target, in the target's form.
    QVERIFY(xml.setValue(OdString(L"V/chain"), OdVariant(OdString(L"9"))));
    QCOMPARE(xml.findElement("O/n").attribute("Value"), QStringLiteral("9"));
    // The int 255 is stored in the colorref target's hex text form, as setValue_data also shows.
    QVERIFY(xml.setValue(OdString(L"V/early"), OdVariant(OdInt32(255))));
    QCOMPARE(xml.findElement("O/color").attribute("Value"), QStringLiteral("0x0000ff"));
    QVERIFY(!xml.setValue(OdString(L"V/lost"), OdVariant(OdInt32(1))));
}

void XmlUtilsTest::aliasCycleEnds()
{
    OdqXmlUtils xml;
    QVERIFY(xml.loadXmlText(doc("<Property Path=\"V\" Name=\"a\" Type=\"ref\" Value=\"V/b\"/>"
                                "<Property Path=\"V\" Name=\"b\" Type=\"ref\" Value=\"V/a\"/>"
                                "<Property Path=\"V\" Name=\"self\" Type=\"ref\" Value=\"V/self\"/>"))
                .isEmpty());
    // Both a two-element cycle and a self-reference end in 5000 rather than looping. A write
    // through a cycle fails and leaves the document unmodified.
    QCOMPARE(xml.typeOf("V/a"), 5000);
    QCOMPARE(xml.typeOf("V/self"), 5000);
    QVERIFY(!xml.setValue(OdString(L"V/a"), OdVariant(OdInt32(1))));
    QVERIFY(!xml.isModified());
}

void XmlUtilsTest::longAliasChains()
{
    // V/a0 -> V/a1 -> ... -> V/a1999 -> O/n (an int), and a cycle W/c0 -> ... -> W/c1999 -> W/c0.
    const int count = 2000;
    QString text = QStringLiteral("<Property Path=\"O\" Name=\"n\" Type=\"int\" Value=\"5\"/>");
    for (int i = 0; i < count; ++i) {
        // The two arg calls fill %1 and then %2, in turn. The last V element points at O/n, and (i
        // + 1) % count closes the W chain back to W/c0.
        text += QStringLiteral("<Property Path=\"V\" Name=\"a%1\" Type=\"ref\" Value=\"%2\"/>")
                    .arg(i)
                    .arg(i + 1 < count ? QStringLiteral("V/a%1").arg(i + 1) : QStringLiteral("O/n"));
        text += QStringLiteral("<Property Path=\"W\" Name=\"c%1\" Type=\"ref\" Value=\"W/c%2\"/>").arg(i).arg((i + 1) % count);
    }
    OdqXmlUtils xml;
    QVERIFY(xml.loadXmlText(doc(text)).isEmpty());
    // Lookups start from the end, the middle and the start of each 2000-long chain, so no single
    // starting point decides the result.
    for (int i : {count - 1, count / 2, 0, 1}) {
        QCOMPARE(xml.typeOf(QStringLiteral("V/a%1").arg(i)), 5010);
        QCOMPARE(xml.typeOf(QStringLiteral("W/c%1").arg(i)), 5000);
    }
    QVERIFY(!xml.setValue(OdString(L"W/c7"), OdVariant(OdInt32(1))));
    QVERIFY(xml.setValue(OdString(L"V/a0"), OdVariant(OdInt32(9))));
    QCOMPARE(xml.findElement("O/n").attribute("Value"), QStringLiteral("9"));

    // What a look-up remembered goes with the document it was made for.
    QVERIFY(xml.loadXmlText(doc("<Property Path=\"V\" Name=\"a0\" Type=\"bool\"/>")).isEmpty());
    QCOMPARE(xml.typeOf("V/a0"), 290);
    QCOMPARE(xml.typeOf("V/a1"), 5000);
}

void XmlUtilsTest::rootTagAndBasePath()
{
    OdqXmlUtils xml;
    // A document with another root loads, and isLoaded() is true, but nothing is indexed until the
    // third argument names that root.
    QVERIFY(xml.loadXmlText("<Other><Property Name=\"a\"/></Other>").isEmpty());
    QVERIFY(xml.isLoaded());
    QVERIFY(xml.paths().isEmpty());
    QVERIFY(xml.loadXmlText("<Other><Property Name=\"a\"/></Other>", QString(), "Other").isEmpty());
    QCOMPARE(xml.paths(), QStringList({"a"}));

    // With base path "Vars", only Vars and paths below it are indexed. Variables shares the
    // letters but is not below Vars.
    QVERIFY(xml.loadXmlText(doc("<Property Name=\"Vars\"/><Property Path=\"Vars\" Name=\"meter\"/>"
                                "<Property Path=\"Variables\" Name=\"x\"/><Property Path=\"Options\" Name=\"Files\"/>"),
                            "Vars", "Properties")
                .isEmpty());
    QCOMPARE(xml.basePath(), QStringLiteral("Vars"));
    QCOMPARE(xml.paths(), QStringList({"Vars", "Vars/meter"}));
}

void XmlUtilsTest::loadErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("useUserCopy");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("empty path, nothing loaded") << QString() << false << "^Empty Xml path name\\.$";
    QTest::newRow("empty path with user copy") << QString() << true << "^Empty Xml path name\\.$";
    QTest::newRow("missing file") << "$DIR/none.xml" << false << "^Xml file \"$DIR/none.xml\" was not found\\.$";
    QTest::newRow("missing resource") << "qrc:/none.xml" << true << "^Xml file \":/none.xml\" was not found\\.$";
    QTest::newRow("folder cannot be read") << "$DIR" << false << "^Xml file \"$DIR\" is inaccesible$";
    QTest::newRow("pipe") << "$DIR/pipe.xml" << false << "^Xml file \"$DIR/pipe.xml\" is inaccesible$";
    QTest::newRow("link to /dev/zero") << "$DIR/zero.xml" << false << "^Xml file \"$DIR/zero.xml\" is inaccesible$";
    QTest::newRow("over the size limit") << "$DIR/big.xml" << false << "^Xml file \"$DIR/big.xml\" is inaccesible$";
    QTest::newRow("malformed") << "$DIR/bad.xml" << false
                               << "^.+ - at line 2 column \\d+ of XML file \"$DIR/bad.xml\" $";
}

void XmlUtilsTest::loadErrors()
{
    QFETCH(QString, path);
    QFETCH(bool, useUserCopy);
    QFETCH(QString, pattern);

    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.xml"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("<Properties>\n<Property></Properties>\n");
    bad.close();

    QVERIFY(kvfixtures::putOccupant(dir.filePath("pipe.xml"), kvfixtures::Pipe));
    QVERIFY(kvfixtures::putOccupant(dir.filePath("zero.xml"), kvfixtures::LinkToZero));
    QVERIFY(kvfixtures::putOccupant(dir.filePath("big.xml"), kvfixtures::Oversized));

    path.replace("$DIR", dir.path());
    // The path is substituted literally, but the pattern gets the folder in escaped form, because
    // the folder name may hold characters special to regular expressions.
    pattern.replace("$DIR", QRegularExpression::escape(dir.path()));
    // What is wrong with the file goes to standard error.
    if (pattern.contains("inaccesible"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(path + ": ")));
    OdqXmlUtils xml;
    const QString error = xml.loadXml(path, useUserCopy);
    QVERIFY2(QRegularExpression(pattern).match(error).hasMatch(), qPrintable(error));
    // Every error row leaves the object with nothing loaded.
    QVERIFY(!xml.isLoaded());
}

void XmlUtilsTest::failedLoadKeepsDocument()
{
    OdqXmlUtils xml;
    QVERIFY(xml.loadXmlText(doc("<Property Name=\"a\"/>")).isEmpty());
    const QString error = xml.loadXmlText("<Properties>");
    // An error from text has no file suffix, unlike an error from loadXml.
    QVERIFY(QRegularExpression("^.+ - at line \\d+ column \\d+$").match(error).hasMatch());
    // Neither the failed text load nor the failed file load replaces the document loaded before.
    QCOMPARE(xml.paths(), QStringList({"a"}));
    QVERIFY(!xml.loadXml(QStringLiteral("qrc:/none.xml")).isEmpty());
    QCOMPARE(xml.paths(), QStringList({"a"}));
}

void XmlUtilsTest::refusedDocuments_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("refused");

    // 64 levels are refused and 63 accepted. Any document type declaration is refused, even one
    // without entities, while an XML declaration and a comment are accepted.
    QTest::newRow("25,000 levels deep") << nestedDocument(25000) << true;
    QTest::newRow("just past the nesting limit") << nestedDocument(64) << true;
    QTest::newRow("at the nesting limit") << nestedDocument(63) << false;
    QTest::newRow("entity referenced many times") << entityDocument(1000, 50) << true;
    QTest::newRow("document type without entities")
        << QByteArray("<!DOCTYPE Properties><Properties><Property Path=\"Vars\" Name=\"meter\"/></Properties>") << true;
    QTest::newRow("declaration and comment")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><Properties><Property Path=\"Vars\" Name=\"meter\"/></Properties>")
        << false;
}

void XmlUtilsTest::refusedDocuments()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, refused);

    QTemporaryDir dir;
    const QString path = dir.filePath("props.xml");
    writeFile(path, content);
    const QString before = doc("<Property Name=\"kept\"/>");

    // Each content is loaded both from a file and as text, into objects that already hold a
    // document with the path "kept", so both routes and the kept document can be checked.
    OdqXmlUtils fromFile;
    QVERIFY(fromFile.loadXmlText(before).isEmpty());
    const QString fileError = fromFile.loadXml(path, false);
    OdqXmlUtils fromText;
    QVERIFY(fromText.loadXmlText(before).isEmpty());
    const QString textError = fromText.loadXmlText(QString::fromUtf8(content));

    if (!refused) {
        QCOMPARE(fileError, QString());
        QCOMPARE(textError, QString());
        // The first indexed path of an accepted document is its only real property.
        QCOMPARE(fromFile.paths().first(), QStringLiteral("Vars/meter"));
        return;
    }
    // Both refusals use the line-and-column form of a parse error, the file route with the file
    // suffix, and each object still holds "kept".
    const QRegularExpression fileMessage(QStringLiteral("^.+ - at line \\d+ column \\d+ of XML file \"%1\" $")
                                             .arg(QRegularExpression::escape(path)));
    QVERIFY2(fileMessage.match(fileError).hasMatch(), qPrintable(fileError));
    QVERIFY2(QRegularExpression("^.+ - at line \\d+ column \\d+$").match(textError).hasMatch(), qPrintable(textError));
    QCOMPARE(fromFile.paths(), QStringList({"kept"}));
    QCOMPARE(fromText.paths(), QStringList({"kept"}));
}

void XmlUtilsTest::setValue_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<OdVariant>("value");
    QTest::addColumn<QString>("stored");

    // A decimal string is parsed as a number, hex is lowercased, a non-number gives 0, and ints
    // become at least six hex digits; -1 as a 32-bit int gives eight f's.
    QTest::newRow("colorref decimal") << "colorref" << OdVariant(OdString(L"255")) << "0x0000ff";
    QTest::newRow("colorref hex upper") << "colorref" << OdVariant(OdString(L"0xADADAD")) << "0xadadad";
    QTest::newRow("colorref not a number") << "colorref" << OdVariant(OdString(L"blue")) << "0x000000";
    QTest::newRow("colorref negative int") << "colorref" << OdVariant(OdInt32(-1)) << "0xffffffff";
    QTest::newRow("colorref 64-bit int") << "colorref" << OdVariant(OdInt64(0x019801)) << "0x019801";
    QTest::newRow("bool") << "bool" << OdVariant(true) << "true";
    QTest::newRow("int") << "int" << OdVariant(OdInt16(-3)) << "-3";
    // Doubles are written in their shortest text that reads back to the same value, so 0.1 stays
    // 0.1 and a third shows 16 digits.
    QTest::newRow("double shortest") << "double" << OdVariant(0.1) << "0.1";
    QTest::newRow("double third") << "double" << OdVariant(1.0 / 3) << "0.3333333333333333";
    QTest::newRow("double large") << "double" << OdVariant(123456789.125) << "123456789.125";
    // The attribute holds the text as given; the DOM escapes "&" only when the document is written
    // out.
    QTest::newRow("string") << "string" << OdVariant(OdString(L"a&b")) << "a&b";
    QTest::newRow("nothing") << "string" << OdVariant() << "";
}

void XmlUtilsTest::setValue()
{
    QFETCH(QString, type);
    QFETCH(OdVariant, value);
    QFETCH(QString, stored);

    OdqXmlUtils xml;
    // The start value "x" differs from every expected stored text, so an unchanged attribute
    // cannot pass.
    QVERIFY(xml.loadXmlText(doc(QStringLiteral("<Property Path=\"A\" Name=\"p\" Type=\"%1\" Value=\"x\"/>").arg(type))).isEmpty());
    // An empty type argument uses the existing element's own type.
    QVERIFY(xml.setValue(OdString(L"A/p"), value, OdString()));
    QVERIFY(xml.isModified());
    QCOMPARE(xml.findElement("A/p").attribute("Value"), stored);

    // The written text reads back as the same value.
    OdVariant cached;
    QVERIFY(xml.findValue(OdString(L"A/p"), cached));
    // Only doubles are checked for round-trip, since for them the written text decides whether the
    // value survives exactly.
    if (value.varType() == OdVariant::kDouble)
        QCOMPARE(variantToDouble(cached), value.getDouble());
}

void XmlUtilsTest::setValueCreatesElement()
{
    OdqXmlUtils xml;
    QVERIFY(xml.loadXmlText(doc("<Property Name=\"Vars\" Type=\"category\"/>")).isEmpty());
    // A missing element is created only with a type name, a path with at least one slash that does
    // not start with one, and a type other than ref. None of these refused calls marks the
    // document modified or adds a path.
    QVERIFY(!xml.setValue(OdString(L"Vars/new"), OdVariant(OdInt32(3)), OdString()));
    QVERIFY(!xml.setValue(OdString(L"plain"), OdVariant(OdInt32(3)), OdString(L"int")));
    QVERIFY(!xml.setValue(OdString(L"/lead"), OdVariant(OdInt32(3)), OdString(L"int")));
    QVERIFY(!xml.setValue(OdString(L"Vars/alias"), OdVariant(OdString(L"Vars")), OdString(L"ref")));
    QVERIFY(!xml.isModified());
    QCOMPARE(xml.paths(), QStringList({"Vars"}));

    // The type is matched regardless of case but stored in lowercase, and the new element is
    // created hidden, with the path split at the last slash into Path and Name.
    QVERIFY(xml.setValue(OdString(L"Vars/new"), OdVariant(OdInt32(3)), OdString(L"INT")));
    const QDomElement element = xml.findElement("Vars/new");
    QCOMPARE(element.attribute("Path"), QStringLiteral("Vars"));
    QCOMPARE(element.attribute("Name"), QStringLiteral("new"));
    QCOMPARE(element.attribute("Type"), QStringLiteral("int"));
    QCOMPARE(element.attribute("Hidden"), QStringLiteral("true"));
    QCOMPARE(element.attribute("Value"), QStringLiteral("3"));

    // A document with another root, or none at all, refuses to create elements.
    OdqXmlUtils wrongRoot;
    QVERIFY(wrongRoot.loadXmlText("<Other/>").isEmpty());
    QVERIFY(!wrongRoot.setValue(OdString(L"Vars/new"), OdVariant(OdInt32(3)), OdString(L"int")));
    OdqXmlUtils empty;
    QVERIFY(!empty.setValue(OdString(L"Vars/new"), OdVariant(OdInt32(3)), OdString(L"int")));
}

void XmlUtilsTest::conversions()
{
    QCOMPARE(variantToDouble(OdVariant(2.5)), 2.5);
    QCOMPARE(variantToDouble(OdVariant(OdString(L"2.5"))), 2.5);
    // true converts to 1.0 and an empty variant to 0.0.
    QCOMPARE(variantToDouble(OdVariant(true)), 1.0);
    QCOMPARE(variantToDouble(OdVariant()), 0.0);
    QCOMPARE(variantToInt(OdVariant(OdString(L"12abc"))), 0);
    QCOMPARE(variantToInt(OdVariant(OdInt8(-5))), -5);
    // Only the low 32 bits of a 64-bit int are kept, so 0x100000002 gives 2. A double does not
    // convert to an int at all: 2.9 gives 0, not a truncated 2.
    QCOMPARE(variantToInt(OdVariant(OdInt64(0x100000002LL))), 2);
    QCOMPARE(variantToInt(OdVariant(2.9)), 0);
    // Strings need a true word: "TRUE" is true but "1" is false, unlike the cached bool, where "1"
    // loads as true. An int 2 is true, while a double 1.0 is false.
    QCOMPARE(variantToBool(OdVariant(OdString(L"TRUE"))), true);
    QCOMPARE(variantToBool(OdVariant(OdString(L"1"))), false);
    QCOMPARE(variantToBool(OdVariant(OdInt16(2))), true);
    QCOMPARE(variantToBool(OdVariant(1.0)), false);
    QCOMPARE(variantToColorref(OdVariant(OdString(L"0xFF"))), 255u);
    QCOMPARE(variantToColorref(OdVariant(OdString(L"255"))), 255u);
    QCOMPARE(variantToColorref(OdVariant(OdInt32(-1))), 0xFFFFFFFFu);
    QCOMPARE(variantToColorref(OdVariant(OdInt64(0xABCDEF))), 0xABCDEFu);
    QCOMPARE(text(OdVariant(OdInt32(-1))), QStringLiteral("-1"));
    // The second argument gives the unsigned form at the value's own width: 32-bit -1 gives
    // 4294967295, 8-bit gives 255, and 64-bit gives uppercase hex.
    QCOMPARE(QString::fromStdWString(variantToString(OdVariant(OdInt32(-1)), true).str()), QStringLiteral("4294967295"));
    QCOMPARE(QString::fromStdWString(variantToString(OdVariant(OdInt8(-1)), true).str()), QStringLiteral("255"));
    QCOMPARE(QString::fromStdWString(variantToString(OdVariant(OdInt64(-1)), true).str()), QStringLiteral("FFFFFFFFFFFFFFFF"));
    QCOMPARE(text(OdVariant(1.0 / 3)), QStringLiteral("0.3333333333333333"));
    // Large doubles use exponent form, and an empty variant gives empty text.
    QCOMPARE(text(OdVariant(1e300)), QStringLiteral("1e+300"));
    QCOMPARE(text(OdVariant(false)), QStringLiteral("false"));
    QCOMPARE(text(OdVariant()), QString());
}

void XmlUtilsTest::userCopyPath()
{
    // The copy lives at home/Odq/<executable base name>/24.8/<resource file name>, with native
    // separators.
    const QString expected = QDir::toNativeSeparators(QDir::homePath() + "/Odq/"
                                                      + QFileInfo(QCoreApplication::applicationFilePath()).baseName()
                                                      + "/24.8/odq_props.xml");
    QCOMPARE(OdqXmlUtils::userCopyPath(resourcePath, false), expected);
    // Passing false only computes the path, and passing true creates its folder. A plain file path
    // is returned unchanged.
    QVERIFY(!QFileInfo::exists(QFileInfo(expected).absolutePath()));
    QCOMPARE(OdqXmlUtils::userCopyPath(resourcePath, true), expected);
    QVERIFY(QFileInfo(QFileInfo(expected).absolutePath()).isDir());
    QCOMPARE(OdqXmlUtils::userCopyPath("/tmp/file.xml", true), QStringLiteral("/tmp/file.xml"));
}

void XmlUtilsTest::userCopyUse_data()
{
    // BaseSize and BaseHash describe the resource the copy was made from. A null cell omits that
    // attribute from the copy's root.
    QTest::addColumn<QString>("baseSize"); // "$SIZE" is the resource's size
    QTest::addColumn<QString>("baseHash"); // "$HASH" is the hash of the resource's content
    QTest::addColumn<QString>("body");     // "plain", "malformed", "deep" or "doctype"
    QTest::addColumn<bool>("used");
    QTest::addColumn<bool>("setAside");

    // Same length as a real hex digest, but not the resource's hash.
    const QString otherHash = QString(64, QLatin1Char('0'));
    QTest::newRow("matching copy") << "$SIZE" << "$HASH" << "plain" << true << false;
    QTest::newRow("stale size") << "1" << "$HASH" << "plain" << false << false;
    QTest::newRow("same size, other content") << "$SIZE" << otherHash << "plain" << false << false;
    QTest::newRow("copy without BaseHash") << "$SIZE" << QString() << "plain" << false << false;
    QTest::newRow("copy without BaseSize") << QString() << "$HASH" << "plain" << false << false;
    QTest::newRow("malformed copy") << "$SIZE" << "$HASH" << "malformed" << false << true;
    QTest::newRow("deeply nested copy") << "$SIZE" << "$HASH" << "deep" << false << true;
    QTest::newRow("copy with entities") << "$SIZE" << "$HASH" << "doctype" << false << true;
}

void XmlUtilsTest::userCopyUse()
{
    QFETCH(QString, baseSize);
    QFETCH(QString, baseHash);
    QFETCH(QString, body);
    QFETCH(bool, used);
    QFETCH(bool, setAside);

    const QFileInfo base(resourcePath);
    baseSize.replace("$SIZE", QString::number(base.size()));
    baseHash.replace("$HASH", sha256(resourcePath));
    QString rootAttributes;
    if (!baseSize.isNull())
        rootAttributes += QStringLiteral(" BaseSize=\"%1\"").arg(baseSize);
    // BaseTime is written only when the platform reports a birth time for the resource; the test
    // accepts the copy either way.
    const QString time = base.birthTime().toString(Qt::TextDate);
    if (!time.isEmpty())
        rootAttributes += QStringLiteral(" BaseTime=\"%1\"").arg(time);
    if (!baseHash.isNull())
        rootAttributes += QStringLiteral(" BaseHash=\"%1\"").arg(baseHash);
    const QByteArray root = QStringLiteral("<Properties%1>").arg(rootAttributes).toUtf8();
    QByteArray copy;
    // Replacing the exact "<Properties>" tag puts the Base attributes on the root. The DOCTYPE
    // text "<!DOCTYPE Properties [" does not contain that tag, so it is left as it is.
    if (body == "doctype")
        copy = entityDocument(1000, 50).replace("<Properties>", root);
    else if (body == "deep")
        copy = nestedDocument(25000).replace("<Properties>", root);
    else
        copy = root + "<Property Path=\"Vars\" Name=\"meter\" Type=\"int\" Value=\"2\"/>"
            + (body == "malformed" ? "" : "</Properties>");
    writeFile(copyPath(), copy);

    OdqXmlUtils xml;
    QCOMPARE(xml.loadXml("qrc:/odq_props.xml"), QString());
    QCOMPARE(xml.filePath(), resourcePath);
    OdVariant meter;
    QVERIFY(xml.findValue(OdString(L"Vars/meter"), meter));
    // The copy holds meter = 2 and one path, and the resource holds 1 and 65 paths, so the value
    // and the count show which document was loaded.
    QCOMPARE(variantToInt(meter), used ? 2 : 1);
    QCOMPARE(xml.paths().size(), used ? 1 : 65);
    // A copy made from another resource stays on disk as it was; one that cannot
    // be read is set aside under another name, not deleted.
    QCOMPARE(readAll(copyPath()), setAside ? QByteArray() : copy);
    QCOMPARE(readAll(copyPath() + ".bad"), setAside ? copy : QByteArray());
}

void XmlUtilsTest::unusableCopyGoesToFreeName()
{
    // .bad and .bad1 are already taken, so the unusable copy must move to .bad2, and neither
    // existing file may be touched.
    writeFile(copyPath() + ".bad", "first");
    writeFile(copyPath() + ".bad1", "second");
    writeFile(copyPath(), "<Properties>");

    OdqXmlUtils xml;
    QCOMPARE(xml.loadXml("qrc:/odq_props.xml"), QString());
    // The malformed copy is replaced by the resource's 65 paths, and nothing stays at the copy's
    // own name.
    QCOMPARE(xml.paths().size(), 65);
    QVERIFY(!QFileInfo::exists(copyPath()));
    QCOMPARE(readAll(copyPath() + ".bad"), QByteArray("first"));
    QCOMPARE(readAll(copyPath() + ".bad1"), QByteArray("second"));
    QCOMPARE(readAll(copyPath() + ".bad2"), QByteArray("<Properties>"));
}

void XmlUtilsTest::saveWritesUserCopy()
{
    OdqXmlUtils xml;
    QCOMPARE(xml.loadXml("qrc:/odq_props.xml"), QString());
    // Loading alone writes no copy; only a save after a change does.
    QVERIFY(!QFileInfo::exists(copyPath()));
    QVERIFY(xml.setValue(OdString(L"Vars/meter"), OdVariant(OdInt32(0))));
    // The value mixes non-ASCII letters with characters XML must escape, so a later load proves
    // they were written and read back unchanged.
    QVERIFY(xml.setValue(OdString(L"Vars/ifcview"), OdVariant(OdString(L"\x00e9t\x00e9 <\"&>"))));
    QVERIFY(xml.saveXml());
    QVERIFY(!xml.isModified());
    QVERIFY(QFileInfo::exists(copyPath()));

    OdqXmlUtils reread;
    QCOMPARE(reread.loadXml(copyPath(), false), QString());
    // The copy records the resource's size and hash; these make userCopyUse accept it on the next
    // load.
    QCOMPARE(reread.document().documentElement().attribute("BaseSize"), QString::number(QFileInfo(resourcePath).size()));
    QCOMPARE(reread.document().documentElement().attribute("BaseHash"), sha256(resourcePath));

    OdqXmlUtils again;
    QCOMPARE(again.loadXml("qrc:/odq_props.xml"), QString());
    QCOMPARE(again.filePath(), resourcePath);
    OdVariant value;
    QVERIFY(again.findValue(OdString(L"Vars/meter"), value));
    QCOMPARE(variantToInt(value), 0);
    QVERIFY(again.findValue(OdString(L"Vars/ifcview"), value));
    QCOMPARE(text(value), QString::fromUtf8("été <\"&>"));
    // The copy is a full document, with all 65 paths of the resource and not only the changed
    // ones.
    QCOMPARE(again.paths().size(), 65);
}

void XmlUtilsTest::saveWithoutChangeOrFromText()
{
    OdqXmlUtils xml;
    QCOMPARE(xml.loadXml("qrc:/odq_props.xml"), QString());
    // An unmodified document saves successfully without writing a copy.
    QVERIFY(xml.saveXml());
    QVERIFY(!QFileInfo::exists(copyPath()));

    OdqXmlUtils fromText;
    QVERIFY(fromText.loadXmlText(doc("<Property Path=\"A\" Name=\"p\" Value=\"1\"/>")).isEmpty());
    QVERIFY(fromText.setValue(OdString(L"A/p"), OdVariant(OdInt32(2))));
    QString error;
    // A text-loaded document has nowhere to save to, so saveXml fails with that message and stays
    // modified.
    QVERIFY(!fromText.saveXml(&error));
    QCOMPARE(error, QStringLiteral("Xml document has no file to be saved to."));
    QVERIFY(fromText.isModified());

    // A document read from an ordinary file is written back to it.
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.xml");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(doc("<Property Path=\"A\" Name=\"p\" Value=\"1\"/>").toUtf8());
    file.close();
    OdqXmlUtils plain;
    QCOMPARE(plain.loadXml(path), QString());
    QVERIFY(plain.setValue(OdString(L"A/p"), OdVariant(OdInt32(2))));
    QVERIFY(plain.saveXml());
    OdqXmlUtils plainAgain;
    QCOMPARE(plainAgain.loadXml(path), QString());
    QCOMPARE(plainAgain.findElement("A/p").attribute("Value"), QStringLiteral("2"));
    // An ordinary file is rewritten in place and gets no Base attributes, because those are only
    // for copies of a resource.
    QVERIFY(!plainAgain.document().documentElement().hasAttribute("BaseSize"));
}

void XmlUtilsTest::resetDeletesUserCopy()
{
    OdqXmlUtils xml;
    QCOMPARE(xml.loadXml("qrc:/odq_props.xml"), QString());
    QVERIFY(xml.setValue(OdString(L"Vars/meter"), OdVariant(OdInt32(0))));
    QVERIFY(xml.saveXml());
    QVERIFY(QFileInfo::exists(copyPath()));

    // An empty path with true is an error and keeps the copy.
    QCOMPARE(xml.loadXml(QString(), true), QStringLiteral("Empty Xml path name."));
    QVERIFY(QFileInfo::exists(copyPath()));
    // An empty path with false, after a resource was loaded, deletes the user copy and reloads the
    // shipped document: meter is back to 1 and filePath is the resource again.
    QCOMPARE(xml.loadXml(QString(), false), QString());
    QVERIFY(!QFileInfo::exists(copyPath()));
    OdVariant value;
    QVERIFY(xml.findValue(OdString(L"Vars/meter"), value));
    QCOMPARE(variantToInt(value), 1);
    QCOMPARE(xml.filePath(), resourcePath);
}

void XmlUtilsTest::unwritableTargetFails_data()
{
    QTest::addColumn<QString>("blocker"); // what stands where the save needs room
    QTest::addColumn<bool>("warned");
    QTest::newRow("version folder is a file") << "folder" << true;
    QTest::newRow("copy is a folder") << "copy" << false;
}

void XmlUtilsTest::unwritableTargetFails()
{
    QFETCH(QString, blocker);
    QFETCH(bool, warned);

    const QString folder = QFileInfo(copyPath()).absolutePath();
    // Either a file stands where the version folder belongs, or a folder with content stands at
    // the copy's own name.
    if (blocker == "folder") {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(copyPath() + "/inside"));
    }

    OdqXmlUtils xml;
    QCOMPARE(xml.loadXml("qrc:/odq_props.xml"), QString());
    QVERIFY(xml.setValue(OdString(L"Vars/meter"), OdVariant(OdInt32(0))));
    QString error;
    QVERIFY(!xml.saveXml(&error));
    QVERIFY(xml.isModified());
    // Both cases fail the save with this prefix and leave the document modified, but only a folder
    // that cannot be created brings up a message box.
    QVERIFY2(error.startsWith(QStringLiteral("Unable to save Xml file \"%1\": ").arg(copyPath())), qPrintable(error));
    if (warned)
        QCOMPARE(m_boxes, QStringList({QStringLiteral("Unable to create folder\"%1\"").arg(QDir::toNativeSeparators(folder))}));
    else
        QVERIFY(m_boxes.isEmpty());
}

void XmlUtilsTest::fullDiskKeepsPreviousCopy_data()
{
    QTest::addColumn<int>("valueSize"); // characters of the new value of "Vars/device"
    QTest::addColumn<int>("limit");     // bytes a file may hold while the copy is written
    QTest::newRow("fails in the middle of a long copy") << 200000 << 64 * 1024;
    QTest::newRow("nothing fits") << 10 << 0;
    QTest::newRow("the first block fits") << 10 << 4096;
    QTest::newRow("all but the end fits") << 10 << -100; // the new copy's size less 100
}

void XmlUtilsTest::fullDiskKeepsPreviousCopy()
{
    QFETCH(int, valueSize);
    QFETCH(int, limit);
    OdqXmlUtils xml;
    QCOMPARE(xml.loadXml("qrc:/odq_props.xml"), QString());
    QVERIFY(xml.setValue(OdString(L"Vars/meter"), OdVariant(OdInt32(0))));
    // This first, unlimited save gives the earlier copy that the failing saves must leave
    // untouched.
    QVERIFY(xml.saveXml());
    const QByteArray previous = readAll(copyPath());
    // The copy must exceed 4196 bytes, so that the 4096 and "less 100" limits both fall inside it.
    QVERIFY(previous.size() > 4096 + 100);

    // A file-size limit makes the writes fail the way a full disk does.
    QVERIFY(xml.setValue(OdString(L"Vars/device"), OdVariant(OdString(std::wstring(size_t(valueSize), L'x')))));
    QString error;
    bool saved1 = true;
    {
        // A negative row value is taken from the earlier copy's size, for example 10,000 bytes
        // with -100 gives 9,900. The limit is lifted when the scope ends, before the checks below
        // write or read files.
        FileSizeLimit limited(rlim_t(limit >= 0 ? limit : previous.size() + limit));
        QVERIFY(limited.isSet());
        saved1 = xml.saveXml(&error);
    }

    QVERIFY(!saved1);
    QVERIFY2(error.startsWith(QStringLiteral("Unable to save Xml file \"%1\": ").arg(copyPath())), qPrintable(error));
    // The message must say more than the prefix, so the write failure's cause is included.
    QVERIFY(error.size() > QStringLiteral("Unable to save Xml file \"%1\": ").arg(copyPath()).size());
    QVERIFY(xml.isModified());
    // The earlier copy is byte for byte unchanged, and no other file is left in its folder.
    QCOMPARE(readAll(copyPath()), previous);
    QCOMPARE(QDir(QFileInfo(copyPath()).absolutePath()).entryList(QDir::Files), QStringList({"odq_props.xml"}));
}

// The user's copy is read only when it is a regular file of bounded size: a pipe there does
// not hold the start, a device does not flood it. The shipped document is used instead and
// what stands there is left alone.
void XmlUtilsTest::userCopyThatIsNoFile_data()
{
    // The kind of non-regular or oversized entry the fixture places at the copy's name.
    QTest::addColumn<int>("occupant");
    QTest::addColumn<QString>("keptAs"); // where it stands afterwards, after the copy's name
    // An empty suffix means the occupant must still stand at the copy's own name.
    QTest::newRow("pipe") << int(kvfixtures::Pipe) << "";
    QTest::newRow("link to /dev/zero") << int(kvfixtures::LinkToZero) << "";
    QTest::newRow("folder") << int(kvfixtures::Folder) << "";
    // A regular file that cannot be used is moved aside, as a malformed one is.
    QTest::newRow("over the size limit") << int(kvfixtures::Oversized) << ".bad";
}

void XmlUtilsTest::userCopyThatIsNoFile()
{
    QFETCH(int, occupant);
    QFETCH(QString, keptAs);
    QVERIFY(kvfixtures::putOccupant(copyPath(), kvfixtures::Occupant(occupant)));
    // The fingerprint taken now is compared later, to show the occupant was not read into,
    // replaced or altered.
    const QString before = kvfixtures::fingerprint(copyPath());
    // A warning naming the copy's path is expected while the occupant is passed over.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(copyPath() + ": ")));
    OdqXmlUtils xml;
    QCOMPARE(xml.loadXml("qrc:/odq_props.xml", true), QString());
    OdVariant meter;
    QVERIFY(xml.findValue(OdString(L"Vars/meter"), meter));
    QCOMPARE(variantToInt(meter), 1);
    // Loading succeeded from the shipped document (meter 1), and the occupant is intact where
    // keptAs says: at the copy's name, or under .bad for the oversized file.
    QCOMPARE(kvfixtures::fingerprint(copyPath() + keptAs), before);
}

QTEST_MAIN(XmlUtilsTest)
#include "tst_xmlutils.moc"
