// Loads the console and view-system modules through the platform's dynamic
// linker into a small application of the test's own, opens drawings through
// the console and checks the views that follow them.
#include "TestApplication.h"

#include "BackgroundAppProps.h"

#include <IqConsole.h>
#include <IqViewSystem.h>

#include <DbHostAppServices.h>
#include <QVeskModal.h>
#include <RxDynamicLinker.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <functional>
#include "EventWait.h"

namespace {

// Module file names; unloads name a module by file name alone, while loading goes by a full path
// under m_bin.
const OdChar kConsoleFile[] = L"ztConsole.dll";
const OdChar kViewSystemFile[] = L"ztViewSystem.dll";

// Converts Qt text to the platform's OdString through a wide std::wstring.
OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

// Maps a point in the view widget's own coordinates to global screen coordinates, then asks the
// view for the world point there; only x and y are answered, and found, if given, receives whether
// the view could convert.
QPointF worldAt(IqView *view, const QPoint &local, bool *found = nullptr)
{
    double world[3] = {-1, -1, -1};
    const bool ok = view->screenToWorld(view->widget()->mapToGlobal(local), 0, world, 0);
    if (found)
        *found = ok;
    return QPointF(world[0], world[1]);
}

bool near(const QPointF &a, const QPointF &b, double tolerance)
{
    // Each axis is compared on its own, a square tolerance box: (0,0) and (1,1) are near at
    // tolerance 1.
    return qAbs(a.x() - b.x()) <= tolerance && qAbs(a.y() - b.y()) <= tolerance;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A bool adds as 0 or 1, so only paint events count; returning false still lets the widget
        // handle every event.
        count += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// Holds one main window with an MDI area named workspace, host services, and a temporary folder of
// drawing copies for the whole run; init expects no drawing open and cleanup closes all of them
// after each test.
class ViewSystemTest : public QObject
{
    Q_OBJECT
public:
    explicit ViewSystemTest(TestApplication *app) : m_app(app) {}

private slots:
    void initTestCase();
    void init();
    void registersService();
    void viewsFollowDrawings();
    void viewsShowTheConsolesNames();
    void currentDrawingFollowsActiveView();
    void viewAtPoint_data();
    void viewAtPoint();
    void viewOfDatabase();
    void screenToWorld_data();
    void screenToWorld();
    void wheelZoomKeepsPointUnderCursor_data();
    void wheelZoomKeepsPointUnderCursor();
    void dragPans_data();
    void dragPans();
    void doubleMiddleClickZoomsToExtents();
    void extentsFollowChanges();
    void refreshRepaints();
    void paintsOnModelSpaceBackground_data();
    void paintsOnModelSpaceBackground();
    void updateViewsShowsChanges();
    void pictureAfterPanIsWhole();
    void userClosingViewClosesDrawing_data();
    void userClosingViewClosesDrawing();
    void unloadDeletesEveryWidget();
    void withoutWorkspaceViewsAreWindows();
    void cleanup();
    void cleanupTestCase();

private:
    IqConsole *console() const { return getIqConsole(); }
    IqViewSystem *views() const { return getIqViewSystem(); }
    // Found by the object name that initTestCase gives the MDI area; it always searches m_window,
    // even while another main window is the application's.
    QMdiArea *workspace() const { return m_window->findChild<QMdiArea *>(QStringLiteral("workspace")); }
    bool loadViewSystem()
    {
        // Loads by full path under the output folder, as initTestCase does for the console.
        return !odrxDynamicLinker()->loadModule(od(m_bin + QStringLiteral("/ztViewSystem.dll")), false).isNull();
    }
    // Opens copies of the sample drawing under the given names; answers their databases.
    QList<OdRxObject *> open(const QStringList &names)
    {
        QList<OdRxObject *> databases;
        for (const QString &name : names) {
            const QString path = m_temp.filePath(name);
            // A name is copied only once per run, so reopening a name opens the same file again.
            if (!QFile::exists(path))
                QFile::copy(samplePath(), path);
            // The command runs at once, and the drawing it opened is expected to be the console's
            // current database right after, which is what gets collected.
            console()->executeCommand(QStringLiteral("open \"%1\"").arg(path), false);
            databases << console()->currentDatabase();
        }
        return databases;
    }
    QMdiSubWindow *subWindowOf(OdRxObject *database) const
    {
        IqView *view = views()->viewOfDatabase(database);
        // A view's widget sits in an MDI subwindow; when the widget is a top-level window instead,
        // the cast answers null.
        return view ? qobject_cast<QMdiSubWindow *>(view->widget()->parentWidget()) : nullptr;
    }
    // One view shown alone, filling the workspace.
    IqView *singleView()
    {
        IqView *view = views()->viewOfDatabase(open({QStringLiteral("single.dxf")}).first());
        if (view)
            subWindowOf(view->database())->showMaximized();
        return view;
    }
    // Runs an event loop (posted commands wait for one) until `done` holds; false after ten seconds.
    static bool runLoopUntil(const std::function<bool()> &done)
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        // Polls every 5 ms; the ten-second single shot ends the loop if done never holds, and the
        // last call of done decides the result.
        poll.start(5);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return done();
    }
    QString samplePath() const { return qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/drawings/sample.dxf"); }

    TestApplication *m_app;
    // Handed to the application as its services in initTestCase, before any module loads.
    OdStaticRxObject<OdDbHostAppServices> m_services;
    QMainWindow *m_window = nullptr;
    QString m_bin;
    // Holds the copies of the sample drawing that open makes.
    QTemporaryDir m_temp;
};

void ViewSystemTest::initTestCase()
{
    // Test mode keeps QStandardPaths away from the user's real settings and data folders.
    QStandardPaths::setTestModeEnabled(true);
    m_bin = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY(!m_bin.isEmpty());
    QVERIFY(m_temp.isValid());
    m_window = new QMainWindow;
    auto *area = new QMdiArea(m_window);
    area->setObjectName(QStringLiteral("workspace"));
    m_window->setCentralWidget(area);
    m_window->resize(800, 600);
    m_window->show();
    // Waiting until the window is shown keeps later geometry and mapToGlobal calls meaningful.
    QVERIFY(QTest::qWaitForWindowExposed(m_window, kEventWait));
    // Main window and services must be set before the view system loads;
    // withoutWorkspaceViewsAreWindows shows that the window present at load time decides where
    // views go.
    m_app->mainWindow = m_window;
    m_app->services = &m_services;

    QVERIFY(!odrxDynamicLinker()->loadModule(od(m_bin + QStringLiteral("/ztConsole.dll")), false).isNull());
    QVERIFY(console());
    // Before its module loads there is no view system, so getIqViewSystem answers null.
    QVERIFY(!views());
    QVERIFY(loadViewSystem());
    QVERIFY(views());
}

void ViewSystemTest::init()
{
    // Each test relies on cleanup having closed every drawing and on the view system having
    // removed their subwindows.
    QVERIFY(console()->openDatabases().isEmpty());
    QVERIFY(workspace()->subWindowList().isEmpty());
    // Announcements are recorded as "<event> reason" strings; clearing them lets each test see
    // only its own.
    m_app->refreshes.clear();
}

void ViewSystemTest::registersService()
{
    // The view system registers itself under a service name and as the one listener for the
    // database_changed refresh event.
    QObject *object = m_app->singleObject(QStringLiteral("odq.IqViewSystem"));
    QVERIFY(object);
    // Casting with the interface id must give the very pointer getIqViewSystem answers.
    QCOMPARE(static_cast<IqViewSystem *>(object->qt_metacast(IqViewSystem_iid)), views());
    QCOMPARE(m_app->objects(QStringLiteral("<event-refresh:database_changed>")).size(), 1);
}

void ViewSystemTest::viewsFollowDrawings()
{
    const QList<OdRxObject *> a = open({QStringLiteral("a.dxf")});
    // One open yields exactly one announcement, with the reason open.
    QCOMPARE(m_app->refreshes, QStringList{"<event-refresh:database_changed> open"});
    QCOMPARE(workspace()->subWindowList().size(), 1);
    IqView *viewA = views()->viewOfDatabase(a.first());
    QVERIFY(viewA);
    QCOMPARE(viewA->database(), a.first());
    QCOMPARE(subWindowOf(a.first())->windowTitle(), QStringLiteral("a.dxf"));

    const QList<OdRxObject *> b = open({QStringLiteral("b.dxf")});
    QCOMPARE(workspace()->subWindowList().size(), 2);
    QVERIFY(views()->viewOfDatabase(b.first()));
    QVERIFY(views()->viewOfDatabase(b.first()) != viewA);
    // The drawing opened last has the active subwindow.
    QCOMPARE(workspace()->activeSubWindow(), subWindowOf(b.first()));

    // Opening a drawing again makes it current and its view active.
    open({QStringLiteral("a.dxf")});
    QCOMPARE(workspace()->subWindowList().size(), 2);
    QCOMPARE(workspace()->activeSubWindow(), subWindowOf(a.first()));

    QPointer<QWidget> widgetA = viewA->widget();
    // The close command takes the current drawing, a after its reopening; QPointer shows that its
    // widget is deleted.
    console()->executeCommand(QStringLiteral("close"), false);
    QVERIFY(widgetA.isNull());
    QVERIFY(!views()->viewOfDatabase(a.first()));
    QCOMPARE(workspace()->subWindowList().size(), 1);
    // The second close takes b, the one left.
    console()->executeCommand(QStringLiteral("close"), false);
    QVERIFY(workspace()->subWindowList().isEmpty());
}

// A new drawing's view carries the name the console gives it, and a drawing
// saved under another name shows the new name.
void ViewSystemTest::viewsShowTheConsolesNames()
{
    console()->executeCommand(QStringLiteral("new"), false);
    OdRxObject *drawing = console()->currentDatabase();
    QVERIFY(drawing);
    QMdiSubWindow *window = subWindowOf(drawing);
    QVERIFY(window);
    // Only the pattern of the console's name is checked, not its number.
    QVERIFY2(QRegularExpression(QStringLiteral("^Drawing\\d+\\.dxf$")).match(window->windowTitle()).hasMatch(),
             qPrintable(window->windowTitle()));
    // The view widget inside carries the same title as its subwindow.
    QCOMPARE(window->widget()->windowTitle(), window->windowTitle());

    // saveas is given no extension; the file appears with .dxf added, and both titles follow the
    // new name.
    console()->executeCommand(QStringLiteral("saveas \"%1\"").arg(m_temp.filePath(QStringLiteral("renamed"))), false);
    QVERIFY(QFile::exists(m_temp.filePath(QStringLiteral("renamed.dxf"))));
    QCOMPARE(window->windowTitle(), QStringLiteral("renamed.dxf"));
    QCOMPARE(window->widget()->windowTitle(), QStringLiteral("renamed.dxf"));
}

void ViewSystemTest::currentDrawingFollowsActiveView()
{
    const QList<OdRxObject *> drawings = open({QStringLiteral("a.dxf"), QStringLiteral("b.dxf")});
    QCOMPARE(console()->currentDatabase(), drawings[1]);

    m_app->refreshes.clear();
    // Activating a subwindow by hand makes its drawing current in the console.
    workspace()->setActiveSubWindow(subWindowOf(drawings[0]));
    QCOMPARE(console()->currentDatabase(), drawings[0]);
    QCOMPARE(workspace()->activeSubWindow(), subWindowOf(drawings[0]));
    // One change, one announcement: the sync it causes does not echo back.
    QCOMPARE(m_app->refreshes, QStringList{"<event-refresh:database_changed> current"});

    // And the other way round: making a drawing current activates its subwindow.
    console()->activateDatabase(drawings[1]);
    QCOMPARE(workspace()->activeSubWindow(), subWindowOf(drawings[1]));
    QCOMPARE(console()->currentDatabase(), drawings[1]);
}

void ViewSystemTest::viewAtPoint_data()
{
    // Each row names a point, the two flags for viewAtPoint and the drawing whose view should be
    // answered, empty for none.
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("topLevelOnly");
    QTest::addColumn<bool>("activeOnly");
    QTest::addColumn<QString>("expected");

    // Drawing b is current; a lies left of it, b right, and neither covers the gap.
    QTest::newRow("a on top, any") << "a" << true << false << "a";
    // With activeOnly set, a is never answered, since b is current.
    QTest::newRow("a on top, active only") << "a" << true << true << "";
    QTest::newRow("b on top, active only") << "b" << true << true << "b";
    QTest::newRow("b anywhere, any") << "b" << false << false << "b";
    QTest::newRow("a anywhere, any") << "a" << false << false << "a";
    QTest::newRow("a anywhere, active only") << "a" << false << true << "";
    QTest::newRow("b anywhere, active only") << "b" << false << true << "b";
    QTest::newRow("gap on top") << "gap" << true << false << "";
    QTest::newRow("gap anywhere") << "gap" << false << false << "";
    QTest::newRow("off the window") << "outside" << false << false << "";
}

void ViewSystemTest::viewAtPoint()
{
    QFETCH(QString, where);
    QFETCH(bool, topLevelOnly);
    QFETCH(bool, activeOnly);
    QFETCH(QString, expected);

    const QList<OdRxObject *> drawings = open({QStringLiteral("a.dxf"), QStringLiteral("b.dxf")});
    // a spans x 0 to 300 and b 400 to 700 in the workspace, so x 350 lies in neither.
    subWindowOf(drawings[0])->setGeometry(0, 0, 300, 300);
    subWindowOf(drawings[1])->setGeometry(400, 0, 300, 300);
    QCOMPARE(console()->currentDatabase(), drawings[1]);

    // Each point is global, as viewAtPoint takes screen coordinates: 100,100 inside each view
    // widget, 350,150 in the gap of the workspace viewport, and -50,-50 outside the main window.
    const QHash<QString, QPoint> points{
        {"a", views()->viewOfDatabase(drawings[0])->widget()->mapToGlobal(QPoint(100, 100))},
        {"b", views()->viewOfDatabase(drawings[1])->widget()->mapToGlobal(QPoint(100, 100))},
        {"gap", workspace()->viewport()->mapToGlobal(QPoint(350, 150))},
        {"outside", m_window->mapToGlobal(QPoint(-50, -50))}};
    IqView *view = views()->viewAtPoint(points.value(where), topLevelOnly, activeOnly);
    // An empty expectation means no view; otherwise the name picks drawing 0 or 1.
    IqView *wanted = expected.isEmpty() ? nullptr : views()->viewOfDatabase(drawings[expected == "a" ? 0 : 1]);
    QCOMPARE(view, wanted);
}

void ViewSystemTest::viewOfDatabase()
{
    const QList<OdRxObject *> drawings = open({QStringLiteral("a.dxf")});
    // With the third argument 1 the call may make a view; for an open drawing it answers the
    // existing one, so one subwindow remains at the end.
    QVERIFY(views()->viewOfDatabase(drawings[0], QString(), 1));
    // A null database gets no view.
    QVERIFY(!views()->viewOfDatabase(nullptr));
    // A database the console does not have open gets no view, even when asked to create one.
    OdDbDatabasePtr other = OdDbDatabase::createObject();
    QVERIFY(!views()->viewOfDatabase(other.get()));
    QVERIFY(!views()->viewOfDatabase(other.get(), QString(), 1));
    QCOMPARE(workspace()->subWindowList().size(), 1);
}

void ViewSystemTest::screenToWorld_data()
{
    QTest::addColumn<QPointF>("fraction"); // of the view's size
    QTest::addColumn<bool>("found");
    QTest::addColumn<QPointF>("world");    // of the sample drawing's room, 120 by 80; NaN: not checked
    // NaN marks a world value as not to be compared.
    const double any = qQNaN();
    QTest::newRow("centre") << QPointF(0.5, 0.5) << true << QPointF(60, 40);
    // Only the side is checked for this corner: x below 0 and y above 80, so world y grows upward
    // while screen y grows down.
    QTest::newRow("top left corner is beyond the room") << QPointF(0, 0) << true << QPointF(any, any);
    // Fractions below 0 or above 1 fall outside the widget, where the conversion reports failure.
    QTest::newRow("left of the view") << QPointF(-0.1, 0.5) << false << QPointF();
    QTest::newRow("below the view") << QPointF(0.5, 1.1) << false << QPointF();
}

void ViewSystemTest::screenToWorld()
{
    QFETCH(QPointF, fraction);
    QFETCH(bool, found);
    QFETCH(QPointF, world);
    IqView *view = singleView();
    QVERIFY(view);
    const QSize size = view->widget()->size();
    // Fractions become widget pixels: 0.5 of a 780-wide widget is 390, and -0.1 gives x = -78.
    const QPoint local(qRound(size.width() * fraction.x()), qRound(size.height() * fraction.y()));
    bool ok = false;
    const QPointF at = worldAt(view, local, &ok);
    QCOMPARE(ok, found);
    if (!found)
        return;
    // The room fills the view but for a margin, which bounds the world size of one device unit.
    const double unit = qMax(120.0 / (size.width() - 20), 80.0 / (size.height() - 20));
    if (!qIsNaN(world.x()))
        QVERIFY2(near(at, world, unit), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    else
        QVERIFY(at.x() < 0 && at.y() > 80);
    // z is seeded with 7 to show that the conversion writes z and puts the point on the plane z =
    // 0.
    double z[3] = {0, 0, 7};
    view->screenToWorld(view->widget()->mapToGlobal(local), 0, z, 0);
    QCOMPARE(z[2], 0.0);
}

void ViewSystemTest::wheelZoomKeepsPointUnderCursor_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<int>("angle");
    // 120 is one notch; negative angles zoom out, and 1200 is ten notches.
    QTest::newRow("in, off centre") << QPoint(40, 30) << 120;
    QTest::newRow("out, off centre") << QPoint(200, 150) << -240;
    QTest::newRow("far in") << QPoint(10, 200) << 1200;
}

void ViewSystemTest::wheelZoomKeepsPointUnderCursor()
{
    QFETCH(QPoint, cursor);
    QFETCH(int, angle);
    IqView *view = singleView();
    QVERIFY(view);
    QWidget *widget = view->widget();
    const QPointF before = worldAt(view, cursor);
    // A second point 10 pixels to the right measures the world span of those pixels before the
    // zoom.
    const QPointF otherBefore = worldAt(view, cursor + QPoint(10, 0));

    QWheelEvent wheel(QPointF(cursor), QPointF(widget->mapToGlobal(cursor)), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent straight to the widget, so no real cursor is needed; the event carries both local and
    // global positions.
    QApplication::sendEvent(widget, &wheel);

    const QPointF after = worldAt(view, cursor);
    QVERIFY2(near(after, before, 1e-9), qPrintable(QStringLiteral("%1,%2").arg(after.x()).arg(after.y())));
    // Ten device units span 1.2 times less of the world per notch in.
    const double spanBefore = worldAt(view, cursor + QPoint(10, 0)).x() - after.x();
    // Old span over new span must be 1.2 to the power of notches: 1.2 for 120, 1/1.44 ≈ 0.694 for
    // -240, about 6.19 for 1200.
    QVERIFY(qAbs((otherBefore.x() - before.x()) / spanBefore - std::pow(1.2, angle / 120.0)) < 1e-9);
}

void ViewSystemTest::dragPans_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("middle") << int(Qt::MiddleButton);
    QTest::newRow("left") << int(Qt::LeftButton);
}

void ViewSystemTest::dragPans()
{
    QFETCH(int, button);
    IqView *view = singleView();
    QVERIFY(view);
    QWidget *widget = view->widget();
    // A drag of 60 pixels right and 30 up, with one move on the way.
    const QPoint from(100, 100), to(160, 70);
    const QPointF grabbed = worldAt(view, from);
    // Builds each mouse event with local and global positions and sends it straight to the widget.
    const auto mouse = [&](QEvent::Type type, const QPoint &at, Qt::MouseButton which, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), which, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    const auto b = Qt::MouseButton(button);
    mouse(QEvent::MouseButtonPress, from, b, b);
    mouse(QEvent::MouseMove, QPoint(130, 90), Qt::NoButton, b);
    mouse(QEvent::MouseMove, to, Qt::NoButton, b);
    mouse(QEvent::MouseButtonRelease, to, b, Qt::NoButton);
    // After release, the world point grabbed lies under the release point, for the middle and left
    // button alike.
    QVERIFY(near(worldAt(view, to), grabbed, 1e-9));
    // Moving without a button pressed leaves the view alone.
    mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    QVERIFY(near(worldAt(view, to), grabbed, 1e-9));
}

void ViewSystemTest::doubleMiddleClickZoomsToExtents()
{
    IqView *view = singleView();
    QVERIFY(view);
    QWidget *widget = view->widget();
    const QPoint centre(widget->width() / 2, widget->height() / 2);
    // The view opens zoomed to its extents, so the centre's world point there is the reference.
    const QPointF atExtents = worldAt(view, centre);
    // Three notches in at a corner move the centre's world point by more than one unit.
    QWheelEvent wheel(QPointF(20, 20), QPointF(widget->mapToGlobal(QPoint(20, 20))), QPoint(), QPoint(0, 360),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    QVERIFY(!near(worldAt(view, centre), atExtents, 1));
    QTest::mouseDClick(widget, Qt::MiddleButton, Qt::NoModifier, centre);
    QVERIFY(near(worldAt(view, centre), atExtents, 1e-9));
}

// A changed drawing is zoomed to its new extents: the view keeps its drawing's
// box from one change to the next, and the update of the views tells it of one.
void ViewSystemTest::extentsFollowChanges()
{
    IqView *view = singleView();
    QVERIFY(view);
    QWidget *widget = view->widget();
    const QPoint centre(widget->width() / 2, widget->height() / 2);
    // The room is 120 by 80.
    QVERIFY(near(worldAt(view, centre), QPointF(60, 40), 1));
    OdDbDatabasePtr db = OdDbDatabase::cast(view->database());
    // The modified flag is reset on exit, so the close in cleanup is not held up by this change.
    const auto unchanged = qScopeGuard([&db] { db->setModified(false); });
    // The bottom wall is made to reach to x = 1120.
    OdDbEntityPtr wall = db->entityAt(0);
    OdDxfTagList tags = wall->tags();
    // In DXF, group code 11 holds the x of a line's end point.
    auto end = std::find_if(tags.begin(), tags.end(), [](const OdDxfTag &tag) { return tag.code == 11; });
    // The sample's bottom wall must end at 120.0, written in just this way.
    QVERIFY(end != tags.end() && end->value == "120.0");
    end->value = "1120.0";
    wall->setTags(tags);
    // updateViews tells the view of the change; the double click then zooms to the new extents.
    views()->updateViews(db.get());
    QTest::mouseDClick(widget, Qt::MiddleButton, Qt::NoModifier, centre);
    // New extents 0 to 1120 by 0 to 80 centre on (560, 40); at roughly 1.5 world units per pixel,
    // a tolerance of 2 covers the rounding.
    QVERIFY(near(worldAt(view, centre), QPointF(560, 40), 2));
}

void ViewSystemTest::refreshRepaints()
{
    IqView *view = singleView();
    QVERIFY(view);
    PaintCounter counter;
    view->widget()->installEventFilter(&counter);
    // refresh(0) paints exactly once before it returns.
    view->refresh(0);
    QCOMPARE(counter.count, 1);
    // Updating the views of the view's own database paints it once more.
    views()->updateViews(view->database());
    QCOMPARE(counter.count, 2);
    OdDbDatabasePtr other = OdDbDatabase::createObject();
    // A database that no view shows causes no paint.
    views()->updateViews(other.get());
    QCOMPARE(counter.count, 2);
    view->widget()->removeEventFilter(&counter);
}

namespace {

bool hasColour(const QImage &image, const QColor &colour)
{
    // Only an exact match of a pixel's colour counts; the scan stops at the first one.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// Whether some pixel is lighter (or darker) than `background` in each of red, green and
// blue by a clear step: only neutral lines, such as colour 7, are, none of the coloured ones.
bool hasNeutralContrast(const QImage &image, const QColor &background, bool lighter)
{
    const int step = 60;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int sign = lighter ? 1 : -1;
            // For instance white on the dark grey-blue (0x21, 0x28, 0x30) is at least 60 lighter
            // in every channel, while red (255, 0, 0) on white is 0 darker in red and so never
            // counts.
            if (sign * (c.red() - background.red()) >= step && sign * (c.green() - background.green()) >= step
                && sign * (c.blue() - background.blue()) >= step)
                return true;
        }
    return false;
}

} // namespace

// The views paint on the application's model-space background (a value 0x00BBGGRR,
// white when not set); colour 7 is drawn black on a light one and white on a dark one.
void ViewSystemTest::paintsOnModelSpaceBackground_data()
{
    QTest::addColumn<bool>("isSet");
    QTest::addColumn<uint>("setting");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("colour7");
    QTest::newRow("not set: white") << false << 0u << QColor(Qt::white) << QColor(Qt::black);
    // Read as 0x00BBGGRR, 0x302821 gives red 0x21, green 0x28 and blue 0x30.
    QTest::newRow("dark grey-blue") << true << 0x302821u << QColor(0x21, 0x28, 0x30) << QColor(Qt::white);
    QTest::newRow("light grey") << true << 0xC0C0C0u << QColor(0xC0, 0xC0, 0xC0) << QColor(Qt::black);
    // The lowest byte is red, so 0x000080 is a dark red, on which colour 7 is white.
    QTest::newRow("red byte first") << true << 0x000080u << QColor(0x80, 0, 0) << QColor(Qt::white);
}

void ViewSystemTest::paintsOnModelSpaceBackground()
{
    QFETCH(bool, isSet);
    QFETCH(uint, setting);
    QFETCH(QColor, background);
    QFETCH(QColor, colour7);
    BackgroundAppProps props;
    props.isSet = isSet;
    props.background = setting;
    // The view takes its background from the object registered under the app-props id; the guard
    // unregisters it whatever happens.
    QVERIFY(m_app->registerObject(QStringLiteral(IqAppProps_iid), &props));
    const auto unregister = qScopeGuard([&] { m_app->unregisterObject(QStringLiteral(IqAppProps_iid), &props); });
    IqView *view = singleView();
    QVERIFY(view);
    QCOMPARE(view->backgroundColor(), background);
    const QImage image = view->widget()->grab().toImage();
    // The corner pixel shows bare background.
    QCOMPARE(image.pixelColor(1, 1), background);
    // Layer 0 has colour 7: its entities contrast with the background.
    QVERIFY(hasNeutralContrast(image, background, colour7 == QColor(Qt::white)));
    // The room's walls are red on their layer: some pixels show them.
    QVERIFY(hasColour(image, Qt::red));
    // A changed setting shows at the next paint.
    props.isSet = true;
    props.background = 0x000000;
    // grab paints the widget anew, so the changed setting shows without a refresh call.
    const QImage after = view->widget()->grab().toImage();
    QCOMPARE(after.pixelColor(1, 1), QColor(Qt::black));
    QVERIFY(hasNeutralContrast(after, Qt::black, true));
}

void ViewSystemTest::updateViewsShowsChanges()
{
    IqView *view = singleView();
    QVERIFY(view);
    // Before the change, the top wall's yellow shows somewhere in the picture.
    QVERIFY(hasColour(view->widget()->grab().toImage(), Qt::yellow));
    // The top wall of the sample has colour 2 (yellow) of its own; it becomes 5 (blue).
    OdDbDatabasePtr db = OdDbDatabase::cast(view->database());
    // Unchanged again at the end, whatever happens, so that the drawing closes.
    const auto unchanged = qScopeGuard([&db] { db->setModified(false); });
    // Entity 2 of the sample is its top wall.
    OdDbEntityPtr wall = db->entityAt(2);
    OdDxfTagList tags = wall->tags();
    // In DXF, group code 62 holds an entity's colour number.
    auto colour = std::find_if(tags.begin(), tags.end(), [](const OdDxfTag &tag) { return tag.code == 62; });
    QVERIFY(colour != tags.end() && colour->value == "2");
    colour->value = "5";
    wall->setTags(tags);
    views()->updateViews(db.get());
    const QImage after = view->widget()->grab().toImage();
    // No yellow is left and blue appears, so the updated view shows the wall's new colour.
    QVERIFY(!hasColour(after, Qt::yellow));
    QVERIFY(hasColour(after, Qt::blue));
}

void ViewSystemTest::pictureAfterPanIsWhole()
{
    IqView *view = singleView();
    QVERIFY(view);
    QWidget *widget = view->widget();
    const QPoint centre(widget->width() / 2, widget->height() / 2);
    // Two notches in at the centre leave part of the drawing outside the view, which the pan then
    // brings in.
    QWheelEvent wheel(QPointF(centre), QPointF(widget->mapToGlobal(centre)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    const QImage zoomed = widget->grab().toImage();
    QTest::mousePress(widget, Qt::MiddleButton, Qt::NoModifier, centre);
    // A move with the middle button held and no release yet, so the picture can be taken mid-drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(150, 90)), QPointF(widget->mapToGlobal(centre + QPoint(150, 90))),
                     Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    const QImage during = widget->grab().toImage();
    QTest::mouseRelease(widget, Qt::MiddleButton, Qt::NoModifier, centre + QPoint(150, 90));
    const QImage released = widget->grab().toImage();
    view->refresh(0);
    const QImage fresh = widget->grab().toImage();
    // After release the picture equals a full redraw.
    QCOMPARE(released, fresh);
    // While the button is down the last picture only moves: what came into view is still empty.
    QVERIFY(during != fresh);
    QVERIFY(during != zoomed);
}

void ViewSystemTest::userClosingViewClosesDrawing_data()
{
    QTest::addColumn<bool>("modified");
    QTest::newRow("unchanged drawing closes") << false;
    QTest::newRow("changed drawing stays open") << true;
}

void ViewSystemTest::userClosingViewClosesDrawing()
{
    QFETCH(bool, modified);
    const QList<OdRxObject *> drawings = open({QStringLiteral("a.dxf"), QStringLiteral("b.dxf")});
    // Only drawing a is marked changed; the guard clears the mark on exit so that cleanup can
    // close it.
    OdDbDatabase::cast(drawings[0])->setModified(modified);
    const auto unchanged = qScopeGuard([&] {
        if (modified)
            OdDbDatabase::cast(drawings[0])->setModified(false);
    });
    QPointer<QMdiSubWindow> window = subWindowOf(drawings[0]);
    auto *history = m_window->findChild<QPlainTextEdit *>(QStringLiteral("ztConsoleHistory"));
    QVERIFY(history);
    // Length of the history text so far; only output after it is searched for the refusal.
    const int mark = history->toPlainText().size();
    // With nobody to answer the save question, a changed drawing stays open.
    vesk_qt_ui_core::setNonInteractive(modified);
    // Interactive mode is restored whatever happens.
    const auto interactive = qScopeGuard([] { vesk_qt_ui_core::setNonInteractive(false); });
    // Closing the subwindow as a user would, not through the console.
    window->close();
    // The drawing closes through a posted "close" command, which reports a refusal.
    const QString refusal = QStringLiteral("\"a.dxf\" stays open.");
    QVERIFY(runLoopUntil([&] {
        // Waits for the refusal in the new history, or for the open count to drop to 1.
        return modified ? history->toPlainText().mid(mark).contains(refusal) : console()->openDatabases().size() == 1;
    }));
    QCOMPARE(console()->openDatabases().size(), modified ? 2 : 1);
    // The subwindow is deleted just when its drawing closed.
    QCOMPARE(window.isNull(), !modified);
    // Subwindows and open drawings stay one to one either way.
    QCOMPARE(workspace()->subWindowList().size(), console()->openDatabases().size());
}

void ViewSystemTest::unloadDeletesEveryWidget()
{
    const QList<OdRxObject *> drawings = open({QStringLiteral("a.dxf"), QStringLiteral("b.dxf")});
    QList<QPointer<QWidget>> widgets;
    for (OdRxObject *database : drawings)
        widgets << views()->viewOfDatabase(database)->widget() << subWindowOf(database);
    QVERIFY(odrxDynamicLinker()->unloadModule(OdString(kViewSystemFile)));
    QVERIFY(!views());
    // The refresh listener goes with the module.
    QVERIFY(m_app->objects(QStringLiteral("<event-refresh:database_changed>")).isEmpty());
    for (const QPointer<QWidget> &widget : widgets)
        QVERIFY(widget.isNull());
    QVERIFY(workspace()->subWindowList().isEmpty());
    // Drawings that stay open while no view system is loaded change nothing.
    console()->executeCommand(QStringLiteral("close"), false);

    // Loaded again, it opens views for the drawings that are open.
    QVERIFY(loadViewSystem());
    // b was current and closed, so only a is open and gets a subwindow again.
    QCOMPARE(workspace()->subWindowList().size(), 1);
    QVERIFY(views()->viewOfDatabase(drawings[0]));
}

void ViewSystemTest::withoutWorkspaceViewsAreWindows()
{
    QVERIFY(odrxDynamicLinker()->unloadModule(OdString(kViewSystemFile)));
    // This main window has no MDI area, and it is the application's main window while the view
    // system loads.
    QMainWindow bare;
    m_app->mainWindow = &bare;
    const bool loaded = loadViewSystem();
    // Restored before any check can return early, so later tests find m_window again.
    m_app->mainWindow = m_window;
    QVERIFY(loaded);

    const QList<OdRxObject *> drawings = open({QStringLiteral("a.dxf")});
    IqView *view = views()->viewOfDatabase(drawings[0]);
    QVERIFY(view);
    QPointer<QWidget> window = view->widget();
    // Without a workspace, the view's widget is a visible top-level window titled with the
    // drawing's name.
    QVERIFY(window->isWindow());
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("a.dxf"));
    QVERIFY(workspace()->subWindowList().isEmpty());
    // The view still converts a point at its centre.
    QVERIFY(view->screenToWorld(window->mapToGlobal(QPoint(window->width() / 2, window->height() / 2)), 0, nullptr));

    QVERIFY(odrxDynamicLinker()->unloadModule(OdString(kViewSystemFile)));
    // Unloading deletes the top-level view window too.
    QVERIFY(window.isNull());
    QVERIFY(loadViewSystem());
    // Reloaded with m_window as main window, the drawing still open returns to the workspace.
    QCOMPARE(workspace()->subWindowList().size(), 1);
}

void ViewSystemTest::cleanup()
{
    while (!console()->openDatabases().isEmpty()) {
        const int before = console()->openDatabases().size();
        console()->executeCommand(QStringLiteral("close"), false);
        // Each close must shrink the count; otherwise the loop would never end, and QVERIFY leaves
        // it.
        QVERIFY(console()->openDatabases().size() < before);
    }
}

void ViewSystemTest::cleanupTestCase()
{
    QVERIFY(odrxDynamicLinker()->unloadModule(OdString(kViewSystemFile)));
    QVERIFY(odrxDynamicLinker()->unloadModule(OdString(kConsoleFile)));
    // Once both modules unload, the application's registry holds nothing.
    QCOMPARE(m_app->registrySize(), 0);
    // The window has no parent, so it is deleted here.
    delete m_window;
}

int main(int argc, char *argv[])
{
    // Holds the registry, main window and services that the loaded modules use.
    TestApplication app(argc, argv);
    // Closing top-level view windows must not quit the application mid-run.
    app.setQuitOnLastWindowClosed(false);
    ViewSystemTest test(&app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewsystem.moc"
