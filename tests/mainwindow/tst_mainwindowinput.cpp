// The main window's input: hot keys from the platform's parameter tree, dropped
// files, dragged drawing geometry, and where the dock layout file lives.
#include "FakeConsole.h"
#include "NoModuleServices.h"
#include "IqViewSystem.h"
#include "OdqApplication.h"
#include "OdqMainWindow.h"

#include <DbDatabase.h>
#include <FileNameBytes.h>
#include <IApp.h>
#include <KVSupport.h>
#include <QVeskMessageBox.h>
#include <RxSystemServices.h>
#include <veskdocman.h>

#include <QClipboard>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QShortcut>
#include <QTemporaryDir>
#include <QtTest>
#include "EventWait.h"

#ifndef QD_REFUSE_GEOMETRY
// Defaults to 0. The value is written into the world file as the interior's mode, and geometryDrop
// expects no command at all from a geometry drop when it is non-zero.
#define QD_REFUSE_GEOMETRY 0
#endif

namespace {

// The view stands for the whole drawing area. It belongs to the database in `db` and maps any
// screen position to the fixed `point` while `mapped` is true, so a test decides what lies under a
// drop by setting these three fields.
class FakeView : public IqView
{
public:
    OdRxObject *db = nullptr;
    bool mapped = true;
    double point[3] = {0, 0, 0};
    OdRxObject *database() override { return db; }
    QWidget *widget() override { return nullptr; }
    // The point is copied only when `mapped` is true, and the return value says whether it was. A
    // false return leaves `world` as the caller had it, which is how geometryDragLeftThenFileDrop
    // gets a drop whose point cannot be mapped.
    bool screenToWorld(const QPoint &, int, double *world, int) override
    {
        if (mapped)
            std::copy(point, point + 3, world);
        return mapped;
    }
    void refresh(int) override {}
    QColor backgroundColor() const override { return Qt::black; }
};

// Lookups by screen position and lookups by database both return the single `view`. Whatever
// document the window asks about, it therefore finds the test's drawing. updateViews does nothing.
class FakeViewSystem : public QObject, public IqViewSystem
{
    Q_OBJECT
    Q_INTERFACES(IqViewSystem)
public:
    FakeView view;
    IqView *viewAtPoint(const QPoint &, bool, bool) override { return &view; }
    IqView *viewOfDatabase(OdRxObject *, const QString &, int) override { return &view; }
    void updateViews(OdRxObject *) override {}
};

// The mime format the window reads as dragged drawing geometry. geometryDrag puts its payload
// under this name, and the clipboard test reads the same name back.
const QString kGeometryFormat = QStringLiteral("application/x-qt-windows-mime;value=\"AutoCAD.r16\"");

QMimeData *fileDrop(const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    mime->setUrls(urls);
    return mime;
}

// The payload sits only under kGeometryFormat and carries no URLs, so the window can accept this
// drag only as geometry, never as a file drop.
QMimeData *geometryDrag()
{
    auto *mime = new QMimeData;
    mime->setData(kGeometryFormat, QByteArray("geometry"));
    return mime;
}

bool sendDragEnter(QWidget *window, QMimeData *mime)
{
    // The position (10, 10) lies inside the window. Both helpers hand the window an event built on
    // the stack and answer whether its handler accepted it.
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // Acceptance is cleared before sending, so isAccepted() afterwards reflects only the handler's
    // decision.
    event.ignore();
    // sendEvent delivers the event at once, without the event loop, so the result is final when
    // the call returns.
    QApplication::sendEvent(window, &event);
    return event.isAccepted();
}

bool sendDrop(QWidget *window, QMimeData *mime)
{
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    QApplication::sendEvent(window, &event);
    return event.isAccepted();
}

} // namespace

// Services, console, view system and drawing live for the whole run. Only the main window is built
// anew for each test, in init(), and destroyed in cleanup().
class MainWindowInputTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void hotKeys_data();
    void hotKeys();
    void hotKeyOfClosedDrawingIsSkipped();
    void fileDrops_data();
    void fileDrops();
    void geometryDrop_data();
    void geometryDrop();
    void geometryDragLeftThenFileDrop();
    void geometryDragPutsFormatsOnClipboard();
    void geometryOverNonDrawingIsFileDrag();
    void dockingStateFileInPlatformFolder();

private:
    // Returns the window of the current test. The pointer is invalid once cleanup() resets
    // m_window.
    QWidget *window() { return m_window.data(); }

    // Holds the world file, and the "platform" folder that the world file names as the interior
    // folder.
    QTemporaryDir m_dir;
    OdStaticRxObject<NoModuleServices> m_services;
    // Records what the window executes, posts and prints, and which document it calls current or
    // open.
    FakeConsole m_console;
    FakeViewSystem m_views;
    // The one drawing that the fake view belongs to. Tests make it current through m_console when
    // a command needs a drawing.
    OdDbDatabasePtr m_drawing;
    QScopedPointer<OdqMainWindow> m_window;
};

void MainWindowInputTest::initTestCase()
{
    // Test mode redirects the standard locations to test folders, so the run neither reads nor
    // writes the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    installFileNameCodec();
    QVERIFY(m_dir.isValid());
    odInitialize(&m_services);
    // Every message box is answered with Ok at once, so no modal box stops the run.
    vesk_qt_ui_core::setMessageBoxHandler([](const vesk_qt_ui_core::MessageBoxRequest &) { return QMessageBox::Ok; });
    // Hot keys as the platform's parameter tree gives them: the second item has no key
    // and must not take the first one's; the third has no type (0); the last an unknown type.
    const QString world = m_dir.filePath("test.wld");
    // The world file is written and closed before Supp_AddWld reads it. The interior folder is
    // m_dir/platform, the folder dockingStateFileInPlatformFolder expects the layout file in.
    QFile file(world);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"(<world version="1">
  <interior folder="%1" mode="%2"/>
  <params>
    <param name="HotKeys">
      <param name="First"><value name="HotKey">Ctrl+Shift+1</value><value name="Command">first</value><value name="Type" type="int">0</value></param>
      <param name="NoKey"><value name="Command">nokey</value><value name="Type" type="int">0</value></param>
      <param name="NoType"><value name="HotKey">Ctrl+Shift+3</value><value name="Command">notype</value></param>
      <param name="Drawing"><value name="HotKey">Ctrl+Shift+4</value><value name="Command">qsave</value><value name="Type" type="int">1</value></param>
      <param name="Drawing2"><value name="HotKey">Ctrl+Shift+5</value><value name="Command">regen</value><value name="Type" type="int">2</value></param>
      <param name="Unknown"><value name="HotKey">Ctrl+Shift+6</value><value name="Command">unknown</value><value name="Type" type="int">7</value></param>
      <param name="BadKey"><value name="HotKey">Ctrl+Nothing+Such</value><value name="Command">badkey</value></param>
    </param>
  </params>
</world>)")
                   .arg(m_dir.filePath("platform"))
                   .arg(QD_REFUSE_GEOMETRY)
                   .toUtf8());
    // Closing flushes the text to disk before Supp_AddWld opens the file.
    file.close();
    QVERIFY(Supp_AddWld(CXStringW(world.toStdWString().c_str())));
    QVERIFY(new_IApp(1));
    // Created once and shared by every test. init() points the fake view at it again each time.
    m_drawing = OdDbDatabase::createObject();
    // Console and view system are registered before any window exists, so each window built in
    // init() finds them.
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqConsole_iid), &m_console));
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqViewSystem_iid), &m_views));
}

void MainWindowInputTest::cleanupTestCase()
{
    // The window goes first, while the application and the objects it uses are still registered.
    m_window.reset();
    getIqApplication()->unregisterObject(QStringLiteral(IqViewSystem_iid), &m_views);
    getIqApplication()->unregisterObject(QStringLiteral(IqConsole_iid), &m_console);
    // The global is cleared before Release, so nothing reaches the application object through it
    // once it is released.
    if (IApp *app = theOnlyIApp) {
        theOnlyIApp = nullptr;
        app->Release();
    }
    // The database reference is dropped before odUninitialize, which comes last.
    m_drawing.release();
    odUninitialize();
}

void MainWindowInputTest::init()
{
    // Every recording is cleared, so each test compares only what happened in that test.
    m_console.executed.clear();
    m_console.executedDatabases.clear();
    m_console.posted.clear();
    m_console.printed.clear();
    m_console.current = nullptr;
    m_console.otherOpen.clear();
    m_views.view.db = m_drawing.get();
    // Mapping is switched back on because geometryDragLeftThenFileDrop turns it off.
    m_views.view.mapped = true;
    // The hot-key shortcuts exist as soon as the window is constructed. hotKeys looks for them at
    // once, without running the event loop.
    m_window.reset(new OdqMainWindow);
}

void MainWindowInputTest::cleanup()
{
    m_window.reset();
}

void MainWindowInputTest::hotKeys_data()
{
    // Each row gives the command of one hot-key item and its key. withDrawing makes a drawing
    // current at the press. runs says whether the command executes at all.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("withDrawing");
    QTest::addColumn<bool>("runs");
    // Another drawing becomes current between the key press and the timer:
    // type 0 runs on it, types 1 and 2 on the drawing of the key press.
    QTest::addColumn<bool>("switched");
    QTest::newRow("type 0, no drawing") << "first" << "Ctrl+Shift+1" << false << true << false;
    QTest::newRow("missing type is 0") << "notype" << "Ctrl+Shift+3" << false << true << false;
    // A type 1 command with no current drawing is not run.
    QTest::newRow("type 1, no drawing") << "qsave" << "Ctrl+Shift+4" << false << false << false;
    QTest::newRow("type 1, drawing") << "qsave" << "Ctrl+Shift+4" << true << true << false;
    QTest::newRow("type 2, drawing") << "regen" << "Ctrl+Shift+5" << true << true << false;
    QTest::newRow("type 0, switched before it runs") << "first" << "Ctrl+Shift+1" << true << true << true;
    QTest::newRow("type 1, switched before it runs") << "qsave" << "Ctrl+Shift+4" << true << true << true;
    QTest::newRow("type 2, switched before it runs") << "regen" << "Ctrl+Shift+5" << true << true << true;
}

void MainWindowInputTest::hotKeys()
{
    QFETCH(QString, command);
    QFETCH(QString, key);
    QFETCH(bool, withDrawing);
    QFETCH(bool, runs);
    QFETCH(bool, switched);
    // Every shortcut whose object name starts with "hotkey:" is collected, to check which items
    // produced one. The shortcut for this row's command is picked out as well.
    const QList<QShortcut *> shortcuts = window()->findChildren<QShortcut *>();
    QStringList made;
    QShortcut *shortcut = nullptr;
    for (QShortcut *s : shortcuts) {
        // "hotkey:" is 7 characters long, so mid(7) leaves just the command name.
        if (s->objectName().startsWith("hotkey:"))
            made << s->objectName().mid(7);
        if (s->objectName() == "hotkey:" + command)
            shortcut = s;
    }
    made.sort();
    // The item without a key, the unknown type and the unparsable key make no shortcut.
    QCOMPARE(made, (QStringList{"first", "notype", "qsave", "regen"}));
    QVERIFY(shortcut);
    QCOMPARE(shortcut->key(), QKeySequence(key));
    if (withDrawing) {
        m_console.current = m_drawing.get();
        m_console.otherOpen = {m_drawing.get()};
    }
    // `other` is created before the press, so the document can switch between the press and the
    // timer without running the event loop.
    OdDbDatabasePtr other = OdDbDatabase::createObject();
    // The document current at the press, or nullptr when the row has no drawing.
    OdRxObject *atPress = m_console.current;
    emit shortcut->activated();
    QCOMPARE(m_console.executed, QStringList{}); // runs from a zero-delay timer
    // The switch happens after activated() but before the event loop runs the zero-delay timer, so
    // the command sees the new current document.
    if (switched) {
        m_console.current = other.get();
        m_console.otherOpen << other.get();
    }
    // Processes events until the recording matches or kEventWait passes.
    QTRY_COMPARE_WITH_TIMEOUT(m_console.executed, runs ? QStringList{command} : QStringList{}, kEventWait);
    if (runs) {
        // Only type 0 ("first") runs on whatever is current when the timer fires. Types 1 and 2
        // keep the drawing of the press. For example, "type 1, switched" expects m_drawing, while
        // "type 0, switched" expects `other`.
        const bool fromPress = switched && command != QLatin1String("first");
        QCOMPARE(m_console.executedDatabases.first(), fromPress ? atPress : m_console.current);
    }
}

void MainWindowInputTest::hotKeyOfClosedDrawingIsSkipped()
{
    // qsave is a type 1 item, bound to the drawing of the press.
    QShortcut *shortcut = window()->findChild<QShortcut *>("hotkey:qsave");
    QVERIFY(shortcut);
    m_console.current = m_drawing.get();
    m_console.otherOpen = {m_drawing.get()};
    emit shortcut->activated();
    // The drawing closes before the command gets to run.
    m_console.current = nullptr;
    m_console.otherOpen.clear();
    // Waiting runs the event loop, so the zero-delay timer fires after the drawing has closed.
    QTest::qWait(20);
    QCOMPARE(m_console.executed, QStringList{});
}

void MainWindowInputTest::fileDrops_data()
{
    // `paths` are the dropped names and `posted` the open commands expected, in order. `accepted`
    // is the drop's result and `entered` the drag-enter's result.
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("posted");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("entered");
    // The suffix check ignores case (".DWG" passes). A drop that mixes files takes only the
    // drawings.
    QTest::newRow("drawing and text") << QStringList{"/d/a.DWG", "/d/b.txt"} << QStringList{"open \"/d/a.DWG\""} << true
                                      << true;
    QTest::newRow("text alone") << QStringList{"/d/b.txt"} << QStringList{} << false << false;
    QTest::newRow("two drawings in order")
        << QStringList{"/d/x.dxf", "/d/y.dwt"} << QStringList{"open \"/d/x.dxf\"", "open \"/d/y.dwt\""} << true << true;
    QTest::newRow("remote URL") << QStringList{"https://example.org/a.dwg"} << QStringList{} << false << false;
    QTest::newRow("no suffix") << QStringList{"/d/dwg"} << QStringList{} << false << false;
    // The quote and line-break rows still enter, because the names look like drawings. They post
    // nothing and, as fileDrops checks, are reported instead.
    QTest::newRow("quote in name") << QStringList{"/d/a\"; erase all; \".dwg"} << QStringList{} << false << true;
    QTest::newRow("line break in name") << QStringList{"/d/a\nquit\n.dwg"} << QStringList{} << false << true;
    // The name's bytes: the open refuses those that are not UTF-8, rather than open another file.
    QTest::newRow("UTF-8 name") << QStringList{"file:///d/my%20Pl%C3%A4ne.dxf"}
                                << QStringList{QString::fromUtf8("open \"/d/my Pl\xc3\xa4ne.dxf\"")} << true << true;
    // The byte that is not UTF-8 is expected in the posted command as the single character 0xDCE4
    // rather than being replaced.
    QTest::newRow("Latin-1 name") << QStringList{"file:///d/Pl%E4ne.dxf"}
                                  << QStringList{QStringLiteral("open \"/d/Pl") + QChar(0xDCE4) + QStringLiteral("ne.dxf\"")}
                                  << true << true;
}

void MainWindowInputTest::fileDrops()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, posted);
    QFETCH(bool, accepted);
    QFETCH(bool, entered);
    // The drag-enter and the drop each get their own mime object, so the drop is judged on its own
    // data.
    QScopedPointer<QMimeData> enterMime(fileDrop(paths));
    QCOMPARE(sendDragEnter(window(), enterMime.data()), entered);
    QScopedPointer<QMimeData> mime(fileDrop(paths));
    QCOMPARE(sendDrop(window(), mime.data()), accepted);
    QCOMPARE(m_console.posted, posted);
    // File drops post their open commands. None of them is executed directly.
    QCOMPARE(m_console.executed, QStringList{});
    if (entered && posted.isEmpty())
        QVERIFY2(!m_console.printed.isEmpty(), "a refused name is reported");
}

void MainWindowInputTest::geometryDrop_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<QString>("command");
    // A z of 0, or one as small as 1e-12, is left out of the command. Numbers appear in their
    // shortest form, for example -1e-07.
    QTest::newRow("z omitted") << 12.5 << 7.0 << 0.0 << "dropgeom 12.5,7";
    QTest::newRow("z given") << 12.5 << 7.0 << 0.5 << "dropgeom 12.5,7,0.5";
    QTest::newRow("tiny z is 0") << 1.0 << 2.0 << 1e-12 << "dropgeom 1,2";
    QTest::newRow("full precision") << 512345.67 << 1234567.8 << 0.0 << "dropgeom 512345.67,1234567.8";
    QTest::newRow("negative") << -0.125 << -1e-7 << -3.0 << "dropgeom -0.125,-1e-07,-3";
}

void MainWindowInputTest::geometryDrop()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(QString, command);
    // The command text is checked alone first, then through a real drag-enter and drop.
    QCOMPARE(dropGeometryCommand(x, y, z), command);
    // The geometry is accepted only while a drawing database is current, as
    // geometryOverNonDrawingIsFileDrag shows.
    m_console.current = m_drawing.get();
    m_views.view.point[0] = x;
    m_views.view.point[1] = y;
    m_views.view.point[2] = z;
    QScopedPointer<QMimeData> mime(geometryDrag());
    QVERIFY(sendDragEnter(window(), mime.data()));
    // The drop's result is not checked here. Only the executed command is.
    sendDrop(window(), mime.data());
    // A geometry drop executes its command directly and posts nothing, unlike a file drop.
    QCOMPARE(m_console.executed, QD_REFUSE_GEOMETRY ? QStringList{} : QStringList{command});
    QCOMPARE(m_console.posted, QStringList{});
}

void MainWindowInputTest::geometryDragLeftThenFileDrop()
{
    m_console.current = m_drawing.get();
    QScopedPointer<QMimeData> mime(geometryDrag());
    QVERIFY(sendDragEnter(window(), mime.data()));
    // The leave event must end the geometry drag that the enter began.
    QDragLeaveEvent leave;
    QApplication::sendEvent(window(), &leave);
    // The next drop is a file drop again, not a paste of the old geometry.
    QScopedPointer<QMimeData> files(fileDrop({"/d/a.dwg"}));
    QVERIFY(sendDragEnter(window(), files.data()));
    QVERIFY(sendDrop(window(), files.data()));
    QCOMPARE(m_console.executed, QStringList{});
    QCOMPARE(m_console.posted, QStringList{"open \"/d/a.dwg\""});

    // A geometry drop that could not map its point also ends the drag.
    m_console.posted.clear();
    // The point under the next geometry drop cannot be mapped, so that drop runs nothing.
    m_views.view.mapped = false;
    QVERIFY(sendDragEnter(window(), mime.data()));
    sendDrop(window(), mime.data());
    QVERIFY(sendDragEnter(window(), files.data()));
    QVERIFY(sendDrop(window(), files.data()));
    QCOMPARE(m_console.posted, QStringList{"open \"/d/a.dwg\""});
}

void MainWindowInputTest::geometryDragPutsFormatsOnClipboard()
{
    m_console.current = m_drawing.get();
    QScopedPointer<QMimeData> mime(geometryDrag());
    // A second geometry format is added next to the first, and some plain text that must not count
    // as geometry.
    mime->setData("application/x-qt-windows-mime;value=\"AutoCAD.r18\"", "newer");
    mime->setText("not geometry");
    QVERIFY(sendDragEnter(window(), mime.data()));
    // The drag-enter alone has already put the geometry formats on the clipboard.
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    QVERIFY(clip);
    QCOMPARE(clip->data(kGeometryFormat), QByteArray("geometry"));
    QCOMPARE(clip->data("application/x-qt-windows-mime;value=\"AutoCAD.r18\""), QByteArray("newer"));
    QByteArray last;
    // With both formats present, findClipboardGeometry reports the data of the second one,
    // "newer", in `last`.
    QVERIFY(findClipboardGeometry(mime.data(), m_drawing.get(), &last));
    QCOMPARE(last, QByteArray("newer"));
}

void MainWindowInputTest::geometryOverNonDrawingIsFileDrag()
{
    // The current document is not a drawing database: the geometry is ignored.
    m_console.current = odrxSysRegistry();
    QScopedPointer<QMimeData> mime(geometryDrag());
    QVERIFY(!sendDragEnter(window(), mime.data()));
    // Adding a URL to the same mime data turns it into an ordinary file drag, which is accepted
    // and posts an open.
    mime->setUrls({QUrl::fromLocalFile("/d/a.dxf")});
    QVERIFY(sendDragEnter(window(), mime.data()));
    QVERIFY(sendDrop(window(), mime.data()));
    QCOMPARE(m_console.posted, QStringList{"open \"/d/a.dxf\""});
    QCOMPARE(m_console.executed, QStringList{});
}

void MainWindowInputTest::dockingStateFileInPlatformFolder()
{
    // The path is built from the interior folder written into the world file in initTestCase.
    const QString file = QDir(m_dir.filePath("platform")).filePath("panel_state.xml");
    QCOMPARE(m_window->dockingStateFile(), file);
    // Any file left from an earlier run is removed, so a size above 0 proves this close wrote it.
    QFile::remove(file);
    // An accepted close writes the layout there, and the next window reads it back.
    auto *dock = new QDockWidget("Panel", m_window.data());
    dock->setObjectName("panel");
    m_window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    // Adding the dock again moves it to the right area. The saved layout then differs from the
    // left area where the next window places its new dock.
    m_window->addDockWidget(Qt::RightDockWidgetArea, dock);
    QCloseEvent close;
    QApplication::sendEvent(m_window.data(), &close);
    QVERIFY(close.isAccepted());
    QVERIFY(QFileInfo(file).size() > 0);
    m_window.reset(new OdqMainWindow);
    auto *again = new QDockWidget("Panel", m_window.data());
    again->setObjectName("panel");
    m_window->addDockWidget(Qt::LeftDockWidgetArea, again);
    // The dock is matched by its object name "panel", so the new window's dock moves to the right
    // area.
    QVERIFY(m_window->dockPanelManager()->loadStateFromFile(file));
    QCOMPARE(m_window->dockWidgetArea(again), Qt::RightDockWidgetArea);
}

int main(int argc, char *argv[])
{
    // The application object must exist before the test object creates any widgets.
    OdqApplication app(argc, argv);
    // Fixed organization and application names, so settings locations do not depend on the
    // executable.
    QCoreApplication::setOrganizationName("Mereton");
    QCoreApplication::setApplicationName("QuadrelMainWindowInputTest");
    MainWindowInputTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindowinput.moc"
