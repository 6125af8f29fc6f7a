// The audit report of the application services: each message of an audit
// becomes one console line, headed by a column line before the first error.
#include "OdqServices.h"

#include "IqConsole.h"

#include <DbAuditInfo.h>

// The passed line and destination are not used: the line is built from the
// audit's last message and goes where the audit information says.
void OdqServices::auditPrintReport(OdAuditInfo *info, const OdString &line, int printDest)
{
    Q_UNUSED(line)
    Q_UNUSED(printDest)
    if (!info)
        return;
    IqConsole *console = getIqApplication() ? getIqConsole() : nullptr;
    if (!console)
        return;
    const OdAuditInfo::MsgInfo &message = info->getLastInfo();
    const int flags = int(info->printDest());
    OdString text = OdString(L"  ") + message.strName;
    if (message.bIsError) {
        if (info->numErrors() == 0)
            console->printText(OdString(L"  Name\t\t\tValue\t\tValidation\tDefault value"), flags);
        text = text + OdString(L"\t") + message.strValue + OdString(L"\t") + message.strValidation
               + OdString(L"\t") + message.strDefaultValue;
    }
    console->printText(text, flags);
}
