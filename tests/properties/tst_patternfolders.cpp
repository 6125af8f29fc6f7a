#include "OdPropPatterns.h"
#include "OdqXmlUtils.h"
#include "TestApplication.h"
#include "KVFileFixtures.h"

#include <IqAppProps.h>

#include <QtTest>

namespace {

// An application that keeps the status messages it is asked to show.
class StatusApplication : public TestApplication
{
public:
    using TestApplication::TestApplication;
    QStringList messages;
    QList<int> timeouts;
    void showStatusMessage(const QString &text, int timeout) override
    {
        messages << text;
        timeouts << timeout;
    }
};

// Application variables holding only "Vars/proppatternpaths".
class PatternPaths : public QObject, public IqAppProps
{
    Q_OBJECT
    Q_INTERFACES(IqAppProps)
public:
    QString paths;
    OdArray<OdString> subPaths(const OdString &, bool) override { return OdArray<OdString>(); }
    int typeOf(const OdString &) override { return 0; }
    bool isHidden(const OdString &) override { return false; }
    bool set(const OdString &, const OdVariant &, const OdString &) override { return false; }
    OdString toString(const OdString &path, const OdString &defaultValue) override
    {
        return path == OdString(L"Vars/proppatternpaths") ? OdString(paths.toStdWString()) : defaultValue;
    }
    bool toBool(const OdString &, bool defaultValue) override { return defaultValue; }
    int toInt(const OdString &, int defaultValue) override { return defaultValue; }
    double toDouble(const OdString &, double defaultValue) override { return defaultValue; }
    unsigned toColorref(const OdString &, unsigned defaultValue) override { return defaultValue; }
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Pattern files looked for in the user's folders before the shipped ones: a
// file that does not load is reported and the next folder tried.
class PatternFoldersTest : public QObject
{
    Q_OBJECT
private slots:
    void userFoldersFirst();
    void notRegularPatternFiles_data();
    void notRegularPatternFiles();
};

void PatternFoldersTest::userFoldersFirst()
{
    auto *app = static_cast<StatusApplication *>(qApp);
    QTemporaryDir broken, good;
    writeFile(broken.filePath("OdDbLine.xml"), "<Properties><Property Path=\"\" Name=\"General\"");
    writeFile(good.filePath("OdDbLine.xml"),
              "<Properties><Property Path=\"\" Name=\"Mine\" Type=\"category\"/></Properties>");
    PatternPaths props;
    props.paths = broken.path() + ";;" + good.path();
    app->registerObject(QStringLiteral(IqAppProps_iid), &props);

    QHash<QString, std::shared_ptr<OdqXmlUtils>> cache;
    auto line = loadPropPatternFile(cache, QStringLiteral("AcDbLine"));
    QVERIFY(line);
    QCOMPARE(line->paths(), QStringList{"Mine"});
    QCOMPARE(app->messages.size(), 1);
    QVERIFY(!app->messages.first().isEmpty());
    QCOMPARE(app->timeouts.first(), 4000);
    // Classes the user's folders lack come from the shipped patterns.
    auto circle = loadPropPatternFile(cache, QStringLiteral("AcDbCircle"));
    QVERIFY(circle && circle->paths().contains("Geometry/Radius"));
    // Found once: a file changed later is not read again.
    writeFile(good.filePath("OdDbLine.xml"), "<Properties/>");
    QCOMPARE(loadPropPatternFile(cache, QStringLiteral("AcDbLine")).get(), line.get());
    QCOMPARE(app->messages.size(), 1);
    app->unregisterObject(QStringLiteral(IqAppProps_iid), &props);
}

// A pattern name in the user's folder that is no regular file of bounded size is refused at
// once (a pipe does not hold the program, a device does not flood it) and the shipped pattern
// is used; what stands there is left as it is.
void PatternFoldersTest::notRegularPatternFiles_data()
{
    QTest::addColumn<int>("occupant");
    QTest::newRow("pipe") << int(kvfixtures::Pipe);
    QTest::newRow("link to /dev/zero") << int(kvfixtures::LinkToZero);
    QTest::newRow("folder") << int(kvfixtures::Folder);
    QTest::newRow("over the size limit") << int(kvfixtures::Oversized);
}

void PatternFoldersTest::notRegularPatternFiles()
{
    QFETCH(int, occupant);
    auto *app = static_cast<StatusApplication *>(qApp);
    app->messages.clear();
    QTemporaryDir folder;
    const QString path = folder.filePath("OdDbCircle.xml");
    QVERIFY(kvfixtures::putOccupant(path, kvfixtures::Occupant(occupant)));
    const QString before = kvfixtures::fingerprint(path);
    PatternPaths props;
    props.paths = folder.path();
    app->registerObject(QStringLiteral(IqAppProps_iid), &props);
    QHash<QString, std::shared_ptr<OdqXmlUtils>> cache;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(path + ": ")));
    auto circle = loadPropPatternFile(cache, QStringLiteral("AcDbCircle"));
    app->unregisterObject(QStringLiteral(IqAppProps_iid), &props);
    QVERIFY(circle && circle->paths().contains("Geometry/Radius"));
    QCOMPARE(app->messages, QStringList{QStringLiteral("Xml file \"%1\" is inaccesible").arg(path)});
    QCOMPARE(kvfixtures::fingerprint(path), before);
}

int main(int argc, char **argv)
{
    StatusApplication app(argc, argv);
    PatternFoldersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_patternfolders.moc"
