// A start-up module for the rescue tests: it changes drawings and raises
// signals at the moments the tests need, from inside the running program.
// It appends "key=value" lines to the file QD_RESCUE_RECORD and gives:
// - the command `tstradius <r>`: the first circle of the current drawing gets
//   the radius r, as the palette would set it; records "edited=<r>";
// - the command `tstraise <n>`: raises the signal n at the program, as a
//   terminal or the system would, and returns once its handler has run;
// - the command `tstbusy`: records "busy=1" and asks for input; once that is
//   cancelled ("cancelled=1") it keeps running until the file QD_RESCUE_RELEASE
//   exists, then sets the radius QD_RESCUE_LATE_RADIUS and ends ("released=1");
// - with QD_RESCUE_TERM_AT_SHOW=1, when the main window is shown at the end
//   of start-up (the signal handlers are in place, the event loop not yet
//   running): opens the drawing QD_RESCUE_OPEN, if set, with the radius
//   QD_RESCUE_RADIUS ("edited=<r>"), and raises SIGTERM ("raised=<1 when a
//   handler takes it>", "loop=<the event loop's level then>");
// - with QD_RESCUE_DIALOG_EXIT=1: a modal dialog (a file dialog, say) is
//   rejected once it shows ("dialog=1"); once no command runs any more, the
//   program is ended with exit(1) from the event loop, as Qt ends it when the
//   display goes away.
// - with QD_RESCUE_WRITE_LIMIT=<bytes>: the drawing writer takes that for the
//   largest drawing the reader opens.
// - with QD_RESCUE_ESCAPE=1 (or 2, 3, 4, 5): once the main window's status line
//   says that a script is awaited ("waiting=<the message>"), resizes the
//   window and waits for it to paint ("painted=1"), then presses Escape in the
//   main window's central widget ("escaped=1"; with 2 closes the window
//   instead, "closed=1"; with 3 types "^C" and Enter at the command line,
//   "typed=1"; with 4 presses the hot key Ctrl+N, with 5 Ctrl+S, "keyed=1"), and records
//   "idle=1" once no command runs (with 4, once two drawings are open), with
//   the current drawing's name ("current=").
// - with QD_RESCUE_PLOT=1: answers the plot dialog as a person would, the
//   device PDF chosen and OK pressed ("plotting=1" then, as the plot starts), and
//   answers Yes to every question that offers it (replacing an existing file).
// - with QD_RESCUE_CHOOSE=<path>: answers a file dialog as a person would who
//   chooses that file ("chose=1").
#include "IqApplication.h"
#include "IqConsole.h"
#include "PollingModule.h"

#include <QVeskModal.h>

#include <DbDatabase.h>
#include <DbDxfTags.h>
#include <DbDxfWriter.h>
#include <EdCommand.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

const OdChar kGroup[] = L"tstRescue";

void record(const QString &key, const QString &value)
{
    QFile file(qEnvironmentVariable("QD_RESCUE_RECORD"));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((key + QLatin1Char('=') + value + QLatin1Char('\n')).toUtf8());
}

// Sets the radius of the first circle of the current drawing; false without one.
bool setRadius(const QString &radius)
{
    IqConsole *console = getIqConsole();
    OdDbDatabasePtr database = OdDbDatabase::cast(console ? console->currentDatabase() : nullptr);
    if (database.isNull())
        return false;
    for (int i = 0; i < database->numEntities(); ++i) {
        OdDbEntityPtr entity = database->entityAt(i);
        if (OdDbCircle::cast(entity.get()).isNull())
            continue;
        OdDxfTagList tags = entity->tags();
        tags[size_t(odDxfFind(tags, 40))].value = radius.toStdString();
        entity->setTags(tags);
        return true;
    }
    return false;
}

class RescueCommand : public OdEdCommand
{
public:
    using Body = void (*)(OdEdCommandContext *);
    RescueCommand(const OdChar *name, Body body) : m_name(name), m_body(body) {}
    const OdString groupName() const override { return OdString(kGroup); }
    const OdString globalName() const override { return m_name; }
    void execute(OdEdCommandContext *context) override { m_body(context); }

private:
    OdString m_name;
    Body m_body;
};

void radiusCommand(OdEdCommandContext *context)
{
    const QString radius = QString::fromStdWString(context->userIO()->getString(OdString(L"Radius: ")).str());
    record(QStringLiteral("edited"), setRadius(radius) ? radius : QStringLiteral("no circle"));
}

void raiseCommand(OdEdCommandContext *context)
{
    const int signal = QString::fromStdWString(context->userIO()->getString(OdString(L"Signal: ")).str()).toInt();
    ::raise(signal);
}

void busyCommand(OdEdCommandContext *context)
{
    record(QStringLiteral("busy"), QStringLiteral("1"));
    try {
        context->userIO()->getString(OdString(L"Busy: "));
    } catch (const OdEdCancel &) {
        record(QStringLiteral("cancelled"), QStringLiteral("1"));
    }
    const QString release = qEnvironmentVariable("QD_RESCUE_RELEASE");
    while (!QFile::exists(release))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // What arrived before the release (a second signal) is handled while the command still runs.
    QCoreApplication::processEvents();
    setRadius(qEnvironmentVariable("QD_RESCUE_LATE_RADIUS"));
    record(QStringLiteral("released"), QStringLiteral("1"));
}

// Chooses the PDF device in the plot dialog and presses OK; answers Yes where a question offers it.
vesk_qt_ui_core::ModalAnswer answerAsPlotter(const vesk_qt_ui_core::ModalRequest &request)
{
    using namespace vesk_qt_ui_core;
    if (request.kind == ModalKind::MessageBox && (request.buttons & QMessageBox::Yes))
        return ModalAnswer::button(QMessageBox::Yes);
    auto *printer = request.dialog ? request.dialog->findChild<QComboBox *>(QStringLiteral("PrinterPlotter")) : nullptr;
    auto *buttons = request.dialog ? request.dialog->findChild<QDialogButtonBox *>(QStringLiteral("ButtonBox")) : nullptr;
    if (request.kind != ModalKind::Dialog || !printer || !buttons || !buttons->button(QDialogButtonBox::Ok))
        return defaultModalAnswer(request);
    printer->setCurrentIndex(printer->findText(QStringLiteral("PDF"), Qt::MatchStartsWith));
    buttons->button(QDialogButtonBox::Ok)->click();
    if (request.dialog->result() == QDialog::Accepted)
        record(QStringLiteral("plotting"), QStringLiteral("1"));
    ModalAnswer answer;
    answer.result = request.dialog->result();
    return answer;
}

// Chooses the file QD_RESCUE_CHOOSE in a file dialog and accepts it.
vesk_qt_ui_core::ModalAnswer answerAsChooser(const vesk_qt_ui_core::ModalRequest &request)
{
    using namespace vesk_qt_ui_core;
    auto *dialog = qobject_cast<QFileDialog *>(request.dialog);
    if (request.kind != ModalKind::Dialog || !dialog)
        return defaultModalAnswer(request);
    dialog->selectFile(qEnvironmentVariable("QD_RESCUE_CHOOSE"));
    QMetaObject::invokeMethod(dialog, "accept");
    record(QStringLiteral("chose"), QStringLiteral("1"));
    ModalAnswer answer;
    answer.result = dialog->result();
    return answer;
}

class RescueModule : public PollingModule
{
public:
    void initApp() override
    {
        OdEdCommandStack *stack = odedRegCmds();
        stack->addCommand(OdRxObjectImpl<RescueCommand>::createObject(L"tstradius", radiusCommand));
        stack->addCommand(OdRxObjectImpl<RescueCommand>::createObject(L"tstbusy", busyCommand));
        stack->addCommand(OdRxObjectImpl<RescueCommand>::createObject(L"tstraise", raiseCommand));
        if (qEnvironmentVariableIntValue("QD_RESCUE_TERM_AT_SHOW") == 1)
            m_showWatcher.reset(new ShowWatcher);
        m_escape = qEnvironmentVariableIntValue("QD_RESCUE_ESCAPE");
        if (qEnvironmentVariableIntValue("QD_RESCUE_DIALOG_EXIT") == 1 || m_escape)
            startPolling();
        if (qEnvironmentVariableIntValue("QD_RESCUE_PLOT") == 1)
            vesk_qt_ui_core::setModalHandler(&answerAsPlotter);
        if (qEnvironmentVariableIsSet("QD_RESCUE_CHOOSE"))
            vesk_qt_ui_core::setModalHandler(&answerAsChooser);
        if (qEnvironmentVariableIsSet("QD_RESCUE_WRITE_LIMIT"))
            odDxfSetWriteLimitForTests(qEnvironmentVariable("QD_RESCUE_WRITE_LIMIT").toULongLong());
    }
    void uninitApp() override
    {
        m_showWatcher.reset();
        if (qEnvironmentVariableIntValue("QD_RESCUE_PLOT") == 1 || qEnvironmentVariableIsSet("QD_RESCUE_CHOOSE"))
            vesk_qt_ui_core::setModalHandler(nullptr);
        odedRegCmds()->removeGroup(OdString(kGroup));
        PollingModule::uninitApp();
    }

private:
    // Acts when the main window is shown.
    class ShowWatcher : public QObject
    {
    public:
        ShowWatcher() { qApp->installEventFilter(this); }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<QMainWindow *>(watched) && !m_done) {
                m_done = true;
                const QString drawing = qEnvironmentVariable("QD_RESCUE_OPEN");
                IqConsole *console = getIqConsole();
                if (console && !drawing.isEmpty()) {
                    console->executeCommand(QStringLiteral("open \"%1\"").arg(drawing), true);
                    const QString radius = qEnvironmentVariable("QD_RESCUE_RADIUS");
                    record(QStringLiteral("edited"), setRadius(radius) ? radius : QStringLiteral("no circle"));
                }
                struct sigaction current = {};
                ::sigaction(SIGTERM, nullptr, &current);
                const bool handled = current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
                record(QStringLiteral("raised"), handled ? QStringLiteral("1") : QStringLiteral("0"));
                record(QStringLiteral("loop"), QString::number(QThread::currentThread()->loopLevel()));
                if (handled)
                    ::raise(SIGTERM);
            }
            return false;
        }

    private:
        bool m_done = false;
    };

    // Watches the main window's paints.
    class PaintWatcher : public QObject
    {
    public:
        bool painted = false;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    };

    void pollEscape()
    {
        IqApplication *app = getIqApplication();
        QMainWindow *window = app ? app->activeMainWindow() : nullptr;
        if (!window)
            return;
        auto *status = window->findChild<QStatusBar *>();
        const QString message = status ? status->currentMessage() : QString();
        if (m_escapeStage == 0 && message.startsWith(QLatin1String("Waiting for the script"))) {
            record(QStringLiteral("waiting"), message);
            window->installEventFilter(&m_paints);
            window->resize(window->size() + QSize(17, 11));
            m_escapeStage = 1;
        } else if (m_escapeStage == 1 && m_paints.painted) {
            window->removeEventFilter(&m_paints);
            record(QStringLiteral("painted"), QStringLiteral("1"));
            m_escapeStage = 2;
            if (m_escape == 2) {
                record(QStringLiteral("closed"), QStringLiteral("1"));
                window->close();
                return;
            }
            if (m_escape == 3) {
                if (auto *input = window->findChild<QLineEdit *>(QStringLiteral("ztConsoleInput"))) {
                    // Not a literal: the input line keeps the text after this module is unloaded.
                    input->setText(QString::fromLatin1("^C"));
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QCoreApplication::sendEvent(input, &enter);
                }
                record(QStringLiteral("typed"), QStringLiteral("1"));
                return;
            }
            if (m_escape == 4 || m_escape == 5) {
                // As a person presses it: through the window's shortcuts.
                QApplication::setActiveWindow(window);
                QTest::keyClick(window, m_escape == 4 ? Qt::Key_N : Qt::Key_S, Qt::ControlModifier);
                record(QStringLiteral("keyed"), QStringLiteral("1"));
                return;
            }
            QWidget *target = window->centralWidget() ? window->centralWidget() : window;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            record(QStringLiteral("escaped"), QStringLiteral("1"));
        } else if (m_escapeStage == 2) {
            IqConsole *console = getIqConsole();
            if (console && !console->servicesRequest(QVariantMap{{QStringLiteral("request"), QStringLiteral("busy")}}).toBool()
                && (m_escape != 4 || console->openDatabases().size() == 2)) {
                const auto current = quintptr(console->currentDatabase());
                record(QStringLiteral("current"),
                       console->servicesRequest(QVariantMap{{QStringLiteral("request"), QStringLiteral("title")},
                                                            {QStringLiteral("database"), QVariant::fromValue(current)}})
                           .toString());
                record(QStringLiteral("idle"), QStringLiteral("1"));
                m_escapeStage = 3;
            }
        }
    }

    void poll() override
    {
        if (m_escape) {
            pollEscape();
            return;
        }
        if (QThread::currentThread()->loopLevel() == 0)
            return;
        if (!m_dialogDone) {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Shown and filled for a few polls, as a person would look at it.
            if (++m_dialogPolls < 4)
                return;
            m_dialogDone = true;
            record(QStringLiteral("dialog"), QStringLiteral("1"));
            dialog->reject();
            return;
        }
        IqConsole *console = getIqConsole();
        if (console && !console->servicesRequest(QVariantMap{{QStringLiteral("request"), QStringLiteral("busy")}}).toBool())
            std::exit(1);
    }

    std::unique_ptr<ShowWatcher> m_showWatcher;
    bool m_dialogDone = false;
    int m_dialogPolls = 0;
    int m_escape = 0;
    int m_escapeStage = 0;
    PaintWatcher m_paints;
};

} // namespace

OD_IMPLEMENT_MODULE(RescueModule)
