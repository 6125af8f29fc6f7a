// The help viewer's window on our sample manual: zoom selector, zoom steps, keys and
// wheel, bookmarks, page selector, bookmark pane, requests of later starts and placement.

#include "helpsession.h"
#include "qveskhelpwidget.h"
#include "zoomselector.h"

#include <veskQtResources.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPdfBookmarkModel>
#include <QPdfPageNavigation>
#include <QPdfView>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <QWheelEvent>
#include <QtTest>

#include <memory>
#include "EventWait.h"

namespace {

// The manual and the fixture folder come from build-defined macros; initTestCase checks that they
// exist.
const QString manualFile = QStringLiteral(QDHELP_MANUAL);
const QString untitledFile = QStringLiteral(QDHELP_FIXTURES "/untitled.pdf");
const QString emptyFile = QStringLiteral(QDHELP_FIXTURES "/empty.pdf");
// Navigation counts pages from 0 while the page edit shows them from 1, so the manual's pages are
// 0 to 5 in code and 1 to 6 on screen.
constexpr int manualPages = 6;

// One viewer window with handles on the parts the tests drive.
struct Viewer
{
    // Finds each part by object name after showing the window; a renamed object leaves its handle
    // null, which complete() catches. A document opens only when a file is given, so Viewer() has
    // none.
    explicit Viewer(const QString &file = QString(), const QString &bookmark = QString())
        : window(std::make_unique<QVeskHelpWidget>())
    {
        window->resize(800, 600);
        window->show();
        view = window->findChild<QPdfView *>(QStringLiteral("pdfView"));
        zoom = window->findChild<ZoomSelector *>(QStringLiteral("zoomSelector"));
        tree = window->findChild<QTreeView *>(QStringLiteral("bookmarkView"));
        pageEdit = window->findChild<QLineEdit *>(QStringLiteral("pageEdit"));
        pageCount = window->findChild<QLabel *>(QStringLiteral("pageCountLabel"));
        previous = window->findChild<QToolButton *>(QStringLiteral("previousPageButton"));
        next = window->findChild<QToolButton *>(QStringLiteral("nextPageButton"));
        bookmarkAction = window->findChild<QAction *>(QStringLiteral("bookmarkAction"));
        zoomIn = window->findChild<QAction *>(QStringLiteral("zoomInAction"));
        zoomOut = window->findChild<QAction *>(QStringLiteral("zoomOutAction"));
        status = window->findChild<QLabel *>(QStringLiteral("statusLine"));
        if (!file.isEmpty())
            window->openDocument(file, bookmark);
    }

    bool complete() const
    {
        return view && zoom && tree && pageEdit && pageCount && previous && next && bookmarkAction && zoomIn
               && zoomOut && status;
    }
    QPdfPageNavigation *navigation() const { return view->pageNavigation(); }
    int page() const { return navigation()->currentPage(); }

    // Types into the page edit and presses Return.
    void typePage(const QString &text) const
    {
        pageEdit->setText(text);
        QTest::keyClick(pageEdit, Qt::Key_Return);
    }

    // Types into the zoom box as a user would (the text counts as edited) and presses Return.
    void typeZoom(const QString &text) const
    {
        zoom->lineEdit()->setText(text);
        // setText from code leaves the line edit's modified flag false, which
        // leavingZoomFieldKeepsZoom uses as the untouched case.
        zoom->lineEdit()->setModified(true);
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
    }

    // findText gives -1 for a text not in the list, and setCurrentIndex(-1) clears the choice, so
    // callers must pass an item's exact, possibly translated, text.
    void chooseZoomItem(const QString &text) const { zoom->setCurrentIndex(zoom->findText(text)); }

    std::unique_ptr<QVeskHelpWidget> window;
    QPdfView *view = nullptr;
    ZoomSelector *zoom = nullptr;
    QTreeView *tree = nullptr;
    QLineEdit *pageEdit = nullptr;
    QLabel *pageCount = nullptr;
    QToolButton *previous = nullptr;
    QToolButton *next = nullptr;
    QAction *bookmarkAction = nullptr;
    QAction *zoomIn = nullptr;
    QAction *zoomOut = nullptr;
    QLabel *status = nullptr;
};

// Runs the zero-delay timers queued so far (those queued earlier fire first).
void runDeferredWork()
{
    bool done = false;
    // Once this flag is set the earlier timers have run; the wait fails the test after kEventWait.
    QTimer::singleShot(0, [&done] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, kEventWait);
}

// Returns the display texts of every collapsed ancestor of index, nearest first; an empty list
// means the entry can be seen without expanding anything.
QStringList ancestorsNotExpanded(const QTreeView *tree, const QModelIndex &index)
{
    QStringList collapsed;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        if (!tree->isExpanded(p))
            collapsed << p.data().toString();
    return collapsed;
}

} // namespace

// init runs before each test function, so every test starts from cleared settings.
class HelpWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void zoomItems();
    void typedZoom_data();
    void typedZoom();
    void zoomSteps_data();
    void zoomSteps();
    void zoomStepLeavesFitMode_data();
    void zoomStepLeavesFitMode();
    void fitItemAfterCustomZoom();
    void leavingZoomFieldKeepsZoom();
    void zoomKeepsRelativePosition();
    void wheelDecision_data();
    void wheelDecision();
    void zoomInputs_data();
    void zoomInputs();

    void goToBookmark_data();
    void goToBookmark();
    void bookmarkOfOpenDocument();
    void bookmarkBeforeLoad();

    void pageEdit_data();
    void pageEdit();
    void pageButtons();
    void documentWithoutPages();
    void reportedFailure_data();
    void reportedFailure();
    void foundBookmarkClearsReport();

    void bookmarkPaneToggle();
    void bookmarkButtonFollowsDrag();

    void pollRequests_data();
    void pollRequests();
    void defaultPlacement();
    void placementRoundTrip();
    void splitterSizesKept_data();
    void splitterSizesKept();
    void unusablePlacement();

    void sharedIcons_data();
    void sharedIcons();
    void russianCatalogue();
    void zoomBoxFitsLongestItem_data();
    void zoomBoxFitsLongestItem();

private:
    // Holds the files reportedFailure_data makes; it is removed with the test object.
    QTemporaryDir m_scratch;
};

// The names fix the settings store that init, the placement tests and the request tests use;
// checking the fixtures here fails the run once on a wrong build path instead of in every test.
void HelpWindowTest::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Mereton"));
    QCoreApplication::setApplicationName(QStringLiteral("Quadrel Help"));
    vesk_qt_resources::init();
    QVERIFY(QFile::exists(manualFile));
    QVERIFY(QFile::exists(untitledFile));
    QVERIFY(m_scratch.isValid());
}

void HelpWindowTest::init()
{
    // Placement and request keys left by an earlier test would otherwise change how the next test
    // starts.
    QSettings().clear();
}

// The list holds two fit entries and eleven percentages; choosing an item sets the view's mode
// and, for a percentage, its factor.
void HelpWindowTest::zoomItems()
{
    Viewer v(manualFile);
    QVERIFY(v.complete());
    QCOMPARE(v.status->text(), QString());
    QStringList items;
    for (int i = 0; i < v.zoom->count(); ++i)
        items << v.zoom->itemText(i);
    const QStringList expected{"Fit Width", "Fit Page", "12%", "25%", "33%", "50%", "66%",
                               "75%", "100%", "125%", "150%", "200%", "400%"};
    QCOMPARE(items, expected);
    QVERIFY(v.zoom->isEditable());
    // The viewer starts fitting the page.
    QCOMPARE(v.zoom->currentText(), QStringLiteral("Fit Page"));
    QCOMPARE(v.view->zoomMode(), QPdfView::FitInView);

    v.chooseZoomItem(QStringLiteral("Fit Width"));
    QCOMPARE(v.view->zoomMode(), QPdfView::FitToWidth);
    v.chooseZoomItem(QStringLiteral("33%"));
    QCOMPARE(v.view->zoomMode(), QPdfView::CustomZoom);
    // The 33% item gives a factor of exactly 0.33, not a third.
    QCOMPARE(v.view->zoomFactor(), 0.33);

    // A typed zoom is applied, not added to the list.
    v.typeZoom(QStringLiteral("140"));
    // Still thirteen entries after the typed 140.
    QCOMPARE(v.zoom->count(), expected.size());
}

// Typed text is read as a number with or without %, clamped to 10%..1600%; text with no number
// gives 100%, zero and negatives change nothing, and a fit item's name switches to that mode,
// leaving the factor.
void HelpWindowTest::typedZoom_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("mode");
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<QString>("shown");
    // Every row starts from a custom zoom of 200 %.
    QTest::newRow("number") << "150" << int(QPdfView::CustomZoom) << 1.5 << "150%";
    QTest::newRow("percentage") << "150%" << int(QPdfView::CustomZoom) << 1.5 << "150%";
    QTest::newRow("no number means 100 %") << "big" << int(QPdfView::CustomZoom) << 1.0 << "100%";
    QTest::newRow("zero is refused") << "0" << int(QPdfView::CustomZoom) << 2.0 << "200%";
    QTest::newRow("zero percent is refused") << "0%" << int(QPdfView::CustomZoom) << 2.0 << "200%";
    QTest::newRow("negative is refused") << "-50" << int(QPdfView::CustomZoom) << 2.0 << "200%";
    // 5 gives 0.05, below the 0.1 floor, so the floor is used and shown as 10%.
    QTest::newRow("below the smallest zoom") << "5" << int(QPdfView::CustomZoom) << 0.1 << "10%";
    // 100000 gives 1000.0, above 16.0, so 16.0 is used and shown as 1600%.
    QTest::newRow("beyond the largest zoom") << "100000" << int(QPdfView::CustomZoom) << 16.0 << "1600%";
    QTest::newRow("fit width by name") << "Fit Width" << int(QPdfView::FitToWidth) << 2.0 << "Fit Width";
}

void HelpWindowTest::typedZoom()
{
    QFETCH(QString, typed);
    QFETCH(int, mode);
    QFETCH(qreal, factor);
    QFETCH(QString, shown);

    Viewer v(manualFile);
    // Starting from 200% makes refused input visible as an unchanged 2.0.
    v.chooseZoomItem(QStringLiteral("200%"));
    QCOMPARE(v.view->zoomFactor(), 2.0);

    v.typeZoom(typed);
    QCOMPARE(int(v.view->zoomMode()), mode);
    QCOMPARE(v.view->zoomFactor(), factor);
    QCOMPARE(v.zoom->currentText(), shown);
}

// Each step multiplies by the square root of two, here from 100%: one in gives 1.41421, shown
// rounded as 141%; two give 2.0; one out gives 0.70711, shown 71%. Eight steps in reach 16.0, so
// twelve stop there, and twelve out stop at 0.1 instead of about 0.0156.
void HelpWindowTest::zoomSteps_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<QString>("shown");
    QTest::newRow("in once") << 1 << 1.4142135623730951 << "141%";
    QTest::newRow("in twice") << 2 << 2.0 << "200%";
    QTest::newRow("out once") << -1 << 0.7071067811865475 << "71%";
    QTest::newRow("out twice") << -2 << 0.5 << "50%";
    QTest::newRow("in stops at the largest zoom") << 12 << 16.0 << "1600%";
    QTest::newRow("out stops at the smallest zoom") << -12 << 0.1 << "10%";
}

void HelpWindowTest::zoomSteps()
{
    QFETCH(int, steps);
    QFETCH(qreal, factor);
    QFETCH(QString, shown);

    Viewer v(manualFile);
    v.chooseZoomItem(QStringLiteral("100%"));
    for (int i = 0; i < qAbs(steps); ++i)
        (steps > 0 ? v.zoomIn : v.zoomOut)->trigger();
    QCOMPARE(v.view->zoomMode(), QPdfView::CustomZoom);
    QCOMPARE(v.view->zoomFactor(), factor);
    QCOMPARE(v.zoom->currentText(), shown);
}

void HelpWindowTest::zoomStepLeavesFitMode_data()
{
    QTest::addColumn<QString>("fit");
    QTest::addColumn<int>("steps");
    QTest::newRow("fit page, in") << "Fit Page" << 1;
    QTest::newRow("fit page, out") << "Fit Page" << -1;
    QTest::newRow("fit width, in") << "Fit Width" << 1;
    QTest::newRow("fit width, out") << "Fit Width" << -1;
}

// In a fit mode the view ignores its zoom factor; a step starts from the scale the
// pages are shown at and really changes their size.
void HelpWindowTest::zoomStepLeavesFitMode()
{
    QFETCH(QString, fit);
    QFETCH(int, steps);

    Viewer v(manualFile);
    v.chooseZoomItem(fit);
    QVERIFY(v.view->zoomMode() != QPdfView::CustomZoom);
    QScrollBar *bar = v.view->verticalScrollBar();
    // The scroll range plus one page step is the full height of the laid-out document, measured
    // before and after the step.
    const qreal fitHeight = bar->maximum() + bar->pageStep();

    (steps > 0 ? v.zoomIn : v.zoomOut)->trigger();
    QCOMPARE(v.view->zoomMode(), QPdfView::CustomZoom);
    const qreal height = bar->maximum() + bar->pageStep();
    // The height should grow or shrink by the square-root-of-two step from the fitted scale,
    // within 0.03 of that ratio.
    const qreal expected = steps > 0 ? 1.4142 : 0.7071;
    QVERIFY2(qAbs(height / fitHeight - expected) < 0.03,
             qPrintable(QStringLiteral("document height went from %1 to %2").arg(fitHeight).arg(height)));
    // The box shows the new factor as a rounded whole percent: a fitted scale of 0.9 stepped in
    // becomes 1.2728, shown as 127%.
    QCOMPARE(v.zoom->currentText(), QStringLiteral("%1%").arg(qRound(v.view->zoomFactor() * 100)));
}

// After a custom zoom, choosing the fit item that was chosen before applies it again.
void HelpWindowTest::fitItemAfterCustomZoom()
{
    Viewer v(manualFile);
    QCOMPARE(v.view->zoomMode(), QPdfView::FitInView);
    v.zoomIn->trigger();
    QCOMPARE(v.view->zoomMode(), QPdfView::CustomZoom);
    v.chooseZoomItem(QStringLiteral("Fit Page"));
    QCOMPARE(v.view->zoomMode(), QPdfView::FitInView);
    QCOMPARE(v.zoom->currentText(), QStringLiteral("Fit Page"));

    // The second round passes through a typed zoom and the matching 50% item before the fit item,
    // and the fit mode must still come back.
    v.typeZoom(QStringLiteral("50"));
    v.chooseZoomItem(QStringLiteral("50%"));
    v.chooseZoomItem(QStringLiteral("Fit Page"));
    QCOMPARE(v.view->zoomMode(), QPdfView::FitInView);
}

// The box shows a rounded percentage; leaving it without typing must not apply that.
void HelpWindowTest::leavingZoomFieldKeepsZoom()
{
    Viewer v(manualFile);
    v.chooseZoomItem(QStringLiteral("100%"));
    v.zoomIn->trigger();
    QCOMPARE(v.zoom->currentText(), QStringLiteral("141%"));
    // Emitting editingFinished with the modified flag left false acts like focus leaving the box
    // untouched; the factor must stay the exact root of two, not the 1.41 that "141%" would give.
    emit v.zoom->lineEdit()->editingFinished();
    QCOMPARE(v.view->zoomFactor(), 1.4142135623730951);
}

// Scrolled to the middle at 100%, a zoom in must keep the scroll value at half of the new, larger
// maximum, within 1%.
void HelpWindowTest::zoomKeepsRelativePosition()
{
    Viewer v(manualFile);
    v.chooseZoomItem(QStringLiteral("100%"));
    QScrollBar *bar = v.view->verticalScrollBar();
    // A maximum above 1 makes sure there is a range to be in the middle of.
    QVERIFY(bar->maximum() > 1);
    bar->setValue(bar->maximum() / 2);
    const int oldMaximum = bar->maximum();

    v.zoomIn->trigger();
    QVERIFY(bar->maximum() > oldMaximum);
    QVERIFY2(qAbs(qreal(bar->value()) / bar->maximum() - 0.5) < 0.01,
             qPrintable(QStringLiteral("%1 of %2").arg(bar->value()).arg(bar->maximum())));
}

// wheelZoomSteps gives +1, -1 or 0 for one wheel event: only Ctrl alone zooms, one step whatever
// the size of the delta, and a purely sideways delta counts as a step out.
void HelpWindowTest::wheelDecision_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<int>("steps");
    QTest::newRow("Ctrl, away from the user") << int(Qt::ControlModifier) << QPoint(0, 120) << 1;
    QTest::newRow("Ctrl, towards the user") << int(Qt::ControlModifier) << QPoint(0, -120) << -1;
    QTest::newRow("Ctrl, one step whatever the size") << int(Qt::ControlModifier) << QPoint(0, 960) << 1;
    QTest::newRow("Ctrl, fine wheel") << int(Qt::ControlModifier) << QPoint(0, 8) << 1;
    QTest::newRow("Ctrl, sideways only zooms out") << int(Qt::ControlModifier) << QPoint(120, 0) << -1;
    QTest::newRow("no modifier scrolls") << int(Qt::NoModifier) << QPoint(0, 120) << 0;
    QTest::newRow("Shift scrolls") << int(Qt::ShiftModifier) << QPoint(0, 120) << 0;
    QTest::newRow("Ctrl and Shift scroll") << int(Qt::ControlModifier | Qt::ShiftModifier) << QPoint(0, 120) << 0;
    QTest::newRow("Ctrl and Alt scroll") << int(Qt::ControlModifier | Qt::AltModifier) << QPoint(0, -120) << 0;
}

void HelpWindowTest::wheelDecision()
{
    QFETCH(int, modifiers);
    QFETCH(QPoint, delta);
    QFETCH(int, steps);
    QCOMPARE(wheelZoomSteps(Qt::KeyboardModifiers(modifiers), delta), steps);
}

// zoomInputs reads these names: a "key" name sends the zoom key sequence named by its ending, any
// other a wheel event with Ctrl and Shift taken from the name and a delta of +120 for "up",
// otherwise -120.
void HelpWindowTest::zoomInputs_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<qreal>("factor");
    QTest::newRow("zoom-in key") << "key in" << 1.4142135623730951;
    QTest::newRow("zoom-out key") << "key out" << 0.7071067811865475;
    QTest::newRow("Ctrl and wheel away") << "ctrl wheel up" << 1.4142135623730951;
    QTest::newRow("Ctrl and wheel towards") << "ctrl wheel down" << 0.7071067811865475;
    QTest::newRow("wheel alone") << "wheel down" << 1.0;
    QTest::newRow("Ctrl, Shift and wheel") << "ctrl shift wheel down" << 1.0;
}

void HelpWindowTest::zoomInputs()
{
    QFETCH(QString, input);
    QFETCH(qreal, factor);

    Viewer v(manualFile);
    // Window shortcuts fire only in the active window, so the window is activated and awaited
    // before any key is sent.
    QApplication::setActiveWindow(v.window.get());
    QVERIFY(QTest::qWaitForWindowActive(v.window.get(), kEventWait));
    v.chooseZoomItem(QStringLiteral("100%"));
    QScrollBar *bar = v.view->verticalScrollBar();
    // Kept to show that the wheel alone scrolls instead of zooming.
    const int scrolled = bar->value();

    if (input.startsWith(QLatin1String("key"))) {
        QTest::keySequence(v.window.get(), input.endsWith(QLatin1String("in")) ? QKeySequence::ZoomIn
                                                                                : QKeySequence::ZoomOut);
    } else {
        Qt::KeyboardModifiers modifiers;
        if (input.contains(QLatin1String("ctrl")))
            modifiers |= Qt::ControlModifier;
        if (input.contains(QLatin1String("shift")))
            modifiers |= Qt::ShiftModifier;
        const QPoint delta(0, input.endsWith(QLatin1String("up")) ? 120 : -120);
        QWidget *viewport = v.view->viewport();
        const QPointF at(viewport->width() / 2, viewport->height() / 2);
        // A wheel at the centre of the viewport with an angle delta only, no pixel delta, and not
        // inverted.
        QWheelEvent wheel(at, QPointF(viewport->mapToGlobal(at.toPoint())), QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(viewport, &wheel);
    }
    QCOMPARE(v.view->zoomFactor(), factor);
    // Turned towards the user, the wheel makes the bar's value grow.
    if (input == QLatin1String("wheel down"))
        QVERIFY2(bar->value() > scrolled, "the wheel alone scrolls the pages");
}

// Titles match exactly, including case; a title appearing twice leads to its first entry in
// pre-order, and an empty title neither searches nor reports.
void HelpWindowTest::goToBookmark_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("current");
    // Every row starts on page 3 (index 2) of the manual with an untitled entry on its last
    // page; "current" is the entry the tree then shows as current, empty when it stays as it was.
    QTest::newRow("top level") << "Reference" << 3 << "Reference";
    QTest::newRow("first of all") << "Introduction" << 0 << "Introduction";
    QTest::newRow("nested three deep") << "Page setup" << 4 << "Page setup";
    QTest::newRow("duplicate: first in pre-order") << "Installation" << 1 << "Installation";
    QTest::newRow("unknown title") << "Index" << 2 << "";
    QTest::newRow("case matters") << "plot" << 2 << "";
    QTest::newRow("empty title does not search") << "" << 2 << "";
}

void HelpWindowTest::goToBookmark()
{
    QFETCH(QString, title);
    QFETCH(int, page);
    QFETCH(QString, current);

    Viewer v(untitledFile);
    v.navigation()->setCurrentPage(2);
    QCOMPARE(v.page(), 2);
    runDeferredWork(); // the tree may make its first entry current once it is shown
    // Kept to show that a failed or empty request leaves the tree's current entry untouched.
    const QModelIndex before = v.tree->currentIndex();
    // A title that no bookmark has is reported; the view stays where it was.
    const QString report = current.isEmpty() && !title.isEmpty()
                               ? QStringLiteral("The manual has no bookmark \"%1\".").arg(title)
                               : QString();
    // ignoreMessage also fails the test if the warning is not logged, so the report must reach the
    // log as well as the status line.
    if (!report.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(report));

    v.window->goToBookmark(title);
    runDeferredWork();
    QCOMPARE(v.page(), page);
    QCOMPARE(v.status->text(), report);
    const QModelIndex index = v.tree->currentIndex();
    if (current.isEmpty()) {
        QCOMPARE(index, before);
    } else {
        QCOMPARE(index.data().toString(), current);
        // The found entry must be current, with every ancestor expanded, scrolled inside the
        // viewport, and its page shown from 1 in the page edit.
        QCOMPARE(ancestorsNotExpanded(v.tree, index), QStringList());
        QVERIFY(v.tree->visualRect(index).intersects(v.tree->viewport()->rect()));
        QCOMPARE(v.pageEdit->text(), QString::number(page + 1));
    }
}

// The bookmark given with the document opens once it has loaded; a later request
// with an empty title opens it again.
void HelpWindowTest::bookmarkOfOpenDocument()
{
    Viewer v(manualFile, QStringLiteral("Plot"));
    runDeferredWork();
    // Plot lies on index 4, the fifth page.
    QCOMPARE(v.page(), 4);
    QCOMPARE(v.tree->currentIndex().data().toString(), QStringLiteral("Plot"));

    // Moving to page 0 first shows that the empty request really moves back.
    v.navigation()->setCurrentPage(0);
    v.window->goToBookmark(QString());
    runDeferredWork();
    QCOMPARE(v.page(), 4);
}

void HelpWindowTest::bookmarkBeforeLoad()
{
    Viewer v;
    v.window->goToBookmark(QStringLiteral("Plot"));
    runDeferredWork();
    // Without a document the request selects no entry in the tree.
    QVERIFY(!v.tree->currentIndex().isValid());

    // A request made before the document was there is not remembered.
    v.window->openDocument(manualFile, QString());
    runDeferredWork();
    // Opened with an empty bookmark, the manual stays on its first page.
    QCOMPARE(v.page(), 0);
    QVERIFY(!v.tree->currentIndex().isValid());
}

// Typed text is one-based and clamped to pages 1 to 6: 0 or -4 go to the first, 99 to the last;
// text that is no int, including 99999999999, which overflows, leaves the page and puts its number
// back.
void HelpWindowTest::pageEdit_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a page") << 0 << "3" << 2 << "3";
    QTest::newRow("last page") << 0 << "6" << 5 << "6";
    QTest::newRow("zero goes to the first page") << 2 << "0" << 0 << "1";
    QTest::newRow("negative goes to the first page") << 2 << "-4" << 0 << "1";
    QTest::newRow("beyond the end goes to the last page") << 2 << "99" << 5 << "6";
    QTest::newRow("limited to the page in view, at the end") << 5 << "99" << 5 << "6";
    QTest::newRow("limited to the page in view, at the start") << 0 << "0" << 0 << "1";
    // The int extremes are clamped, not rejected.
    QTest::newRow("smallest int") << 2 << "-2147483648" << 0 << "1";
    QTest::newRow("largest int") << 2 << "2147483647" << 5 << "6";
    QTest::newRow("not a number") << 2 << "abc" << 2 << "3";
    QTest::newRow("nothing") << 2 << "" << 2 << "3";
    QTest::newRow("too large for a number") << 2 << "99999999999" << 2 << "3";
}

void HelpWindowTest::pageEdit()
{
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(int, page);
    QFETCH(QString, shown);

    Viewer v(manualFile);
    v.navigation()->setCurrentPage(start);
    // The edit follows page changes made through navigation, not only typed ones.
    QCOMPARE(v.pageEdit->text(), QString::number(start + 1));

    v.typePage(typed);
    QCOMPARE(v.page(), page);
    QCOMPARE(v.pageEdit->text(), shown);
}

// The count label reads "/ 6"; the previous button is off on the first page and the next button on
// the last.
void HelpWindowTest::pageButtons()
{
    Viewer v(manualFile);
    QCOMPARE(v.pageCount->text(), QStringLiteral("/ %1").arg(manualPages));
    QCOMPARE(v.pageEdit->text(), QStringLiteral("1"));
    QVERIFY(!v.previous->isEnabled());
    QVERIFY(v.next->isEnabled());
    QCOMPARE(v.previous->toolTip(), QStringLiteral("Previous page"));
    QCOMPARE(v.next->toolTip(), QStringLiteral("Next page"));

    QTest::mouseClick(v.next, Qt::LeftButton);
    QCOMPARE(v.page(), 1);
    QCOMPARE(v.pageEdit->text(), QStringLiteral("2"));
    QVERIFY(v.previous->isEnabled());

    v.typePage(QString::number(manualPages));
    QVERIFY(!v.next->isEnabled());
    QTest::mouseClick(v.previous, Qt::LeftButton);
    // From the last page, index 5, previous goes to index 4, shown as 5.
    QCOMPARE(v.page(), manualPages - 2);
    QCOMPARE(v.pageEdit->text(), QString::number(manualPages - 1));
    QVERIFY(v.next->isEnabled());
}

// A document with no pages shows 0 in the edit whatever is typed and disables both buttons, while
// zooming in still switches to a custom zoom.
void HelpWindowTest::documentWithoutPages()
{
    Viewer v(emptyFile);
    QCOMPARE(v.navigation()->pageCount(), 0);
    QCOMPARE(v.pageEdit->text(), QStringLiteral("0"));
    for (const QString &typed : {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("x")}) {
        v.typePage(typed);
        QCOMPARE(v.pageEdit->text(), QStringLiteral("0"));
    }
    QVERIFY(!v.previous->isEnabled());
    QVERIFY(!v.next->isEnabled());
    v.zoomIn->trigger();
    QCOMPARE(v.view->zoomMode(), QPdfView::CustomZoom);
}

// Four files that cannot open, each with its own reason, and one manual that opens with an unknown
// bookmark; loaded tells them apart.
void HelpWindowTest::reportedFailure_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("bookmark");
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("loaded");

    const QString missing = m_scratch.filePath(QStringLiteral("missing.pdf"));
    QTest::newRow("missing file") << missing << "Plot"
                                  << QStringLiteral("Cannot open the manual \"%1\": there is no such file.").arg(missing)
                                  << false;
    // A text file with a .pdf name, so only its content shows that it is no PDF.
    const QString notPdf = m_scratch.filePath(QStringLiteral("notes.pdf"));
    QFile notes(notPdf);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("These are plain notes, not a PDF document.\n");
    notes.close();
    QTest::newRow("not a PDF") << notPdf << "Plot"
                               << QStringLiteral("Cannot open the manual \"%1\": it is not a PDF document or it is damaged.")
                                      .arg(notPdf)
                               << false;
    const QString folder = m_scratch.path();
    QTest::newRow("folder") << folder << ""
                            << QStringLiteral("Cannot open the manual \"%1\": it is a folder, not a file.").arg(folder)
                            << false;
    // /dev/null exists but is not a regular file.
    const QString device = QStringLiteral("/dev/null");
    QTest::newRow("device") << device << ""
                            << QStringLiteral("Cannot open the manual \"%1\": it is not a regular file.").arg(device)
                            << false;
    QTest::newRow("unknown bookmark") << manualFile << "Nowhere"
                                      << QStringLiteral("The manual has no bookmark \"Nowhere\".") << true;
}

// What the viewer could not do is said in the window and on standard error; a manual
// that did not open leaves bookmark and page requests without effect.
void HelpWindowTest::reportedFailure()
{
    QFETCH(QString, file);
    QFETCH(QString, bookmark);
    QFETCH(QString, report);
    QFETCH(bool, loaded);

    // Set before the Viewer is built, as the report is logged while the document opens.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(report));
    Viewer v(file, bookmark);
    QVERIFY(v.complete());
    runDeferredWork();
    QVERIFY(v.status->isVisible());
    // A non-empty visible region means part of the line really shows, not just that it is flagged
    // visible.
    QVERIFY(!v.status->visibleRegion().isEmpty());
    QCOMPARE(v.status->text(), report);
    // With a manual the label reads "/ 6"; without one it reads just "0".
    QCOMPARE(v.pageCount->text(), loaded ? QStringLiteral("/ %1").arg(manualPages) : QStringLiteral("0"));
    if (loaded)
        return;

    v.window->goToBookmark(QStringLiteral("Plot"));
    runDeferredWork();
    // The bookmark tree stays empty, so a later title finds nothing.
    QCOMPARE(v.tree->model()->rowCount(), 0);
    v.typePage(QStringLiteral("2"));
    QCOMPARE(v.pageEdit->text(), QStringLiteral("0"));
    // The later requests leave the first report in place.
    QCOMPARE(v.status->text(), report);
}

// A bookmark found after an unknown one clears the report from the status line.
void HelpWindowTest::foundBookmarkClearsReport()
{
    const char *report = "The manual has no bookmark \"Nowhere\".";
    QTest::ignoreMessage(QtWarningMsg, report);
    Viewer v(manualFile, QStringLiteral("Nowhere"));
    QVERIFY(v.complete());
    QCOMPARE(v.status->text(), QString::fromUtf8(report));
    QCOMPARE(v.page(), 0);

    v.window->goToBookmark(QStringLiteral("Plot"));
    runDeferredWork();
    QCOMPARE(v.page(), 4);
    QCOMPARE(v.status->text(), QString());
}

// Hiding gives the view the whole width; showing again gives the pane one part in five by integer
// division: for a total of 795, the sizes become 159 and 636.
void HelpWindowTest::bookmarkPaneToggle()
{
    Viewer v(manualFile);
    // Waited for so the splitter has its real width before the sizes are set.
    QVERIFY(QTest::qWaitForWindowExposed(v.window.get(), kEventWait));
    QSplitter *splitter = v.window->splitter();
    splitter->setSizes({200, 600});
    const int total = splitter->sizes().at(0) + splitter->sizes().at(1);
    QVERIFY(v.bookmarkAction->isChecked());

    v.bookmarkAction->trigger();
    QCOMPARE(splitter->sizes(), (QList<int>{0, total}));
    v.bookmarkAction->trigger();
    QCOMPARE(splitter->sizes(), (QList<int>{total / 5, total - total / 5}));
}

namespace {

// Drags the splitter's handle so that the pane ends at x (splitter coordinates).
void dragHandle(QSplitter *splitter, int x)
{
    // Handle 1 lies between the pane and the view; a splitter's handle 0 is never shown.
    QSplitterHandle *handle = splitter->handle(1);
    const QPoint grab(handle->width() / 2, handle->height() / 2);
    auto send = [handle](QEvent::Type type, const QPoint &local, Qt::MouseButtons buttons) {
        // Move events name no changed button but keep LeftButton held; the press names LeftButton,
        // and the release names LeftButton with no button held.
        QMouseEvent event(type, local, handle->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton
                                                                                             : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    // The splitter's x mapped into the handle, plus the grab offset, keeps the pressed point under
    // the pointer, so the handle's edge, and with it the pane's end, land at x.
    const QPoint target = handle->mapFrom(splitter, QPoint(x, 0)) + QPoint(grab.x(), grab.y());
    send(QEvent::MouseMove, target, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, target, Qt::NoButton);
}

} // namespace

// Dragging the pane shut or open moves the button along without folding or
// showing the pane a second time.
void HelpWindowTest::bookmarkButtonFollowsDrag()
{
    Viewer v(manualFile);
    QVERIFY(QTest::qWaitForWindowExposed(v.window.get(), kEventWait));
    QSplitter *splitter = v.window->splitter();
    splitter->setSizes({200, 600});

    // Dragged shut, the pane's width is 0 and the button unchecks.
    dragHandle(splitter, 0);
    QCOMPARE(splitter->sizes().at(0), 0);
    QVERIFY(!v.bookmarkAction->isChecked());

    dragHandle(splitter, 300);
    QVERIFY(v.bookmarkAction->isChecked());
    // Within one handle width of 300.
    QVERIFY2(qAbs(splitter->sizes().at(0) - 300) <= splitter->handleWidth(),
             qPrintable(QString::number(splitter->sizes().at(0))));
}

// Requests arrive as settings keys; "bookmark" and "show" bring the window forward and are then
// removed, even for an unknown bookmark, while "position" alone is no request and stays.
void HelpWindowTest::pollRequests_data()
{
    QTest::addColumn<QVariantMap>("requests");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("forward");
    QTest::newRow("bookmark") << QVariantMap{{"bookmark", "Commands"}} << 3 << true;
    QTest::newRow("bookmark and show") << QVariantMap{{"bookmark", "Plot"}, {"show", 1}} << 4 << true;
    QTest::newRow("unknown bookmark still comes forward") << QVariantMap{{"bookmark", "Index"}} << 0 << true;
    QTest::newRow("show") << QVariantMap{{"show", 1}} << 0 << true;
    QTest::newRow("neither") << QVariantMap{{"position", QByteArray("x")}} << 0 << false;
}

void HelpWindowTest::pollRequests()
{
    QFETCH(QVariantMap, requests);
    QFETCH(int, page);
    QFETCH(bool, forward);

    Viewer v(manualFile);
    // The window is minimized and another one made active, so coming forward can be observed.
    QWidget other;
    other.show();
    v.window->showMinimized();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other, kEventWait));
    {
        QSettings settings;
        for (auto it = requests.cbegin(); it != requests.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }

    pollInstanceRequests(v.window.get());
    runDeferredWork();
    QCOMPARE(v.page(), page);
    QSettings settings;
    QVERIFY(!settings.contains(QStringLiteral("bookmark")));
    QVERIFY(!settings.contains(QStringLiteral("show")));
    QCOMPARE(settings.contains(QStringLiteral("position")), requests.contains(QStringLiteral("position")));
    if (forward) {
        QVERIFY(!(v.window->windowState() & Qt::WindowMinimized));
        QTRY_VERIFY_WITH_TIMEOUT(v.window->isActiveWindow(), kEventWait);
    } else {
        // Without a request the window stays minimized and the other window keeps focus.
        QVERIFY(v.window->windowState() & Qt::WindowMinimized);
        QVERIFY(other.isActiveWindow());
    }
}

// With no saved placement, since init cleared it, the window fills the top-left quarter of the
// primary screen's available area, and the view gets a horizontal stretch of 4.
void HelpWindowTest::defaultPlacement()
{
    Viewer v;
    restoreWindowPlacement(v.window.get());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(v.window->pos(), area.topLeft());
    QCOMPARE(v.window->size(), QSize(area.width() / 2, area.height() / 2));
    QCOMPARE(v.window->splitter()->widget(1)->sizePolicy().horizontalStretch(), 4);
}

// The window comes back where it was, and a pane that was folded stays folded with
// the button unchecked, so that the first click shows the pane.
void HelpWindowTest::placementRoundTrip()
{
    QRect geometry;
    QList<int> sizes;
    {
        Viewer v(manualFile);
        v.window->setGeometry(40, 50, 700, 500);
        QVERIFY(QTest::qWaitForWindowExposed(v.window.get(), kEventWait));
        // Folding the pane before saving checks that a fold is stored.
        v.bookmarkAction->trigger();
        QCOMPARE(v.window->splitter()->sizes().at(0), 0);
        geometry = v.window->geometry();
        sizes = v.window->splitter()->sizes();
        // Saved while the Viewer still lives; its window is destroyed at the end of the block.
        saveWindowPlacement(v.window.get());
    }

    QVeskHelpWidget window;
    restoreWindowPlacement(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kEventWait));
    QCOMPARE(window.geometry(), geometry);
    QCOMPARE(window.splitter()->sizes(), sizes);
    auto *action = window.findChild<QAction *>(QStringLiteral("bookmarkAction"));
    QVERIFY(!action->isChecked());
    action->trigger();
    QVERIFY(window.splitter()->sizes().at(0) > 0);
    QVERIFY(action->isChecked());
}

void HelpWindowTest::splitterSizesKept_data()
{
    QTest::addColumn<int>("dragTo");    // where the pane is dragged to, 0: not dragged
    QTest::addColumn<QSize>("resizeTo"); // the window's new size, invalid: not resized
    QTest::newRow("as first placed") << 0 << QSize();
    QTest::newRow("pane dragged") << 150 << QSize();
    QTest::newRow("window resized") << 0 << QSize(760, 420);
    QTest::newRow("pane dragged, then window resized") << 150 << QSize(760, 420);
}

// The pane sizes on screen when the window closes come back at the next start, also
// when the window was resized after the pane was last moved.
void HelpWindowTest::splitterSizesKept()
{
    QFETCH(int, dragTo);
    QFETCH(QSize, resizeTo);

    QList<int> shown;
    {
        QVeskHelpWidget window;
        restoreWindowPlacement(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kEventWait));
        if (dragTo > 0)
            dragHandle(window.splitter(), dragTo);
        if (resizeTo.isValid()) {
            window.resize(resizeTo);
            // Waits for the layout to give the splitter the new width before the sizes are read.
            QTRY_COMPARE_WITH_TIMEOUT(window.splitter()->width(), resizeTo.width(), kEventWait);
        }
        shown = window.splitter()->sizes();
        QVERIFY(shown.at(0) > 0);
        window.close();
        // Saved after the window closes, so the sizes kept are those on screen at close.
        saveWindowPlacement(&window);
    }

    QVeskHelpWidget window;
    restoreWindowPlacement(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kEventWait));
    // Retried until the restored sizes settle after layout.
    QTRY_COMPARE_WITH_TIMEOUT(window.splitter()->sizes(), shown, kEventWait);
}

// An unreadable geometry gives the default placement, and the splitter state is then dropped too,
// so a folded pane comes back shown with its button checked.
void HelpWindowTest::unusablePlacement()
{
    QByteArray foldedState;
    {
        Viewer v;
        v.window->splitter()->setSizes({0, 500});
        // A real state of a folded splitter, planted next to a broken geometry.
        foldedState = v.window->splitter()->saveState();
    }
    {
        QSettings settings;
        settings.setValue(QStringLiteral("position"), QByteArray("not a geometry"));
        settings.setValue(QStringLiteral("splitter"), foldedState);
    }

    Viewer v;
    restoreWindowPlacement(v.window.get());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(v.window->pos(), area.topLeft());
    QCOMPARE(v.window->size(), QSize(area.width() / 2, area.height() / 2));
    QVERIFY2(v.window->splitter()->sizes().at(0) > 0, "the splitter state is not restored without the geometry");
    QVERIFY(v.bookmarkAction->isChecked());
}

void HelpWindowTest::sharedIcons_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("bookmark pane") << ":/veskQtResourcePrefix/common/details.ico";
    QTest::newRow("zoom in") << ":/veskQtResourcePrefix/common/scale/scale_zoom_in.ico";
    QTest::newRow("zoom out") << ":/veskQtResourcePrefix/common/scale/scale_zoom_out.ico";
    QTest::newRow("window") << ":/qd_help_res/plexaProject.ico";
}

// Each icon must load, render at 32 by 32, and hold both drawn and transparent pixels.
void HelpWindowTest::sharedIcons()
{
    QFETCH(QString, path);
    const QIcon icon(path);
    QVERIFY(!icon.isNull());
    // ARGB32 lets qAlpha read each pixel's alpha directly.
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(32, 32));
    // A picture, not a blank: some pixels are drawn and some stay transparent.
    int opaque = 0, clear = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            // Above 200 counts as drawn and exactly 0 as clear; half-transparent edge pixels count
            // as neither. Each kind needs more than 20 of the 1024 pixels.
            if (alpha > 200)
                ++opaque;
            else if (alpha == 0)
                ++clear;
        }
    }
    QVERIFY(opaque > 20);
    QVERIFY(clear > 20);
}

// Under the Russian catalogue the fit items still fit the width and the page.
void HelpWindowTest::russianCatalogue()
{
    QTranslator translator;
    // The catalogue is read from resources; a build without it skips rather than fails.
    if (!translator.load(QStringLiteral(":/qd_help_res/qdhelp.qm")))
        QSKIP("qdhelp was built without its catalogue");
    // Installed before the Viewer is built, whose texts the test then expects translated.
    QCoreApplication::installTranslator(&translator);

    {
        Viewer v(manualFile);
        QCOMPARE(v.zoom->itemText(0), QString::fromUtf8("По ширине"));
        QCOMPARE(v.zoom->itemText(1), QString::fromUtf8("По размеру страницы"));
        // Percentages are not translated, so item 8 keeps its text.
        QCOMPARE(v.zoom->itemText(8), QStringLiteral("100%"));
        // Choosing 100% first makes each fit index a real change; the fit items are chosen by
        // index since their texts are translated.
        v.chooseZoomItem(QStringLiteral("100%"));
        v.zoom->setCurrentIndex(0);
        QCOMPARE(v.view->zoomMode(), QPdfView::FitToWidth);
        v.zoom->setCurrentIndex(1);
        QCOMPARE(v.view->zoomMode(), QPdfView::FitInView);

        QCOMPARE(v.previous->toolTip(), QString::fromUtf8("Предыдущая страница"));
        QCOMPARE(v.next->toolTip(), QString::fromUtf8("Следующая страница"));
        QCOMPARE(v.pageEdit->toolTip(), QString::fromUtf8("Текущая страница"));
        QCOMPARE(v.pageCount->toolTip(), QString::fromUtf8("Количество страниц"));
        QCOMPARE(v.bookmarkAction->text(), QString::fromUtf8("Показать/скрыть закладки"));
        QCOMPARE(v.zoomIn->text(), QString::fromUtf8("Увеличить"));
        QCOMPARE(v.zoomOut->text(), QString::fromUtf8("Уменьшить"));
    }
    // The title stays translated after the window has gone, while the translator is still
    // installed.
    QCOMPARE(QCoreApplication::translate("QdHelp", "Quadrel help"), QString::fromUtf8("Справка Quadrel"));
    QCoreApplication::removeTranslator(&translator);
}

void HelpWindowTest::zoomBoxFitsLongestItem_data()
{
    QTest::addColumn<bool>("russian");
    QTest::newRow("source texts") << false;
    QTest::newRow("Russian catalogue") << true;
}

// Every entry of the zoom box can be read whole in its field.
void HelpWindowTest::zoomBoxFitsLongestItem()
{
    QFETCH(bool, russian);
    QTranslator translator; // removes itself from the application when it goes
    if (russian) {
        if (!translator.load(QStringLiteral(":/qd_help_res/qdhelp.qm")))
            QSKIP("qdhelp was built without its catalogue");
        QCoreApplication::installTranslator(&translator);
    }

    Viewer v(manualFile);
    QVERIFY(QTest::qWaitForWindowExposed(v.window.get(), kEventWait));
    QLineEdit *field = v.zoom->lineEdit();
    QString longest;
    // Longest means widest in the field's font, not most characters.
    for (int i = 0; i < v.zoom->count(); ++i) {
        if (field->fontMetrics().horizontalAdvance(v.zoom->itemText(i))
            > field->fontMetrics().horizontalAdvance(longest))
            longest = v.zoom->itemText(i);
    }
    // A line edit keeps 2 pixels free on each side of its text.
    const int room = field->contentsRect().marginsRemoved(field->textMargins()).width() - 2 * 2;
    const int needed = field->fontMetrics().horizontalAdvance(longest);
    // With a contents rect 100 pixels wide and no text margins the room is 96 pixels, which the
    // widest item's advance must not exceed.
    QVERIFY2(room >= needed, qPrintable(QStringLiteral("\"%1\" needs %2 pixels, the field has %3")
                                            .arg(longest).arg(needed).arg(room)));
}

QTEST_MAIN(HelpWindowTest)
#include "tst_helpwindow.moc"

