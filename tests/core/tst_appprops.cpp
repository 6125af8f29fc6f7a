// The application variables: the shipped document, typed getters, sub-paths,
// set/save/reload through the user copy, the reset and its failure, and the
// object limit of the merged view read from the variables.
#include "OdqAppProps.h"
#include "OdqApplication.h"

#include <QVeskMessageBox.h>

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

QStringList qt(const OdArray<OdString> &list)
{
    QStringList result;
    for (const OdString &text : list)
        result << QString::fromStdWString(text.str());
    return result;
}

const QString shipped = QStringLiteral("qrc:/odq_props.xml");

QString objectsXml(int count)
{
    QString text = QStringLiteral("<Properties>");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<Property Name=\"Ent\"/><Property Path=\"Ent\" Name=\"N\" Value=\"1\"/>");
    return text + QStringLiteral("</Properties>");
}

} // namespace

class AppPropsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void interfaceByName();
    void defaultsBeforeLoad();
    void shippedDocument();
    void getters_data();
    void getters();
    void subPaths();
    void subPathsRemovePrefixOnce();
    void setSaveReload();
    void resetVars_data();
    void resetVars();
    void failedResetKeepsValues();
    void loadErrorShowsBox();
    void mergeLimitFromVariables();

private:
    QList<vesk_qt_ui_core::MessageBoxRequest> m_boxes;
};

void AppPropsTest::initTestCase()
{
    vesk_qt_ui_core::setMessageBoxHandler([this](const vesk_qt_ui_core::MessageBoxRequest &request) {
        m_boxes << request;
        return QMessageBox::Ok;
    });
}

void AppPropsTest::cleanup()
{
    m_boxes.clear();
    QDir(QDir::homePath() + QStringLiteral("/Odq")).removeRecursively();
}

void AppPropsTest::interfaceByName()
{
    OdqAppProps props;
    IqAppProps *iface = &props;
    QCOMPARE(static_cast<IqAppProps *>(props.qt_metacast("odq.IqAppProps")), iface);
    QCOMPARE(static_cast<IqAppProps *>(props.qt_metacast("IqAppProps")), iface);
    QVERIFY(props.qt_metacast("OdqAppProps"));

    QVERIFY(!getIqAppProps());
    QVERIFY(getIqApplication()->registerObject(QStringLiteral("odq.IqAppProps"), &props));
    QCOMPARE(getIqAppProps(), iface);
    getIqApplication()->unregisterObject(QStringLiteral("odq.IqAppProps"), &props);
    QVERIFY(!getIqAppProps());
}

void AppPropsTest::defaultsBeforeLoad()
{
    OdqAppProps props;
    QCOMPARE(props.toInt(OdString(L"Vars/osmode"), 4133), 4133);
    QCOMPARE(props.toBool(OdString(L"Vars/persistentundo"), true), true);
    QCOMPARE(props.toString(OdString(L"Vars/ifcview"), OdString(L"d")), OdString(L"d"));
    QCOMPARE(props.toDouble(OdString(L"Vars/meter"), 2.5), 2.5);
    QCOMPARE(props.toColorref(OdString(L"Vars/background"), 7u), 7u);
    QCOMPARE(props.typeOf(OdString(L"Vars/osmode")), 5000);
    QVERIFY(props.isHidden(OdString(L"Vars/osmode")));
    QVERIFY(props.subPaths(OdString(L"Vars"), false).isEmpty());
    QVERIFY(!props.set(OdString(L"Vars/osmode"), OdVariant(OdInt32(1)), OdString(L"int")));
    QVERIFY(props.save());
}

void AppPropsTest::shippedDocument()
{
    OdqAppProps props;
    QVERIFY(props.load(shipped));
    QVERIFY(m_boxes.isEmpty());
    OdqXmlUtils &document = props.document();
    const QStringList paths = document.paths();
    QCOMPARE(paths.size(), 64);
    QCOMPARE(props.subPaths(OdString(L"Vars"), false).size(), 51);
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), 64);

    QStringList hidden;
    for (const QString &path : paths)
        if (props.isHidden(od(path)))
            hidden << path;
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
        QCOMPARE(props.typeOf(od(paths[i])), props.typeOf(od(target)));
        QCOMPARE(props.toString(od(paths[i])), props.toString(od(target)));
    }
    QCOMPARE(aliases, 7);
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
    QTest::newRow("osmode as text") << "Vars/osmode" << "string" << QVariant("4133");
    QTest::newRow("background through alias") << "Vars/background" << "colorref" << QVariant(0xFFFFFFu);
    QTest::newRow("paperbackground") << "Vars/paperbackground" << "colorref" << QVariant(0xADADADu);
    QTest::newRow("snapcolor") << "Vars/snapcolor" << "colorref" << QVariant(0x019801u);
    QTest::newRow("largetoolbars through alias") << "Vars/largetoolbars" << "bool" << QVariant(false);
    QTest::newRow("type of background") << "Vars/background" << "type" << QVariant(6011);
    QTest::newRow("type of largetoolbars") << "Vars/largetoolbars" << "type" << QVariant(290);
    QTest::newRow("type of folder") << "Vars/ddplotstylepaths" << "type" << QVariant(6006);
    QTest::newRow("type of category") << "Options" << "type" << QVariant(1205);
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
    const QStringList vars = qt(props.subPaths(OdString(L"Vars"), true));
    QCOMPARE(qt(props.subPaths(OdString(L"Vars/"), true)), vars);
    QCOMPARE(vars.size(), 51 - 6);
    for (const char *name : {"osmode", "persistentundo", "persistentundodlg", "renddump", "tigdeb", "tiggraph"})
        QVERIFY2(!vars.contains(QLatin1String(name)), name);
    QVERIFY(vars.contains("meter"));

    QCOMPARE(qt(props.subPaths(OdString(L"Options"), false)),
             QStringList({"Files", "Files/TemplateSettings", "Files/TemplateSettings/FileLocation",
                          "Files/TemplateSettings/FileNameForQNew", "Display", "Display/WindowElements",
                          "Display/WindowElements/TollbarLargeButtons", "Display/ModelBackground", "Display/PaperColor",
                          "Display/PaperBackground", "Display/SnapColor"}));
    QCOMPARE(qt(props.subPaths(OdString(L"Options\\Display"), true)),
             QStringList({"WindowElements", "WindowElements/TollbarLargeButtons", "ModelBackground", "PaperColor"}));
    QVERIFY(props.subPaths(OdString(L"options"), false).isEmpty());
}

void AppPropsTest::subPathsRemovePrefixOnce()
{
    OdqAppProps props;
    QVERIFY(props.load(QStringLiteral(":/tst/subpaths_props.xml")));
    QCOMPARE(qt(props.subPaths(OdString(L"a"), true)), QStringList({"ba", "ba/c", "shown"}));
    QCOMPARE(qt(props.subPaths(OdString(L"a"), false)), QStringList({"ba", "ba/c", "hidden", "shown"}));
    QCOMPARE(props.toInt(OdString(L"a/ba/c")), 1);
}

void AppPropsTest::setSaveReload()
{
    {
        OdqAppProps props;
        QVERIFY(props.load(shipped));
        QVERIFY(props.set(OdString(L"Vars/meter"), OdVariant(OdInt32(0))));
        QVERIFY(props.set(OdString(L"Vars/snap"), OdVariant(false)));
        QVERIFY(props.set(OdString(L"Vars/background"), OdVariant(OdString(L"0x123456"))));
        QVERIFY(props.set(OdString(L"Vars/custom"), OdVariant(2.75), OdString(L"double")));
        QVERIFY(!props.set(OdString(L"Vars/other"), OdVariant(1.0)));
        QCOMPARE(props.toInt(OdString(L"Vars/meter"), 9), 0);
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
    QVERIFY(props.isHidden(OdString(L"Vars/custom")));
    QCOMPARE(props.typeOf(OdString(L"Vars/custom")), 5001);
}

void AppPropsTest::resetVars_data()
{
    QTest::addColumn<QStringList>("changes"); // "path=value" written as text
    QTest::addColumn<QStringList>("reported");

    QTest::newRow("nothing changed") << QStringList() << QStringList();
    QTest::newRow("meter") << QStringList{"Vars/meter=0"} << QStringList{"METER"};
    QTest::newRow("hidden variable is reset, not reported") << QStringList{"Vars/osmode=1"} << QStringList();
    QTest::newRow("written through an alias, sorted")
        << QStringList{"Vars/meter=2", "Vars/largetoolbars=true", "Vars/ifcview=SWI"}
        << QStringList{"IFCVIEW", "LARGETOOLBARS", "METER"};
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
        QVERIFY(props.set(od(parts[0]), OdVariant(od(parts[1]))));
    }
    QVERIFY(props.save());
    const QString copy = OdqXmlUtils::userCopyPath(QStringLiteral(":/odq_props.xml"));
    QCOMPARE(QFileInfo::exists(copy), !changes.isEmpty());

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
    file.write(QStringLiteral("<Properties BaseSize=\"%1\"><Property Path=\"Vars\" Name=\"meter\" Type=\"int\" Value=\"1\"/></Properties>")
                   .arg(QFileInfo(resource).size())
                   .toUtf8());
    file.close();

    OdqAppProps props;
    QVERIFY(props.load(resource));
    QVERIFY(props.set(OdString(L"Vars/meter"), OdVariant(OdInt32(5))));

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
    QVERIFY(!props.load(QStringLiteral("qrc:/none.xml")));
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(m_boxes[0].title, QStringLiteral("Quadrel Error"));
    QCOMPARE(m_boxes[0].text, QStringLiteral("Xml file \":/none.xml\" was not found."));
    QCOMPARE(m_boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(props.toInt(OdString(L"Vars/osmode"), 4133), 4133);
}

void AppPropsTest::mergeLimitFromVariables()
{
    // The first merge of the process reads "Vars/propobjlimit" (200 as shipped).
    OdqAppProps props;
    QVERIFY(props.load(shipped));
    QVERIFY(getIqApplication()->registerObject(QStringLiteral("odq.IqAppProps"), &props));

    OdqXmlUtils over;
    QVERIFY(over.loadXmlText(objectsXml(201), QStringLiteral("Sel")).isEmpty());
    QVERIFY(over.setFilter(QString(), QStringLiteral("Filter"), QStringLiteral("Ent")));
    QVERIFY(over.paths().isEmpty());

    OdqXmlUtils at;
    QVERIFY(at.loadXmlText(objectsXml(200), QStringLiteral("Sel")).isEmpty());
    QVERIFY(at.setFilter(QString(), QStringLiteral("Filter"), QStringLiteral("Ent")));
    QCOMPARE(at.paths(), QStringList({"Sel", "Sel/N"}));

    getIqApplication()->unregisterObject(QStringLiteral("odq.IqAppProps"), &props);
}

int main(int argc, char *argv[])
{
    OdqApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quadrel"));
    AppPropsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appprops.moc"
