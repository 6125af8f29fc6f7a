// Entry of the help viewer: the first start of a user shows the manual, a later
// start hands its bookmark (or a plain "show") over to the running viewer and ends.

#include "helphome.h"
#include "helpinstanceguard.h"
#include "helplog.h"
#include "helpoptions.h"
#include "helpsession.h"
#include "qveskhelpwidget.h"

#include <FileNameBytes.h>
#include <veskQtResources.h>

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QtGlobal>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>

namespace {

// A viewer asked to end by the system (log-out, kill) closes as if its window were
// closed, so that its placement is saved and its segment released.
volatile std::sig_atomic_t endRequested = 0;

extern "C" void requestEnd(int)
{
    endRequested = 1;
}

void endOnTerminationSignals()
{
    std::signal(SIGTERM, requestEnd);
    std::signal(SIGINT, requestEnd);
    std::signal(SIGHUP, requestEnd);
}

} // namespace
#endif

static int runViewer(const HelpOptions &options)
{
    if (qEnvironmentVariableIsSet("STYLESHEET"))
        qApp->setStyleSheet(qEnvironmentVariable("STYLESHEET"));

    // The catalogue holds Russian texts only: everyone else sees the source texts.
    QTranslator translator;
    installHelpCatalogue(&translator, QLocale());

    vesk_qt_resources::init();

    QVeskHelpWidget window;
    window.setWindowIcon(QIcon(QStringLiteral(":/qd_help_res/plexaProject.ico")));
    window.setWindowTitle(QCoreApplication::translate("QdHelp", "Quadrel help"));
    restoreWindowPlacement(&window);
    window.show();
    window.openDocument(options.filename, options.bookmark);

    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &window, [&window] {
#ifdef Q_OS_UNIX
        if (endRequested) {
            QCoreApplication::quit();
            return;
        }
#endif
        pollInstanceRequests(&window);
    });
    poll.start();

    const int result = QApplication::exec();
    saveWindowPlacement(&window);
    return result;
}

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Mereton"));
    QCoreApplication::setApplicationName(QStringLiteral("Quadrel Help"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.7182.4217"));

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // The manual is read by the bytes of its name, also those that are not UTF-8.
    installFileNameCodec();
    const std::unique_ptr<OdRunOnlyHome> privateHome = settleHelpHome();
    QApplication app(argc, argv);
    setAsideUnusableSettings();

    HelpInstanceGuard guard(instanceBaseName());
    const HelpOptions options = parseHelpOptions(argc, argv);

    switch (guard.claim()) {
    case HelpInstanceGuard::Role::Second:
        // A home of this run only is no place the running viewer reads.
        if (privateHome) {
            std::fprintf(stderr, "The help viewer runs already; without a home folder this start cannot hand its "
                                 "request over to it.\n");
            return 0;
        }
        // The file named to this start is not passed on: the running viewer keeps its manual.
        postInstanceRequest(options);
        return 0;
    case HelpInstanceGuard::Role::Unguarded:
        qCWarning(lcHelpViewer, "cannot set up the single-instance guard (%s); starting without it",
                  qUtf8Printable(guard.errorString()));
        break;
    case HelpInstanceGuard::Role::First:
        break;
    }

#ifdef Q_OS_UNIX
    endOnTerminationSignals();
#endif
    return runViewer(options);
}
