// The exported entry of the application library: runs the start-up sequence,
// the event loop and the teardown.
#include "CommandLine.h"
#include "IqConsole.h"
#include "IqRunEvents.h"
#include "OdqAppProps.h"
#include "OdqApplication.h"
#include "OdqMainWindow.h"
#include "OdqServices.h"
#include "OdqStartup.h"

#include <CXString.h>
#include <FileNameBytes.h>
#include <IApp.h>
#include <IHelpService.h>
#include <KVSupport.h>
#include <OdCancelRequest.h>
#include <OdHomeFolder.h>
#include <QVeskMessageBox.h>
#include <QVeskModal.h>
#include <RxDynamicLinker.h>
#include <RxSystemServices.h>
#include <veskLangEngineMan.h>
#include <veskQtUtils.h>
#include <veskUtils.h>
#include <veskdocman.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopedPointer>
#include <QSplashScreen>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <memory>

namespace {

// Releases the platform application object on every way out of main.
struct PlatformAppGuard
{
    ~PlatformAppGuard()
    {
        if (IApp *app = theOnlyIApp) {
            theOnlyIApp = nullptr;
            app->Release();
        }
    }
};

// Removes the console print hook when main ends, so the platform cannot call
// into a console that is gone.
struct PrintHookGuard
{
    PrintHookGuard() { odExSetPrintConsoleInsideFunc(consolePrintCallback); }
    ~PrintHookGuard() { odExSetPrintConsoleInsideFunc(nullptr); }
};

// Listens for IqUnanswerableRunEvent (a run without a person that cannot go
// on: a script stopped on a cancelled command, a close nobody could answer,
// nothing left to do) and IqFailedRunEvent (a script stopped at a failure)
// for the TerminationWatcher, and for IqRunFailureEvent (an open, save or
// plot that failed), which it keeps for the end of the run.
class RunListener : public QObject
{
    Q_OBJECT
public:
    const QStringList &failures() const { return m_failures; }
public slots:
    void endRun(const QString &key, const QString &why);
    void endFailedRun(const QString &key, const QString &why);
    void runFailed(const QString &key, const QString &what);

private:
    QStringList m_failures;
};

// Exit codes of a run without a person (the README names them).
constexpr int kExitRunStopped = 1;  // nobody could answer, nothing was left to do, a drawing without a copy
constexpr int kExitRunFailures = 2; // the run went to its end, but an open, save or plot failed

// Turns SIGTERM, SIGINT and SIGHUP (log-out, Ctrl+C in a terminal, the
// terminal closed) into an orderly
// end that loses no work and asks nothing: modal dialogs and running commands
// are cancelled, each changed drawing is written to a recovery copy in the
// user's data folder, the drawings are closed and the main window's close
// sequence runs. The handler only raises the cancel request, which a script
// and a drawing's read look at while they run without the event loop, and
// writes a byte to a socket; the event loop does the rest. A drawing that no
// place took a copy of makes the program end with 1, and so does a run that
// ended because nobody could answer it; a run without a person that a signal
// ended ends with 128 plus the signal's number (endOfRun).
class TerminationWatcher
{
public:
    TerminationWatcher()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_fds) != 0)
            return;
        ::fcntl(s_fds[1], F_SETFL, ::fcntl(s_fds[1], F_GETFL) | O_NONBLOCK);
        m_notifier.reset(new QSocketNotifier(s_fds[0], QSocketNotifier::Read));
        QObject::connect(m_notifier.data(), &QSocketNotifier::activated, [] {
            char byte;
            while (::recv(s_fds[0], &byte, 1, MSG_DONTWAIT) > 0) {
            }
            begin();
        });
        if (IqApplication *app = getIqApplication())
            app->registerObject(QStringLiteral(IqUnanswerableRunEvent "|" IqFailedRunEvent "|" IqRunFailureEvent),
                                &m_listener);
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &m_oldTerm);
        ::sigaction(SIGINT, &action, &m_oldInt);
        ::sigaction(SIGHUP, &action, &m_oldHup);
        m_installed = true;
    }
    ~TerminationWatcher()
    {
        if (IqApplication *app = getIqApplication())
            app->unregisterObject(QStringLiteral(IqUnanswerableRunEvent "|" IqFailedRunEvent "|" IqRunFailureEvent),
                                  &m_listener);
        if (m_installed) {
            ::sigaction(SIGTERM, &m_oldTerm, nullptr);
            ::sigaction(SIGINT, &m_oldInt, nullptr);
            ::sigaction(SIGHUP, &m_oldHup, nullptr);
        }
        m_notifier.reset();
        for (int &fd : s_fds)
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
    }

    // 1 when a drawing has no recovery copy or nobody could answer the run, else 0.
    static int exitCode() { return s_exitCode; }

    // The open, save and plot failures of the run, as they were shown.
    const QStringList &failures() const { return m_listener.failures(); }

    // True when the close a signal started has ended the program before the
    // event loop ran: the loop would wait for a quit that has come and gone.
    static bool endedBeforeEventLoop() { return s_endedBeforeLoop; }

    // Keeps where recovery copies go, "recovery" in the user's data folder, as
    // plain bytes: the rescue from an exit handler cannot ask Qt for it then.
    // With `dataFolderKnown` false there is none, and the copies go to the
    // temporary folder.
    static void keepRecoveryFolder(bool dataFolderKnown)
    {
        const QString data =
            dataFolderKnown ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : QString();
        const QByteArray folder = data.isEmpty() ? QByteArray() : QFile::encodeName(data + QStringLiteral("/recovery"));
        if (size_t(folder.size()) < sizeof s_recoveryFolder)
            std::memcpy(s_recoveryFolder, folder.constData(), size_t(folder.size()) + 1);
    }

    // Writes each changed drawing to a recovery copy, names where the copies
    // went and the drawings without one on standard error and closes the
    // drawings; with `now`, at once even while a command runs, leaving the
    // drawings open. False when a drawing has no copy.
    static bool recoverDrawings(IqConsole *console, bool now = false)
    {
        const QVariantMap result =
            console
                ->servicesRequest(QVariantMap{{QStringLiteral("request"), QStringLiteral("recover")},
                                              {QStringLiteral("folder"), QFile::decodeName(s_recoveryFolder)},
                                              {QStringLiteral("now"), now}})
                .toMap();
        for (const QString &note : result.value(QStringLiteral("notes")).toStringList())
            std::fprintf(stderr, "%s\n", note.toLocal8Bit().constData());
        // A copy's path as the bytes of its name.
        for (const QString &copy : result.value(QStringLiteral("copies")).toStringList())
            std::fprintf(stderr, "Recovery copy written: %s\n", QFile::encodeName(copy).constData());
        const QStringList failures = result.value(QStringLiteral("failures")).toStringList();
        for (const QString &failure : failures)
            std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
        return failures.isEmpty();
    }

    // A run without a person that cannot go on ends as on a signal, with 1.
    static void endUnanswerableRun()
    {
        s_exitCode = kExitRunStopped;
        begin();
    }

    // A run without a person stopped at a failure ends as on a signal; its
    // failures make the exit code.
    static void endFailedRun() { begin(); }

    // The first of SIGTERM, SIGINT and SIGHUP that came, 0 for none.
    static int signalNumber() { return s_signal; }

private:
    // What a signal starts, once: the running commands are cancelled and
    // finish() follows from the event loop.
    static void begin()
    {
        if (s_terminating)
            return;
        s_terminating = true;
        if (IqConsole *console = getIqConsole())
            console->servicesRequest(QVariantMap{{QStringLiteral("request"), QStringLiteral("cancel")}});
        QTimer::singleShot(0, &TerminationWatcher::finish);
    }

    // Runs from the event loop until no command runs any more; then recovers
    // the drawings and closes the main window.
    static void finish()
    {
        // Open modal dialogs are cancelled as a user would before closing the
        // window, also dialogs a cancelled command opened on its way out.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *widget : windows) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            if (dialog && dialog->isVisible() && dialog->isModal())
                dialog->reject();
        }
        IqConsole *console = getIqConsole();
        const QVariantMap cancel{{QStringLiteral("request"), QStringLiteral("cancel")}};
        if (console && console->servicesRequest(cancel).toBool()) {
            QTimer::singleShot(20, &TerminationWatcher::finish);
            return;
        }
        if (console && !recoverDrawings(console))
            s_exitCode = 1;
        // Before the event loop (a signal handled while start-up ran events)
        // neither a closed last window nor quit() ends a loop: main sees to it.
        const bool beforeLoop = QThread::currentThread()->loopLevel() == 0;
        if (QMainWindow *window = getIqApplication() ? getIqApplication()->activeMainWindow() : nullptr) {
            s_endedBeforeLoop = window->close() && beforeLoop;
        } else {
            QCoreApplication::quit();
            s_endedBeforeLoop = beforeLoop;
        }
    }

    static void onSignal(int signal)
    {
        const int saved = errno;
        if (s_signal == 0)
            s_signal = signal;
        odRequestCancel();
        const char byte = 1;
        if (s_fds[1] >= 0)
            (void)!::write(s_fds[1], &byte, 1);
        errno = saved;
    }

    static int s_fds[2];
    static bool s_terminating;
    static bool s_endedBeforeLoop;
    static int s_exitCode;
    static volatile std::sig_atomic_t s_signal;
    static char s_recoveryFolder[4096];
    QScopedPointer<QSocketNotifier> m_notifier;
    RunListener m_listener;
    struct sigaction m_oldTerm = {};
    struct sigaction m_oldInt = {};
    struct sigaction m_oldHup = {};
    bool m_installed = false;
};

void RunListener::endRun(const QString &, const QString &)
{
    // The console has said why.
    TerminationWatcher::endUnanswerableRun();
}

void RunListener::endFailedRun(const QString &, const QString &)
{
    // The console has said why, and reported the failure.
    TerminationWatcher::endFailedRun();
}

void RunListener::runFailed(const QString &, const QString &what)
{
    m_failures << what;
}

// The exit code of a run that ended with `code` (the event loop's, or the
// TerminationWatcher's): a run without a person that went to its end but had
// failures ends with kExitRunFailures, and names each failure on standard
// error. One that a signal ended ends with 128 plus the signal's number, as
// shells report a program a signal ended, so that whoever started it does
// not take the job as done.
int endOfRun(int code, const QStringList &failures)
{
    if (!vesk_qt_ui_core::isNonInteractive())
        return code;
    for (const QString &failure : failures)
        std::fprintf(stderr, "Failed: %s\n", failure.toLocal8Bit().constData());
    std::fflush(stderr);
    if (const int signal = TerminationWatcher::signalNumber())
        return 128 + signal;
    return code || failures.isEmpty() ? code : kExitRunFailures;
}

int TerminationWatcher::s_fds[2] = {-1, -1};
bool TerminationWatcher::s_terminating = false;
bool TerminationWatcher::s_endedBeforeLoop = false;
int TerminationWatcher::s_exitCode = 0;
volatile std::sig_atomic_t TerminationWatcher::s_signal = 0;
char TerminationWatcher::s_recoveryFolder[4096] = {};

// Qt ends the program with exit() from inside the event loop when the display
// goes away (the X server stopped, a session ended without a signal). The
// objects of main are then never destroyed and the static objects would be
// torn down under the running application, which aborts. While the loop runs,
// such an exit writes recovery copies of the changed drawings as SIGTERM does
// and then ends the process at once, with exit code 1.
bool s_eventLoopRunning = false;
// The home folder of this run only (homeOfThisRunOnly), which such an end removes as well.
OdRunOnlyHome *s_runOnlyHome = nullptr;

void exitInsideEventLoop()
{
    if (!s_eventLoopRunning)
        return;
    s_eventLoopRunning = false;
    if (IqConsole *console = getIqConsole())
        TerminationWatcher::recoverDrawings(console, true);
    if (s_runOnlyHome)
        s_runOnlyHome->remove();
    std::fflush(nullptr);
    std::_Exit(1);
}

// Settles the places the user's files go before Qt reads them from the
// environment: XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR that are not absolute
// paths are invalid and dropped, so that ~/.config, ~/.local/share and /tmp
// apply; the home folder is HOME's or the password database's (odSettleHomeFolder:
// a HOME that is relative, "/" or missing counts as none). False when no home
// folder is known.
bool settleUserFolders()
{
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"}) {
        const char *value = std::getenv(name);
        if (value && value[0] != '/')
            ::unsetenv(name);
    }
    return odSettleHomeFolder();
}

// Without a home folder the settings of the run are kept in a private folder
// that goes when the program ends, however it ends but by a kill (HOME names it
// while the program runs), never under "/". kRunOnlyHomeVariable names it too,
// so that programs this one starts, which may outlive it, are not given it.
// Null when no such folder could be made.
OdRunOnlyHome *homeOfThisRunOnly()
{
    auto home = std::make_unique<OdRunOnlyHome>(QStringLiteral("quadrel-home"));
    if (!home->isValid())
        return nullptr;
    ::setenv(kRunOnlyHomeVariable, QFile::encodeName(home->path()).constData(), 1);
    return home.release();
}

void onBrokenPipe(int)
{
}

// A reader of standard output or error that goes away (`quadrel ... | head`)
// does not end the program: each write there fails quietly instead (EPIPE),
// and the run goes on to its recovery copies, close sequence and exit code.
// A handler that does nothing rather than SIG_IGN, so that the programs the
// application starts (the help viewer, a browser) begin with the default
// action, as they expect. SIGQUIT keeps the system's default.
void keepRunningWithoutReaders()
{
    struct sigaction action = {};
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

// A standard input, output or error that was closed when the program started
// (`quadrel ... >&- 2>&-`) is opened on /dev/null. Left closed, its number
// would go to the first descriptor the program opens (the event loop's wake-up,
// the signal socket, a file), and the command line's lines and warnings would
// be written into that instead of being lost: a warning on the signal socket
// ends the run as a signal would, and lines that fill it stop the program for
// good.
void keepStandardDescriptorsOpen()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void queueCommand(IqConsole *console, const QString &command)
{
    console->postCommand(command, true, nullptr, 100);
}

// Loads one module the way start-up loads all of its modules: on success the
// main window unloads it at close; a failure is reported and start-up goes on.
void loadStartupModule(veskLangEngineMan *loader, OdqMainWindow *window, const OdString &name)
{
    if (loader->LoadModule(name, "TX", 3)) {
        window->addModuleToUnload(name.c_str());
        return;
    }
    vesk_qt_ui_core::QVeskMessageBox::warning(
        nullptr, QObject::tr("Error loading %1 library.").arg(QString::fromStdWString(name.str())), 1024);
}

} // namespace

QD_EXPORT int main(int argc, char *argv[])
{
    keepStandardDescriptorsOpen();
    keepRunningWithoutReaders();
    PlatformAppGuard platformAppGuard;
    PrintHookGuard printHookGuard;

    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "");
    std::setlocale(LC_CTYPE, "");

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    // Names of files are carried as the bytes the system gave, also those that are not UTF-8.
    installFileNameCodec();
    const bool homeKnown = settleUserFolders();
    const bool dataFolderKnown = homeKnown || std::getenv("XDG_DATA_HOME");
    // A run-only home named by whoever started this program is not this program's.
    ::unsetenv(kRunOnlyHomeVariable);
    QScopedPointer<OdRunOnlyHome> runHome(homeKnown ? nullptr : homeOfThisRunOnly());
    s_runOnlyHome = runHome.data();
    if (!homeKnown)
        std::fprintf(stderr, "%s%s\n",
                     QObject::tr("No home folder is known: HOME does not name an existing folder other than "
                                 "\"/\" by an absolute path, and the password database names none for this user. "
                                 "The settings of this run are kept for this run only.")
                         .toLocal8Bit()
                         .constData(),
                     dataFolderKnown
                         ? ""
                         : QObject::tr(" Recovery copies go to the temporary folder.").toLocal8Bit().constData());

    // Declared in this order so that every way out destroys the main window,
    // then the splash screen, then the application object.
    QScopedPointer<OdqApplication> app(new OdqApplication(argc, argv));

    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    QStringList rejected;
    QStringList unknownOptions;
    const QStringList commands = queuedCommands(args, &rejected, &unknownOptions);
    // An option the command line does not know is refused before anything
    // starts, rather than opened as a drawing.
    if (!unknownOptions.isEmpty()) {
        for (const QString &option : unknownOptions)
            std::fprintf(stderr, "%s\n",
                         QObject::tr("Unknown option \"%1\": Quadrel takes drawings to open, /b scripts to run, "
                                     "/v a view to restore and /s support folders; nothing was started.")
                             .arg(option)
                             .toLocal8Bit()
                             .constData());
        return kExitRunStopped;
    }

    QScopedPointer<QSplashScreen> splash(new QSplashScreen(QPixmap(QStringLiteral(":/main_resource_prefix/res/splash.png"))));
    QScopedPointer<OdqMainWindow> window;
    splash->show();
    QCoreApplication::processEvents();

    initApplication(app.data());
    TerminationWatcher::keepRecoveryFolder(dataFolderKnown);

    try {
        new_IApp(1);
    } catch (...) {
        return 0;
    }
    try {
        veskSetOperationFlags(1);
    } catch (...) {
    }
    static_cast<OdqServices *>(app->appServices())->loadRegSysVars();

    window.reset(new OdqMainWindow);
    if (!window->isInitialized())
        return 0;

    if (QObject *object = app->singleObject(QStringLiteral(IqAppProps_iid)))
        if (auto *props = qobject_cast<OdqAppProps *>(object))
            props->load(QStringLiteral("qrc:/odq_props.xml"));

    IqConsole *console = getIqConsole();
    if (!console)
        return 0;

    if (IqAppProps *props = getIqAppProps()) {
        if (props->toBool(OdString(L"Vars/persistentundo"), false))
            odrxDynamicLinker()->loadApp(OdString(L"TD_UndoHistory"), true);
        OdSmartPtr<OdDbHostAppServices> host(
            static_cast<OdDbHostAppServices *>(app->appServices()->queryX(OdDbHostAppServices::desc())), kOdRxObjAttach);
        if (!host.isNull()) {
            const OdInt16 osmode = OdInt16(props->toInt(OdString(L"Vars/osmode"), 4133) & 0xFFFF);
            if (host->getOSMODE() != osmode)
                host->setOSMODE(osmode);
        }
    }

    veskLangEngineMan *loader = get_veskLangEngineMan();
    int moduleCount = 0;
    const OdChar *const *modules = startupModules(&moduleCount);
    for (int i = 0; i < moduleCount; ++i)
        loadStartupModule(loader, window.data(), OdString(modules[i]));

    QStringList ignored;
    for (const QString &argument : rejected) {
        ignored << QObject::tr("Ignored the argument \"%1\": it contains a double quote or a line break.")
                       .arg(QString(argument).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        console->printMessage(ignored.last());
    }
    for (const QString &command : commands)
        queueCommand(console, command);

    IniFile::Entries loadModules;
    if (startupIni().section(L"LoadModules", loadModules))
        for (const IniFile::Entry &entry : loadModules)
            loadStartupModule(loader, window.data(), OdString(entry.first));

    TerminationWatcher terminationWatcher;
    // An argument that was dropped is a failure of the run: the job it named was
    // not done. The command line's commands run as one script, and the console
    // runs none of them after it.
    for (const QString &argument : ignored)
        reportRunFailure(argument);
    app->showStatusMessage(QObject::tr("Please wait..."), 200);
    // The window is shown before the splash screen is finished on it:
    // finishing waits (up to a second) for the window to be exposed, and a
    // window not yet shown never is.
    window->show();
    splash->finish(window.data());
    if (TerminationWatcher::endedBeforeEventLoop())
        return endOfRun(TerminationWatcher::exitCode(), terminationWatcher.failures());
    if (commands.isEmpty())
        queueCommand(console, QStringLiteral("open"));

    // Registered last, so it runs before the static objects made before it go.
    std::atexit(exitInsideEventLoop);
    s_eventLoopRunning = true;
    const int result = QApplication::exec();
    s_eventLoopRunning = false;
    return endOfRun(TerminationWatcher::exitCode() ? TerminationWatcher::exitCode() : result,
                    terminationWatcher.failures());
}

#include "main.moc"
