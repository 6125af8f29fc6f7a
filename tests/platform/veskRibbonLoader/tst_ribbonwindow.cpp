// The ribbon window base: its fixed ribbon, the commands and slot calls of its buttons,
// the rebuild through IPropReactor and which dock-panel manager the platform finds.

#include "PxQtRibbonMainWindow.h"

#include <IParam.h>

#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// A window with the slots the ribbon calls by name, counting the calls.
class SlotWindow : public PxQtRibbonMainWindow
{
    Q_OBJECT
public:
    // Each counter goes up by one on each call of its slot, so the tests can tell whether the
    // ribbon reached it by name.
    int helpCalls = 0;
    int toggleCalls = 0;

public slots:
    // While this slot exists, clicking Help calls it and emits no ribbonCommand; on the base
    // window the same click emits "help" instead.
    void showHelp() { ++helpCalls; }
    // While this slot exists, every click of the command-line toggle calls it, whichever way the
    // toggle turns, and emits no ribbonCommand.
    void revertConsoleVisibility() { ++toggleCalls; }
};

// The window as the main window makes it: not reference-counted at all.
class UncountedWindow : public PxQtRibbonMainWindow
{
    Q_OBJECT
public:
    // Returning 0 here and from Release shows that IPropReactor calls reach these overrides and
    // not the base's counting.
    long AddRef() override { return 0; }
    long Release() override { return 0; }
    // Answers 0 for every type, so no interface is handed out through this window.
    int QueryInterface(const KVTypeRecord &, void **) override { return 0; }
};

// Looks only on the ribbon's current page, which ReInit replaces, so callers look buttons up again
// instead of keeping pointers. Returns null when there is no page or no button of that name.
QToolButton *button(PxQtRibbonMainWindow &window, const QString &name)
{
    QWidget *page = window.ribbonBar()->currentWidget();
    return page ? page->findChild<QToolButton *>(name) : nullptr;
}

// Each spy entry holds one emission's arguments, and its first is the command string. Order is
// kept, so a test can check a whole click sequence.
QStringList commandsOf(const QSignalSpy &spy)
{
    QStringList commands;
    for (const QList<QVariant> &call : spy)
        commands << call.at(0).toString();
    return commands;
}

} // namespace

class RibbonWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void ribbonIsOneHomeTab();
    void commandButtons_data();
    void commandButtons();
    void plotIconIsNoDisk();
    void slotsAreCalledByName_data();
    void slotsAreCalledByName();
    void toggleFollowsTheWindowQuietly();
    void withoutSlotsButtonsSendCommands();
    void reInitRebuildsTheRibbon();
    void reInitRefusesAnotherWindow();
    void referencesNeverDeleteTheWindow();
    void derivedWindowMayOptOutOfCounting();
    void newestLivingWindowsManagerIsFound();
};

// The ribbon is the window's menu widget with one "Home" tab. Its buttons come in a fixed order,
// only the command line is checkable, and it starts checked because the console starts shown.
void RibbonWindowTest::ribbonIsOneHomeTab()
{
    PxQtRibbonMainWindow window;
    QTabWidget *ribbon = window.ribbonBar();
    QCOMPARE(ribbon->objectName(), QStringLiteral("ribbon"));
    QCOMPARE(window.menuWidget(), ribbon);
    QCOMPARE(ribbon->count(), 1);
    QCOMPARE(ribbon->tabText(0), QStringLiteral("Home"));

    // Every button has a label and an icon; the command line is the one toggle.
    const QList<QToolButton *> buttons = ribbon->currentWidget()->findChildren<QToolButton *>();
    QStringList names;
    for (QToolButton *b : buttons) {
        names << b->objectName();
        QVERIFY2(!b->text().isEmpty() && !b->icon().isNull(), qPrintable(b->objectName()));
        QCOMPARE(b->isCheckable(), b->objectName() == QLatin1String("commandline"));
    }
    // The list is compared in order, so a reordered ribbon fails here too.
    QCOMPARE(names, (QStringList{"open", "plot", "pagesetup", "preview", "resetvars", "commandline", "help", "about"}));
    QVERIFY(button(window, "commandline")->isChecked());
}

void RibbonWindowTest::commandButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("command");
    QTest::newRow("open") << "open" << "Open" << "open";
    QTest::newRow("plot") << "plot" << "Plot" << "plot";
    QTest::newRow("page setup") << "pagesetup" << "Page Setup" << "pagesetup";
    QTest::newRow("preview") << "preview" << "Preview" << "preview";
    QTest::newRow("reset variables") << "resetvars" << "Reset Variables" << "resetvars";
    QTest::newRow("about") << "about" << "About" << "about";
}

void RibbonWindowTest::commandButtons()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, command);
    SlotWindow window;
    QSignalSpy spy(&window, &PxQtRibbonMainWindow::ribbonCommand);
    QToolButton *b = button(window, name);
    QVERIFY(b);
    QCOMPARE(b->text(), text);
    // Only Help and the command line are routed to slots: these buttons emit their command even on
    // a SlotWindow, and neither counter moves.
    b->click();
    QCOMPARE(commandsOf(spy), QStringList{command});
    QCOMPARE(window.helpCalls + window.toggleCalls, 0);
}

// The Plot button's picture is its own: no disk, which reads as Save.
void RibbonWindowTest::plotIconIsNoDisk()
{
    PxQtRibbonMainWindow window;
    QToolButton *plot = button(window, "plot");
    QVERIFY(plot);
    const QSize size = plot->iconSize();
    const QImage shown = plot->icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!shown.isNull());
    for (const QStyle::StandardPixmap disk : {QStyle::SP_DriveFDIcon, QStyle::SP_DialogSaveButton, QStyle::SP_DriveHDIcon}) {
        const QIcon icon = window.style()->standardIcon(disk, nullptr, &window);
        // Each standard disk icon is brought to the Plot button's icon size, so the images are
        // compared pixel for pixel at the same size.
        const QImage diskImage = icon.pixmap(icon.actualSize(size))
                                     .scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(shown != diskImage, qPrintable(QString::number(int(disk))));
    }
    // Something is drawn in the middle of the picture.
    int opaque = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            opaque += qAlpha(shown.pixel(x, y)) > 0 ? 1 : 0;
    // More than a quarter of the pixels must be drawn; at a 32 by 32 icon size that is more than
    // 256 pixels.
    QVERIFY(opaque > shown.width() * shown.height() / 4);
}

void RibbonWindowTest::slotsAreCalledByName_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("helpCalls");
    QTest::addColumn<int>("toggleCalls");
    QTest::addColumn<bool>("toggleChecked");
    QTest::newRow("help") << QStringList{"help"} << 1 << 0 << true;
    QTest::newRow("command line off") << QStringList{"commandline"} << 0 << 1 << false;
    // The first click hides the console and unchecks the toggle, the second shows it again: two
    // slot calls, ending checked.
    QTest::newRow("command line off and on") << QStringList{"commandline", "commandline"} << 0 << 2 << true;
}

void RibbonWindowTest::slotsAreCalledByName()
{
    QFETCH(QStringList, clicks);
    QFETCH(int, helpCalls);
    QFETCH(int, toggleCalls);
    QFETCH(bool, toggleChecked);
    SlotWindow window;
    QSignalSpy spy(&window, &PxQtRibbonMainWindow::ribbonCommand);
    for (const QString &name : clicks)
        button(window, name)->click();
    QCOMPARE(window.helpCalls, helpCalls);
    QCOMPARE(window.toggleCalls, toggleCalls);
    QCOMPARE(button(window, "commandline")->isChecked(), toggleChecked);
    // With the slots present, no click in any row emits a command.
    QCOMPARE(spy.count(), 0);
}

void RibbonWindowTest::toggleFollowsTheWindowQuietly()
{
    SlotWindow window;
    QSignalSpy spy(&window, &PxQtRibbonMainWindow::ribbonCommand);
    // Sets the toggle to match a console hidden elsewhere without calling the slot or emitting, so
    // the two never echo each other.
    window.setCommandLineChecked(false);
    QVERIFY(!button(window, "commandline")->isChecked());
    QCOMPARE(window.toggleCalls, 0);
    QCOMPARE(spy.count(), 0);
    // After the quiet uncheck, a click checks the toggle again and calls the slot once.
    button(window, "commandline")->click(); // shows it again
    QVERIFY(button(window, "commandline")->isChecked());
    QCOMPARE(window.toggleCalls, 1);
}

void RibbonWindowTest::withoutSlotsButtonsSendCommands()
{
    PxQtRibbonMainWindow window;
    QSignalSpy spy(&window, &PxQtRibbonMainWindow::ribbonCommand);
    button(window, "help")->click();
    button(window, "commandline")->click();
    button(window, "commandline")->click();
    // The toggle's command follows its new state: the first click unchecks it and sends
    // "commandlinehide", the second checks it and sends "commandline".
    QCOMPARE(commandsOf(spy), (QStringList{"help", "commandlinehide", "commandline"}));
}

void RibbonWindowTest::reInitRebuildsTheRibbon()
{
    SlotWindow window;
    QPointer<QToolButton> oldOpen = button(window, "open");
    button(window, "commandline")->click(); // hidden now; the rebuilt toggle must say so
    // ReInit with both arguments null rebuilds the ribbon and returns 0.
    QCOMPARE(window.ReInit(nullptr, nullptr), 0);
    // The old page goes through deferred deletion, so those events are flushed before the QPointer
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(oldOpen.isNull());

    QCOMPARE(window.ribbonBar()->count(), 1);
    // The rebuilt toggle takes the console's hidden state instead of its default of checked.
    QVERIFY(!button(window, "commandline")->isChecked());
    QSignalSpy spy(&window, &PxQtRibbonMainWindow::ribbonCommand);
    button(window, "open")->click();
    button(window, "help")->click();
    // The rebuilt buttons route as before: Open emits, and Help reaches the slot instead.
    QCOMPARE(commandsOf(spy), QStringList{"open"});
    QCOMPARE(window.helpCalls, 1);
}

void RibbonWindowTest::reInitRefusesAnotherWindow()
{
    PxQtRibbonMainWindow window;
    PxQtRibbonMainWindow other;
    QPointer<QWidget> page = window.ribbonBar()->currentWidget();
    // A different window as the second argument is refused with 1. After the flush the same page
    // is still shown, so nothing was scheduled for deletion.
    QCOMPARE(window.ReInit(nullptr, &other), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window.ribbonBar()->currentWidget(), page.data());
}

void RibbonWindowTest::referencesNeverDeleteTheWindow()
{
    auto *window = new PxQtRibbonMainWindow;
    QPointer<PxQtRibbonMainWindow> alive(window);
    void *p = nullptr;
    // The answer 1 comes with p set to the window's own IPropReactor base, as the next line
    // checks.
    QCOMPARE(window->QueryInterface(KV_TYPEOF(IPropReactor), &p), 1);
    IPropReactor *reactor = static_cast<IPropReactor *>(p);
    QCOMPARE(static_cast<IPropReactor *>(window), reactor);
    QCOMPARE(window->QueryInterface(KV_TYPEOF(IKVUnknown), &p), 1);
    // An unsupported type answers 0 and leaves p null.
    QCOMPARE(window->QueryInterface(KV_TYPEOF(IParam), &p), 0);
    QVERIFY(!p);
    // Five releases, then a sixth that returns 0, still leave the window alive. Only its owner
    // deletes it, and afterwards it still answers ReInit.
    for (int i = 0; i < 5; ++i)
        reactor->Release();
    QCOMPARE(reactor->Release(), 0L);
    QVERIFY(!alive.isNull());
    QCOMPARE(reactor->ReInit(nullptr, nullptr), 0);
    delete window;
}

void RibbonWindowTest::derivedWindowMayOptOutOfCounting()
{
    UncountedWindow window;
    IPropReactor *reactor = &window;
    QCOMPARE(reactor->AddRef(), 0L);
    QCOMPARE(reactor->Release(), 0L);
    void *p = reinterpret_cast<void *>(1);
    // The override answers 0 even for IPropReactor, which the base answers with 1.
    QCOMPARE(reactor->QueryInterface(KV_TYPEOF(IPropReactor), &p), 0);
    // ReInit stays the base's.
    QCOMPARE(reactor->ReInit(nullptr, nullptr), 0);
    QCOMPARE(window.ribbonBar()->count(), 1);
}

void RibbonWindowTest::newestLivingWindowsManagerIsFound()
{
    // Before any window exists, and after all are destroyed, no manager is found.
    QVERIFY(!veskGetDockPanelManager());
    auto first = std::make_unique<PxQtRibbonMainWindow>();
    QVERIFY(first->dockPanelManager());
    QCOMPARE(first->dockPanelManager()->window(), first.get());
    QCOMPARE(veskGetDockPanelManager(), first->dockPanelManager());
    auto second = std::make_unique<PxQtRibbonMainWindow>();
    // The newest living window's manager wins, and destroying it falls back to the older one, so
    // the order of the resets matters.
    QCOMPARE(veskGetDockPanelManager(), second->dockPanelManager());
    second.reset();
    QCOMPARE(veskGetDockPanelManager(), first->dockPanelManager());
    first.reset();
    QVERIFY(!veskGetDockPanelManager());
}

// The moc include is needed because the Q_OBJECT classes are declared in this source file.
QTEST_MAIN(RibbonWindowTest)
#include "tst_ribbonwindow.moc"
