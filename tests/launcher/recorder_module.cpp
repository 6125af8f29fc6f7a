// A start-up module for the launcher tests. Once the event loop runs it waits
// until the console history shows the text of QD_RECORD_WAIT_FOR, then writes
// what start-up left behind into the file QD_RECORD_FILE: the numeric locale,
// OSMODE, the application journal, the console history, whether the undo
// module was loaded, and last "ready". A copy of this file loaded as the undo
// module "TD_UndoHistory" only marks itself in the system registry.
#include "IqAppProps.h"
#include "IqApplication.h"
#include "PollingModule.h"

#include <DbHostAppServices.h>
#include <IApp.h>
#include <IRegisterIface.h>
#include <IVeskJournal.h>

#include <QApplication>
#include <QFile>

#include <clocale>
#include <cstdio>

namespace {

QString journalText()
{
    KVPtr<IRegisterIface> registry = theOnlyIApp.query<IRegisterIface>();
    void *found = nullptr;
    if (!registry || !registry->getIface(KV_TYPEOF(IVeskApJournal), &found) || !found)
        return QString();
    KVPtr<IVeskApJournal> journal(static_cast<IVeskApJournal *>(found));
    QStringList lines;
    for (const CXStringW &message : journal->lastMessages(-1))
        lines << QString::fromWCharArray(message.c_str());
    return lines.join(QLatin1Char('|'));
}

int currentOsmode()
{
    IqApplication *app = getIqApplication();
    if (!app || !app->appServices())
        return -1;
    OdSmartPtr<OdDbHostAppServices> host(
        static_cast<OdDbHostAppServices *>(app->appServices()->queryX(OdDbHostAppServices::desc())), kOdRxObjAttach);
    return host.isNull() ? -1 : host->getOSMODE();
}

class RecorderModule : public PollingModule
{
public:
    void initApp() override
    {
        if (QString::fromWCharArray(moduleName().c_str()).contains(QLatin1String("TD_UndoHistory"))) {
            odrxSysRegistry()->putAt(OdString(L"recorder.undo"), OdRxDictionary::createObject().get());
            return;
        }
        startPolling();
    }

private:
    void poll() override
    {
        const QString history = consoleHistoryText();
        const QString waitFor = qEnvironmentVariable("QD_RECORD_WAIT_FOR");
        if (!history.contains(waitFor) && ++m_polls < 200)
            return;
        m_timer->stop();
        char number[32];
        std::snprintf(number, sizeof number, "%.2f", 12.345);
        QFile file(qEnvironmentVariable("QD_RECORD_FILE"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            return;
        file.write("number=" + QByteArray(number) + "\n");
        file.write("osmode=" + QByteArray::number(currentOsmode()) + "\n");
        file.write("journal=" + journalText().toUtf8() + "\n");
        file.write("history=" + history.toUtf8().replace('\n', '|') + "\n");
        const bool undo = odrxSysRegistry()->getAt(OdString(L"recorder.undo")).get() != nullptr;
        file.write("undo=" + QByteArray(undo ? "1" : "0") + "\n");
        IqAppProps *props = getIqAppProps();
        const bool asked = props && props->toBool(OdString(L"Vars/persistentundo"), false);
        file.write("persistentundo=" + QByteArray(asked ? "1" : "0") + "\n");
        file.write("ready\n");
    }

    int m_polls = 0;
};

} // namespace

OD_IMPLEMENT_MODULE(RecorderModule)
