#include "FakePropViews.h"
#include "TestApplication.h"

#include <IqPropSystem.h>
#include <QVeskModal.h>
#include <OdPropServicesImpl.h>
#include <OdPropServicesInit.h>

#include <DbDatabase.h>
#include <EdCommand.h>
#include <OdFlatMemStream.h>
#include <RxDynamicLinker.h>

#include <QtTest>

namespace {

OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

// Writes what a command prints.
class RecordingIO : public OdEdUserIO
{
public:
    QStringList lines;
    void putString(const OdString &text) override { lines << QString::fromStdWString(text.str()); }
};

// A command context on a given drawing.
class DrawingContext : public OdEdCommandContext
{
public:
    OdSmartPtr<RecordingIO> io = OdRxObjectImpl<RecordingIO>::createObject();
    OdRxObject *drawing = nullptr;
    OdEdUserIO *userIO() override { return io.get(); }
    OdRxObject *baseDatabase() override { return drawing; }
};

const char kDrawing[] = "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n"
                        "10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDSEC\n0\nEOF\n";

} // namespace

class PropModulesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void propertySystem();
    void propertiesCommand_data();
    void propertiesCommand();
    void cleanupTestCase();

private:
    QString m_bin;
};

void PropModulesTest::initTestCase()
{
    m_bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY(!m_bin.isEmpty());
}

void PropModulesTest::propertySystem()
{
    QVERIFY(!getIqPropSystem());
    QVERIFY(!odrxDynamicLinker()->loadModule(od(m_bin + QStringLiteral("/attrsys.dll")), false).isNull());
    IqPropSystem *system = getIqPropSystem();
    QVERIFY(system);
    int first = 0, second = 0;
    auto *a = reinterpret_cast<OdRxObject *>(&first);
    auto *b = reinterpret_cast<OdRxObject *>(&second);
    system->palette(a).push_back(0xFF);
    QCOMPARE(system->palette(a).size(), 1u);
    QVERIFY(system->palette(b).isEmpty());
    system->forgetDatabase(a);
    QVERIFY(system->palette(a).isEmpty());
    QVERIFY(!system->forward(nullptr, nullptr, nullptr, true));
    QVERIFY(!system->isDialogActive(&first));
    QVERIFY(odrxDynamicLinker()->unloadModule(OdString(L"attrsys.dll")));
    QVERIFY(!getIqPropSystem());
}

// What the command says with and without services, drawing and views.
void PropModulesTest::propertiesCommand_data()
{
    QTest::addColumn<bool>("published");
    QTest::addColumn<bool>("withDrawing");
    QTest::addColumn<bool>("withViews");
    QTest::addColumn<QString>("said");
    QTest::newRow("no services") << false << true << false << "The property services are not available.";
    QTest::newRow("no drawing") << true << false << false << "No drawing with entities is open.";
    QTest::newRow("no palettes yet") << true << true << false << "Property palettes are not available yet.";
    QTest::newRow("palette shown") << true << true << true << "";
}

void PropModulesTest::propertiesCommand()
{
    QFETCH(bool, published);
    QFETCH(bool, withDrawing);
    QFETCH(bool, withViews);
    QFETCH(QString, said);
    propViewHooks() = withViews ? fakePropViewHooks() : OdPropViewHooks();
    if (published)
        initPropServices();
    QVERIFY(!odrxDynamicLinker()->loadModule(od(m_bin + QStringLiteral("/attrinspect.dll")), false).isNull());
    OdEdCommandPtr command = odedRegCmds()->lookupCmd(OdString(L"properties"));
    QVERIFY(!command.isNull());
    OdDbDatabasePtr drawing = OdRxObjectImpl<OdDbDatabase>::createObject();
    OdSmartPtr<OdFlatMemStream> stream = OdFlatMemStream::createNew(kDrawing, sizeof(kDrawing) - 1);
    drawing->readFile(stream.get());
    QCOMPARE(drawing->numEntities(), 1);
    OdSmartPtr<DrawingContext> context = OdRxObjectImpl<DrawingContext>::createObject();
    context->drawing = withDrawing ? drawing.get() : nullptr;
    QString shownXml;
    vesk_qt_ui_core::setModalHandler([&](const vesk_qt_ui_core::ModalRequest &request) {
        for (QTreeView *palette : request.dialog->findChildren<QTreeView *>())
            shownXml += fakeModel(palette->model())->xml;
        return vesk_qt_ui_core::ModalAnswer();
    });
    command->execute(context.get());
    vesk_qt_ui_core::setModalHandler(vesk_qt_ui_core::ModalHandler());
    QCOMPARE(context->io->lines, said.isEmpty() ? QStringList() : QStringList{said});
    // The palette shows the line through the property patterns of its classes.
    QCOMPARE(shownXml.contains(QStringLiteral("Path=\"Entity 2A/General\" Name=\"Layer\"")), said.isEmpty());
    // The dialog the command opened is gone again.
    QVERIFY(odPropServicesImpl().dialogNameStack().empty());
    command.release();
    QVERIFY(odrxDynamicLinker()->unloadModule(OdString(L"attrinspect.dll")));
    QVERIFY(odedRegCmds()->lookupCmd(OdString(L"properties")).isNull());
    uninitPropServices();
}

void PropModulesTest::cleanupTestCase()
{
    propViewHooks() = defaultPropViewHooks();
}

int main(int argc, char **argv)
{
    TestApplication application(argc, argv);
    PropModulesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_propmodules.moc"
