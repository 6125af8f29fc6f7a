// The platform hooks the services install at start-up (assertions, traces,
// geometry errors) and the warnings the platform reports through them.
#include "OdqServices.h"

#include "IqConsole.h"

#include <DbDatabase.h>
#include <OdError.h>
#include <OdHooks.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>

namespace {

// Console and status output of the hooks. The platform may call them from
// worker threads: the text is then handed to the application's thread, which
// looks the console up again when it prints.
void reportToConsole(const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    auto report = [text] {
        IqApplication *iqApp = getIqApplication();
        if (!iqApp)
            return;
        if (IqConsole *console = getIqConsole())
            console->printMessage(text, nullptr);
        iqApp->showStatusMessage(text, 400);
    };
    if (QThread::currentThread() == app->thread())
        report();
    else
        QMetaObject::invokeMethod(app, report, Qt::QueuedConnection);
}

void silentAssert(const char *, const char *, int)
{
}

bool assertGroupFilter(const char *group)
{
    return !group || !*group;
}

void geometryErrorHandler(OdResult code)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        // The current drawing is asked on the application's thread.
        if (app)
            QMetaObject::invokeMethod(app, [code] { geometryErrorHandler(code); }, Qt::QueuedConnection);
        return;
    }
    // Reported only while a drawing database is current; other kinds of
    // database, and no database at all, stay silent.
    IqConsole *console = getIqApplication() ? getIqConsole() : nullptr;
    if (!console || OdDbDatabase::cast(console->currentDatabase()).isNull())
        return;
    const QString text = QObject::tr("Platform Ge error: %1\n")
                             .arg(QString::fromStdWString(OdError(code).description().str()));
    reportToConsole(text);
}

// The trace file "trace.txt" in ~/Odq/trace, opened on the first trace of a
// run when that folder exists; written under a lock, since traces may come
// from any thread.
void traceHandler(const OdChar *text)
{
    static QMutex mutex;
    static bool decided = false;
    static QFile file;
    QMutexLocker lock(&mutex);
    if (!decided) {
        decided = true;
        const QString folder = QDir::homePath() + QStringLiteral("/Odq/trace");
        if (QFileInfo(folder).isDir()) {
            file.setFileName(folder + QStringLiteral("/trace.txt"));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
                file.setFileName(QString());
        }
    }
    if (!file.isOpen())
        return;
    file.write(QString::fromWCharArray(text ? text : L"").toUtf8());
    file.write("\n");
    file.flush();
}

} // namespace

void OdqServices::installPlatformHooks()
{
    odSetAssertFunc(silentAssert);
    odSetCheckAssertGroupFunc(assertGroupFilter);
    OdGeContext::gErrorFunc = geometryErrorHandler;
    odSetTraceFunc(traceHandler);
}

void OdqServices::warning(const char *group, const OdString &text)
{
    if (group && *group)
        return;
    reportToConsole(QObject::tr("Platform Warning: %1\n").arg(QString::fromStdWString(text.str())));
}
