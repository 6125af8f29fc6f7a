// The application variables: the shipped document row by row, typed getters,
// sub-paths, set/save/reload through the user copy, a failed save, the reset and
// its failure, and the object limit of the merged view read from the variables.
#include "OdqAppProps.h"
#include "OdqApplication.h"

#include <QVeskMessageBox.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Turns a Qt string into the SDK string through a wide standard string, so paths written as
// QString can be handed to the property getters.
OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

// Copies an SDK string array into a QStringList in the same order, so the results of subPaths and
// resetVars can be compared with QCOMPARE and printed on failure.
QStringList qt(const OdArray<OdString> &list)
{
    QStringList result;
    for (const OdString &text : list)
        result << QString::fromStdWString(text.str());
    return result;
}

// Load is given this "qrc:" URL, yet the user copy that save writes is named after the
// ":/odq_props.xml" form, as the later existence checks show.
const QString shipped = QStringLiteral("qrc:/odq_props.xml");

// Each object is a category element "Ent" followed by one property N below it, so count is the
// number of objects the filter has to merge; count 2 gives two Ent categories and two Ent/N rows.
QString objectsXml(int count)
{
    QString text = QStringLiteral("<Properties>");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<Property Name=\"Ent\"/><Property Path=\"Ent\" Name=\"N\" Value=\"1\"/>");
    return text + QStringLiteral("</Properties>");
}

} // namespace

// Each slot builds its own OdqAppProps, so the only state carried between slots is the list of
// captured message boxes and the user copies below the home folder, and cleanup wipes both.
class AppPropsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void interfaceByName();
    void defaultsBeforeLoad();
    void shippedDocument();
    void shippedRows_data();
    void shippedRows();
    void getters_data();
    void getters();
    void subPaths();
    void subPathsRemovePrefixOnce();
    void setSaveReload();
    void failedSaveReportsError();
    void resetVars_data();
    void resetVars();
    void failedResetKeepsValues();
    void loadErrorShowsBox();
    void mergeLimitFromVariables();

private:
    // Every message box the code under test asks for, in order; the handler records it instead of
    // showing a dialog.
    QList<vesk_qt_ui_core::MessageBoxRequest> m_boxes;
};

void AppPropsTest::initTestCase()
{
    // Installed once for the whole run, so no test blocks on a modal box; each box is answered
    // with Ok.
    vesk_qt_ui_core::setMessageBoxHandler([this](const vesk_qt_ui_core::MessageBoxRequest &request) {
        m_boxes << request;
        return QMessageBox::Ok;
    });
}

void AppPropsTest::cleanup()
{
    m_boxes.clear();
    // Deleting the Odq folder under home after each test means the next test starts from the
    // shipped values only, with no user copy left behind.
    QDir(QDir::homePath() + QStringLiteral("/Odq")).removeRecursively();
}

void AppPropsTest::interfaceByName()
{
    OdqAppProps props;
    IqAppProps *iface = &props;
    // The qualified and the bare interface name must both cast to the interface pointer itself,
    // which is why the result is compared with iface and not with the object address.
    QCOMPARE(static_cast<IqAppProps *>(props.qt_metacast("odq.IqAppProps")), iface);
    QCOMPARE(static_cast<IqAppProps *>(props.qt_metacast("IqAppProps")), iface);
    QVERIFY(props.qt_metacast("OdqAppProps"));

    // getIqAppProps finds the properties only through the application's registry: null before
    // registering, the object while registered, and null again after unregistering.
    QVERIFY(!getIqAppProps());
    QVERIFY(getIqApplication()->registerObject(QStringLiteral("odq.IqAppProps"), &props));
    QCOMPARE(getIqAppProps(), iface);
    getIqApplication()->unregisterObject(QStringLiteral("odq.IqAppProps"), &props);
    QVERIFY(!getIqAppProps());
}

void AppPropsTest::defaultsBeforeLoad()
{
    OdqAppProps props;
    // Before any load, each getter returns the default it is given, typeOf gives 5000 and the path
    // counts as hidden.
    QCOMPARE(props.toInt(OdString(L"Vars/osmode"), 4133), 4133);
    QCOMPARE(props.toBool(OdString(L"Vars/persistentundo"), true), true);
    QCOMPARE(props.toString(OdString(L"Vars/ifcview"), OdString(L"d")), OdString(L"d"));
    QCOMPARE(props.toDouble(OdString(L"Vars/meter"), 2.5), 2.5);
    QCOMPARE(props.toColorref(OdString(L"Vars/background"), 7u), 7u);
    QCOMPARE(props.typeOf(OdString(L"Vars/osmode")), 5000);
    QVERIFY(props.isHidden(OdString(L"Vars/osmode")));
    QVERIFY(props.subPaths(OdString(L"Vars"), false).isEmpty());
    // Without a document, set refuses to write even when a type is given, while a save with
    // nothing to write still reports success.
    QVERIFY(!props.set(OdString(L"Vars/osmode"), OdVariant(OdInt32(1)), OdString(L"int")));
    QVERIFY(props.save());
}

void AppPropsTest::shippedDocument()
{
    OdqAppProps props;
    QVERIFY(props.load(shipped));
    // Loading the shipped document raises no message box.
    QVERIFY(m_boxes.isEmpty());
    OdqXmlUtils &document = props.document();
    const QStringList paths = document.paths();
    // Of the 65 rows, 52 lie below Vars when hidden rows are included (false); turning the paths
    // into a set keeps all 65, so no path occurs twice.
    QCOMPARE(paths.size(), 65);
    QCOMPARE(props.subPaths(OdString(L"Vars"), false).size(), 52);
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), 65);

    QStringList hidden;
    for (const QString &path : paths)
        if (props.isHidden(od(path)))
            hidden << path;
    // Hidden is a property of each row alone: the children of the hidden Vars category are not
    // hidden, and neither are the aliases that point at the hidden display colours.
    QCOMPARE(hidden, QStringList({"Options/Display/PaperBackground", "Options/Display/SnapColor", "Vars", "Vars/osmode",
                                  "Vars/persistentundo", "Vars/persistentundodlg", "Vars/renddump", "Vars/tigdeb",
                                  "Vars/tiggraph"}));

    // Every alias names a property that stands before it and is no alias itself.
    int aliases = 0;
    for (int i = 0; i < paths.size(); ++i) {
        const QDomElement element = document.findElement(paths[i]);
        if (element.attribute("Type") != QLatin1String("ref"))
            continue;
        ++aliases;
        const QString target = element.attribute("Value");
        QVERIFY2(paths.indexOf(target) >= 0 && paths.indexOf(target) < i, qPrintable(paths[i]));
        QVERIFY(document.typeOf(target) != 1206);
        // Reading through an alias gives the target's type and text, so to the getters an alias
        // looks the same as its target.
        QCOMPARE(props.typeOf(od(paths[i])), props.typeOf(od(target)));
        QCOMPARE(props.toString(od(paths[i])), props.toString(od(target)));
    }
    // The seven aliases are background, papercolor, paperbackground, snapcolor, tdtemplatepaths,
    // qnewfilename and largetoolbars.
    QCOMPARE(aliases, 7);
}

// Lists every row of the shipped document in document order, so adding, moving or removing a
// shipped row means editing this table and the 65 and 52 counts used elsewhere.
void AppPropsTest::shippedRows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("position");
    // The attributes Type, Value, Hidden and VisibleName; a null text is an absent attribute.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<QString>("visibleName");

    int position = 0;
    // Each row is named by its path and takes the next position, so the rows here must stay in the
    // order of the document.
    auto row = [&position](const char *path) -> QTestData & {
        return QTest::newRow(path) << QString::fromLatin1(path) << position++;
    };
    // QString() marks an absent attribute, while "" marks one that is present with empty text, as
    // in FileLocation below.
    row("Options") << "category" << QString() << QString() << QString();
    row("Options/Files") << "category" << QString() << QString() << QString();
    row("Options/Files/TemplateSettings") << "category" << QString() << QString() << "Template Settings";
    row("Options/Files/TemplateSettings/FileLocation") << "folder" << "" << QString() << "Drawing Template File Location";
    row("Options/Files/TemplateSettings/FileNameForQNew") << "string" << "" << QString() << "Default Template File Name for QNEW";
    row("Options/Display") << "category" << QString() << QString() << QString();
    row("Options/Display/WindowElements") << "category" << QString() << QString() << "Window Elements";
    row("Options/Display/WindowElements/TollbarLargeButtons") << "bool" << "false" << QString() << "Use large buttons for Toolbars";
    row("Options/Display/ModelBackground") << "colorref" << "0xFFFFFF" << QString() << "Model Space Background Color";
    row("Options/Display/PaperColor") << "colorref" << "0xFFFFFF" << QString() << "Layout Paper Color";
    row("Options/Display/PaperBackground") << "colorref" << "0xADADAD" << "true" << "Layout Background Color";
    row("Options/Display/SnapColor") << "colorref" << "0x019801" << "true" << "Snap Marker Color";
    // The Vars category is the only category that carries Hidden.
    row("Vars") << "category" << QString() << "true" << QString();
    row("Vars/background") << "ref" << "Options/Display/ModelBackground" << QString() << QString();
    row("Vars/papercolor") << "ref" << "Options/Display/PaperColor" << QString() << QString();
    row("Vars/paperbackground") << "ref" << "Options/Display/PaperBackground" << QString() << QString();
    row("Vars/snapcolor") << "ref" << "Options/Display/SnapColor" << QString() << QString();
    row("Vars/meter") << "int" << "1" << QString() << "Progress Meter Support (0-off,1-on,2-dump)";
    row("Vars/device") << "string" << "" << QString() << "TXV device or empty";
    row("Vars/gles") << "bool" << "true" << QString() << "OpenRL GLES2 enabled - unused if device is not empty";
    row("Vars/snap") << "bool" << "true" << QString() << "Snapping enabled";
    row("Vars/osmode") << "int" << "4133" << "true" << "Object Snap Modes";
    row("Vars/showhiddenprops") << "bool" << "false" << QString() << QString();
    row("Vars/dragmodel2d") << "bool" << "false" << QString() << "Use 2D GS Model For Dragging";
    row("Vars/dwggscache") << "bool" << "true" << QString() << "GS Cache for DWG files";
    row("Vars/dgngscache") << "bool" << "true" << QString() << "GS Cache for DGN files";
    row("Vars/bimgscache") << "bool" << "true" << QString() << "GS Cache for BIM files";
    row("Vars/prcgscache") << "bool" << "true" << QString() << "GS Cache for PRC files";
    row("Vars/ifcgscache") << "bool" << "true" << QString() << "GS Cache for IFC files";
    row("Vars/dwfgscache") << "bool" << "true" << QString() << "GS Cache for DWF files";
    row("Vars/ddplotstylepaths") << "folder" << "PlotStyles" << QString() << "Plot style path";
    row("Vars/pickadd") << "bool" << "true" << QString() << "PICKADD";
    row("Vars/startup") << "bool" << "true" << QString() << "STARTUP";
    row("Vars/pickfirst") << "bool" << "true" << QString() << "PICKFIRST for IFC and othres";
    row("Vars/tdtemplatepaths") << "ref" << "Options/Files/TemplateSettings/FileLocation" << QString() << QString();
    row("Vars/qnewfilename") << "ref" << "Options/Files/TemplateSettings/FileNameForQNew" << QString() << QString();
    row("Vars/measurement") << "bool" << "false" << QString() << "MEASUREMENT";
    row("Vars/largetoolbars") << "ref" << "Options/Display/WindowElements/TollbarLargeButtons" << QString() << QString();
    row("Vars/tdcuipaths") << "folder" << "" << QString() << QString();
    row("Vars/discardbackfaces") << "bool" << "false" << QString() << "DiscardBackFaces";
    row("Vars/usevs") << "bool" << "true" << QString() << "UseVisualStyles";
    row("Vars/useoverlays") << "bool" << "true" << QString() << "UseOverlays";
    row("Vars/fxaa3d") << "bool" << "false" << QString() << "UseFastApproximateAntiAliasing3d";
    row("Vars/fxaaquality") << "int" << "4" << QString() << "FXAAQuality";
    row("Vars/fxaa2d") << "bool" << "false" << QString() << "UseFastApproximateAntiAliasing2d";
    row("Vars/proppatternpaths") << "folder" << "" << QString() << "Property palette XML-pattern files path";
    row("Vars/propobjlimit") << "int" << "200" << QString() << QString();
    row("Vars/propsrc") << "int" << "15" << QString() << "Property Palette Sources Flags (16 - Show CDA Weight /8 - Skip None Cat /4 - CDA /2 - RegistredXmlSrc /1 - XmlPattern)";
    row("Vars/dlgpropsrc") << "int" << "12" << QString() << "Property Dialog Sources Flags (16 - Show CDA Weight /8 - Skip None Cat /4 - CDA /2 - RegistredXmlSrc /1 - XmlPattern)";
    row("Vars/optpropsrc") << "int" << "4" << QString() << "Options Sources Flags (16 - Show CDA Weight /8 - Skip None Cat /4 - CDA)";
    row("Vars/persistentundo") << "bool" << "false" << "true" << "Persistent Undo Mode";
    row("Vars/persistentundodlg") << "bool" << "true" << "true" << "Persistent Undo Dialog";
    row("Vars/renddump") << "bool" << "false" << "true" << "Render Debug Dumping";
    row("Vars/dwfimportall") << "bool" << "true" << QString() << "Import All Layouts";
    row("Vars/dwfmodeltolayout") << "bool" << "false" << QString() << "Change Layout Named Model To Paper Layout With DWF Import";
    row("Vars/dwfmarkup") << "bool" << "false" << QString() << "Enable Markup Layer";
    row("Vars/dwfinkedarea") << "bool" << "false" << QString() << "Force Inked Area for 2D DWF Export";
    row("Vars/dwfrasterres") << "int" << "0" << QString() << "Change DWF Export Max Raster Resolution";
    row("Vars/dwfmodelext") << "bool" << "false" << QString() << "DWF Export Model Mode To Extents";
    row("Vars/dwf3dorthoonly") << "bool" << "false" << QString() << "Show DWF 3D in Ortho Mode Only";
    row("Vars/ifcview") << "string" << "NEI" << QString() << "IFC Initial View Orientation";
    row("Vars/tigdeb") << "int" << "0" << "true" << "Show Revision Control Graph Info";
    row("Vars/tiggraph") << "int" << "-1" << "true" << "Revision Control Graph Version";
    row("Vars/olemaxlim") << "int" << "2048" << QString() << "Max Raster Resolution to Open Images via OLE";
    row("Vars/plotsavechangestolayout") << "bool" << "true" << QString() << "Save plot changes to layout";
}

void AppPropsTest::shippedRows()
{
    QFETCH(QString, path);
    QFETCH(int, position);
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QString, hidden);
    QFETCH(QString, visibleName);

    // Reads the file through OdqXmlUtils rather than OdqAppProps, so the raw attributes are
    // compared without alias lookups; an empty returned text means the load worked.
    OdqXmlUtils xml;
    QCOMPARE(xml.loadXml(shipped, false), QString());
    const QStringList paths = xml.paths();
    QCOMPARE(paths.size(), 65);
    QCOMPARE(paths.value(position), path);

    // The path is split at its last slash: "Vars/osmode" expects Path "Vars" and Name "osmode",
    // while "Options" gives cut -1, an empty Path attribute and the whole text as Name.
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    QMap<QString, QString> expected{{"Path", cut < 0 ? QString("") : path.left(cut)}, {"Name", path.mid(cut + 1)}};
    const QList<QPair<QString, QString>> optional = {{"Type", type}, {"Value", value}, {"Hidden", hidden}, {"VisibleName", visibleName}};
    // A null column leaves the attribute out of the expected map, and comparing whole maps also
    // fails on any extra attribute the element carries.
    for (const auto &attribute : optional)
        if (!attribute.second.isNull())
            expected.insert(attribute.first, attribute.second);
    QMap<QString, QString> actual;
    const QDomNamedNodeMap attributes = xml.findElement(path).attributes();
    for (int i = 0; i < attributes.count(); ++i)
        actual.insert(attributes.item(i).nodeName(), attributes.item(i).nodeValue());
    QCOMPARE(actual, expected);
}

void AppPropsTest::getters_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("osmode") << "Vars/osmode" << "int" << QVariant(4133);
    QTest::newRow("persistentundo") << "Vars/persistentundo" << "bool" << QVariant(false);
    QTest::newRow("gles") << "Vars/gles" << "bool" << QVariant(true);
    QTest::newRow("tiggraph") << "Vars/tiggraph" << "int" << QVariant(-1);
    QTest::newRow("propobjlimit") << "Vars/propobjlimit" << "int" << QVariant(200);
    QTest::newRow("meter as double") << "Vars/meter" << "double" << QVariant(1.0);
    QTest::newRow("ifcview") << "Vars/ifcview" << "string" << QVariant("NEI");
    QTest::newRow("device empty") << "Vars/device" << "string" << QVariant("");
    // toString returns the stored text of an int row unchanged.
    QTest::newRow("osmode as text") << "Vars/osmode" << "string" << QVariant("4133");
    QTest::newRow("background through alias") << "Vars/background" << "colorref" << QVariant(0xFFFFFFu);
    QTest::newRow("paperbackground") << "Vars/paperbackground" << "colorref" << QVariant(0xADADADu);
    QTest::newRow("snapcolor") << "Vars/snapcolor" << "colorref" << QVariant(0x019801u);
    QTest::newRow("largetoolbars through alias") << "Vars/largetoolbars" << "bool" << QVariant(false);
    QTest::newRow("type of background") << "Vars/background" << "type" << QVariant(6011);
    QTest::newRow("type of largetoolbars") << "Vars/largetoolbars" << "type" << QVariant(290);
    QTest::newRow("type of folder") << "Vars/ddplotstylepaths" << "type" << QVariant(6006);
    QTest::newRow("type of category") << "Options" << "type" << QVariant(1205);
    // An unknown path gives the same type code as a path read before any load, and the int getter
    // falls back to its default.
    QTest::newRow("type of unknown") << "Vars/acad" << "type" << QVariant(5000);
    QTest::newRow("unknown gives default") << "Vars/acad" << "int" << QVariant(-7);
}

void AppPropsTest::getters()
{
    QFETCH(QString, path);
    QFETCH(QString, getter);
    QFETCH(QVariant, expected);

    OdqAppProps props;
    QVERIFY(props.load(shipped));
    const OdString p = od(path);
    // Every default passed differs from the expected value (-7, the negated bool, -1.0, "default",
    // 1), so a getter that fell back to its default fails; only the "unknown gives default" row
    // expects the -7 itself.
    if (getter == "int")
        QCOMPARE(props.toInt(p, -7), expected.toInt());
    else if (getter == "bool")
        QCOMPARE(props.toBool(p, !expected.toBool()), expected.toBool());
    else if (getter == "double")
        QCOMPARE(props.toDouble(p, -1.0), expected.toDouble());
    else if (getter == "string")
        QCOMPARE(QString::fromStdWString(props.toString(p, OdString(L"default")).str()), expected.toString());
    else if (getter == "colorref")
        QCOMPARE(props.toColorref(p, 1u), expected.toUInt());
    else if (getter == "type")
        QCOMPARE(props.typeOf(p), expected.toInt());
    else
        QFAIL("unknown getter");
}

void AppPropsTest::subPaths()
{
    OdqAppProps props;
    QVERIFY(props.load(shipped));
    // A trailing slash on the prefix gives the same list, and true leaves out the six hidden
    // variables, giving 46 names relative to the prefix.
    const QStringList vars = qt(props.subPaths(OdString(L"Vars"), true));
    QCOMPARE(qt(props.subPaths(OdString(L"Vars/"), true)), vars);
    QCOMPARE(vars.size(), 52 - 6);
    for (const char *name : {"osmode", "persistentundo", "persistentundodlg", "renddump", "tigdeb", "tiggraph"})
        QVERIFY2(!vars.contains(QLatin1String(name)), name);
    QVERIFY(vars.contains("meter"));

    // Results are relative to the prefix, keep document order and include every depth, not only
    // direct children.
    QCOMPARE(qt(props.subPaths(OdString(L"Options"), false)),
             QStringList({"Files", "Files/TemplateSettings", "Files/TemplateSettings/FileLocation",
                          "Files/TemplateSettings/FileNameForQNew", "Display", "Display/WindowElements",
                          "Display/WindowElements/TollbarLargeButtons", "Display/ModelBackground", "Display/PaperColor",
                          "Display/PaperBackground", "Display/SnapColor"}));
    // A backslash works as a separator, and true drops the hidden PaperBackground and SnapColor.
    QCOMPARE(qt(props.subPaths(OdString(L"Options\\Display"), true)),
             QStringList({"WindowElements", "WindowElements/TollbarLargeButtons", "ModelBackground", "PaperColor"}));
    // Prefixes are matched with case: "options" finds nothing.
    QVERIFY(props.subPaths(OdString(L"options"), false).isEmpty());
}

void AppPropsTest::subPathsRemovePrefixOnce()
{
    OdqAppProps props;
    QVERIFY(props.load(QStringLiteral(":/tst/subpaths_props.xml")));
    // Only the leading "a/" is cut, so the "a" inside "ba" is kept; true drops the hidden entry,
    // which false keeps in sorted position.
    QCOMPARE(qt(props.subPaths(OdString(L"a"), true)), QStringList({"ba", "ba/c", "shown"}));
    QCOMPARE(qt(props.subPaths(OdString(L"a"), false)), QStringList({"ba", "ba/c", "hidden", "shown"}));
    // The full path still resolves to its value after the prefix tests.
    QCOMPARE(props.toInt(OdString(L"a/ba/c")), 1);
}

// The first object writes and saves inside its own scope and is then destroyed, so the second
// object can only see the changes through the user copy on disk.
void AppPropsTest::setSaveReload()
{
    {
        OdqAppProps props;
        QVERIFY(props.load(shipped));
        QVERIFY(props.set(OdString(L"Vars/meter"), OdVariant(OdInt32(0))));
        QVERIFY(props.set(OdString(L"Vars/snap"), OdVariant(false)));
        // A colour given as hex text through the alias is parsed by toColorref after the reload,
        // and it changes the Options row the alias points at as well.
        QVERIFY(props.set(OdString(L"Vars/background"), OdVariant(OdString(L"0x123456"))));
        // A path that does not exist yet is created only when a type is given; without one, set
        // fails.
        QVERIFY(props.set(OdString(L"Vars/custom"), OdVariant(2.75), OdString(L"double")));
        QVERIFY(!props.set(OdString(L"Vars/other"), OdVariant(1.0)));
        QCOMPARE(props.toInt(OdString(L"Vars/meter"), 9), 0);
        // Only a save writes the user copy, and the reload below reads the values back from it.
        QVERIFY(props.save());
    }
    QVERIFY(QFileInfo::exists(OdqXmlUtils::userCopyPath(QStringLiteral(":/odq_props.xml"))));

    OdqAppProps props;
    QVERIFY(props.load(shipped));
    QCOMPARE(props.toInt(OdString(L"Vars/meter"), 9), 0);
    QCOMPARE(props.toBool(OdString(L"Vars/snap"), true), false);
    QCOMPARE(props.toColorref(OdString(L"Vars/background")), 0x123456u);
    QCOMPARE(props.toColorref(OdString(L"Options/Display/ModelBackground")), 0x123456u);
    QCOMPARE(props.toDouble(OdString(L"Vars/custom")), 2.75);
    // A variable created by set is hidden and reports type code 5001.
    QVERIFY(props.isHidden(OdString(L"Vars/custom")));
    QCOMPARE(props.typeOf(OdString(L"Vars/custom")), 5001);
}

void AppPropsTest::failedSaveReportsError()
{
    // The copy's name is taken by a folder: the save fails, says why, and the
    // values stay changed for another attempt.
    const QString copy = OdqXmlUtils::userCopyPath(QStringLiteral(":/odq_props.xml"));
    // Creates the copy's path as a folder that is not empty, so writing the file at that path
    // cannot succeed.
    QVERIFY(QDir().mkpath(copy + QStringLiteral("/inside")));
    OdqAppProps props;
    QVERIFY(props.load(shipped));
    // This first save succeeds despite the folder because nothing has changed yet, and a save with
    // no changes writes no copy.
    QVERIFY(props.save());
    QVERIFY(props.set(OdString(L"Vars/meter"), OdVariant(OdInt32(0))));
    QString error;
    QVERIFY(!props.save(&error));
    // The error text starts with the path of the user copy and then gives the reason after the
    // colon.
    QVERIFY2(error.startsWith(QStringLiteral("Unable to save Xml file \"%1\": ").arg(copy)), qPrintable(error));
    // A failed save leaves the document marked as modified, so the next save still writes the
    // change.
    QVERIFY(props.document().isModified());
    QVERIFY(QFileInfo(copy).isDir());

    QVERIFY(QDir(copy).removeRecursively());
    // With the folder gone, the same object saves, and a fresh load reads the 0 back.
    QVERIFY(props.save(&error));
    OdqAppProps again;
    QVERIFY(again.load(shipped));
    QCOMPARE(again.toInt(OdString(L"Vars/meter"), 9), 0);
}

void AppPropsTest::resetVars_data()
{
    // "reported" lists the upper-case names that resetVars returns, sorted alphabetically.
    QTest::addColumn<QStringList>("changes"); // "path=value" written as text
    QTest::addColumn<QStringList>("reported");

    QTest::newRow("nothing changed") << QStringList() << QStringList();
    QTest::newRow("meter") << QStringList{"Vars/meter=0"} << QStringList{"METER"};
    // osmode is hidden, so the reset restores its value but does not name it.
    QTest::newRow("hidden variable is reset, not reported") << QStringList{"Vars/osmode=1"} << QStringList();
    // A write through the largetoolbars alias is reported under the alias name, and the names come
    // back sorted rather than in the order they were written.
    QTest::newRow("written through an alias, sorted")
        << QStringList{"Vars/meter=2", "Vars/largetoolbars=true", "Vars/ifcview=SWI"}
        << QStringList{"IFCVIEW", "LARGETOOLBARS", "METER"};
    // Writing back the text already stored still makes save write a copy, but no value differs
    // from the shipped one, so nothing is reported.
    QTest::newRow("same text written back") << QStringList{"Vars/meter=1"} << QStringList();
}

void AppPropsTest::resetVars()
{
    QFETCH(QStringList, changes);
    QFETCH(QStringList, reported);

    OdqAppProps props;
    QVERIFY(props.load(shipped));
    for (const QString &change : changes) {
        const QStringList parts = change.split('=');
        // Each value is written as text, and the getters parse it later; for example "true" is
        // read back as a bool through the alias.
        QVERIFY(props.set(od(parts[0]), OdVariant(od(parts[1]))));
    }
    QVERIFY(props.save());
    const QString copy = OdqXmlUtils::userCopyPath(QStringLiteral(":/odq_props.xml"));
    QCOMPARE(QFileInfo::exists(copy), !changes.isEmpty());

    // resetVars returns the changed visible names, deletes the user copy and restores the shipped
    // values in this object without raising a box.
    QCOMPARE(qt(props.resetVars()), reported);
    QVERIFY(m_boxes.isEmpty());
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(props.toInt(OdString(L"Vars/osmode")), 4133);
    QCOMPARE(props.toInt(OdString(L"Vars/meter")), 1);
    QCOMPARE(props.toBool(OdString(L"Vars/largetoolbars"), true), false);
}

void AppPropsTest::failedResetKeepsValues()
{
    // The shipped side of this document is broken; a user copy made from it is
    // what the application runs with, until a reset needs the shipped side.
    const QString resource = QStringLiteral(":/tst/broken_props.xml");
    const QString copy = OdqXmlUtils::userCopyPath(resource);
    QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
    QFile file(copy);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QFile shippedSide(resource);
    QVERIFY(shippedSide.open(QIODevice::ReadOnly));
    // The BaseSize and BaseHash attributes carry the size and the SHA-256 hex of the resource
    // itself, so the copy counts as made from this very resource and load runs on it.
    const QByteArray hash = QCryptographicHash::hash(shippedSide.readAll(), QCryptographicHash::Sha256).toHex();
    file.write(QStringLiteral("<Properties BaseSize=\"%1\" BaseHash=\"%2\"><Property Path=\"Vars\" Name=\"meter\" "
                              "Type=\"int\" Value=\"1\"/></Properties>")
                   .arg(QFileInfo(resource).size())
                   .arg(QString::fromLatin1(hash))
                   .toUtf8());
    file.close();

    OdqAppProps props;
    QVERIFY(props.load(resource));
    QVERIFY(props.set(OdString(L"Vars/meter"), OdVariant(OdInt32(5))));

    // The reset cannot read the shipped side, so it returns no names, raises one critical box
    // naming the resource, keeps the user copy and keeps the in-memory value 5.
    QVERIFY(props.resetVars().isEmpty());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(m_boxes[0].title, QStringLiteral("Quadrel Error"));
    QVERIFY2(m_boxes[0].text.contains(QStringLiteral("of XML file \":/tst/broken_props.xml\"")), qPrintable(m_boxes[0].text));
    QVERIFY(QFileInfo::exists(copy));
    QCOMPARE(props.toInt(OdString(L"Vars/meter")), 5);

    // The user's change is still saved at exit.
    QVERIFY(props.save());
    OdqAppProps again;
    QVERIFY(again.load(resource));
    QCOMPARE(again.toInt(OdString(L"Vars/meter")), 5);
}

void AppPropsTest::loadErrorShowsBox()
{
    OdqAppProps props;
    // A missing resource fails the load with one critical box offering only Ok; the message shows
    // the path with ":" in place of the "qrc:" prefix.
    QVERIFY(!props.load(QStringLiteral("qrc:/none.xml")));
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(m_boxes[0].title, QStringLiteral("Quadrel Error"));
    QCOMPARE(m_boxes[0].text, QStringLiteral("Xml file \":/none.xml\" was not found."));
    QCOMPARE(m_boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // After a failed load the getters fall back to their defaults, as they do with no document.
    QCOMPARE(props.toInt(OdString(L"Vars/osmode"), 4133), 4133);
}

void AppPropsTest::mergeLimitFromVariables()
{
    // The first merge of the process reads "Vars/propobjlimit" (200 as shipped).
    OdqAppProps props;
    QVERIFY(props.load(shipped));
    // The properties must be registered before the first filter of the process runs, because that
    // first merge is where the limit is read.
    QVERIFY(getIqApplication()->registerObject(QStringLiteral("odq.IqAppProps"), &props));

    OdqXmlUtils over;
    // 201 objects exceed the shipped limit of 200: the filter still reports success but leaves no
    // paths.
    QVERIFY(over.loadXmlText(objectsXml(201), QStringLiteral("Sel")).isEmpty());
    QVERIFY(over.setFilter(QString(), QStringLiteral("Filter"), QStringLiteral("Ent")));
    QVERIFY(over.paths().isEmpty());

    OdqXmlUtils at;
    // Exactly 200 objects are within the limit, and their matching rows merge into Sel and Sel/N.
    QVERIFY(at.loadXmlText(objectsXml(200), QStringLiteral("Sel")).isEmpty());
    QVERIFY(at.setFilter(QString(), QStringLiteral("Filter"), QStringLiteral("Ent")));
    QCOMPARE(at.paths(), QStringList({"Sel", "Sel/N"}));

    // Unregisters before props goes out of scope, so the registry holds no pointer to it
    // afterwards.
    getIqApplication()->unregisterObject(QStringLiteral("odq.IqAppProps"), &props);
}

int main(int argc, char *argv[])
{
    // The user copies go below the home folder: a folder of the test's own.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // HOME is pointed at the temporary folder before the application object exists, so every user
    // copy lands in a folder that is removed when the run ends.
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    OdqApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quadrel"));
    AppPropsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appprops.moc"
