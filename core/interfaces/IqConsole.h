// Interface of the outside console module: runs and queues commands, prints
// output and knows the open drawing databases. Registered under "odq.IqConsole".
#pragma once

#include "IqApplication.h"

#include <OdVariant.h>

#include <QVariant>

class OdEdCommandContext;

class IqConsole
{
public:
    virtual ~IqConsole() = default;

    // Runs the command text now and answers its result.
    virtual OdVariant executeCommand(const QString &command, bool echo = true, OdRxObject *database = nullptr) = 0;
    // Queues the command text; queued commands run later, in order.
    virtual void postCommand(const QString &command, bool echo = true, OdRxObject *database = nullptr,
                             int delay = 0) = 0;
    virtual QString expandMacro(const QString &text, OdRxObject *database = nullptr) = 0;
    virtual void activateDatabase(OdRxObject *database) = 0;
    virtual void printText(const OdString &text, int flags = 0) = 0;
    virtual void printMessage(const QString &text, OdRxObject *database = nullptr) = 0;
    virtual void printEcho(const OdString &text, OdRxObject *database = nullptr) = 0;
    virtual QVariant propServicesRequest(const QVariant &request) = 0;
    // The current drawing's database or null; no reference is added.
    virtual OdRxObject *currentDatabase() = 0;
    virtual QList<OdRxObject *> openDatabases() = 0;
    virtual OdEdCommandContext *commandContext() = 0;
    virtual OdRxObject *activeDatabase() = 0;
    virtual QVariant servicesRequest(const QVariant &request) = 0;
    // False when the main window may post its quit command for the drawing
    // (the console's quit asks about unsaved changes itself); true while that
    // quit's own question is waiting, so that nothing cancels it.
    virtual bool queryDatabaseState(OdRxObject *database) = 0;
    virtual OdString databaseFileName(OdRxObject *database) = 0;
    virtual bool isCommandLineVisible() = 0;
};

#define IqConsole_iid "odq.IqConsole"
Q_DECLARE_INTERFACE(IqConsole, IqConsole_iid)

// The registered console; null while the console module is not loaded.
inline IqConsole *getIqConsole()
{
    return getIqService<IqConsole>(IqConsole_iid);
}
