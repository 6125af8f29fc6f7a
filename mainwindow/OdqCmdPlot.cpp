// The plotting commands: each checks that the command works on a drawing
// database and opens the plotting library's dialog for it over the main window.
#include "OdqCommands.h"
#include "OdqMainWindow.h"

#include "IqViewSystem.h"

#include <DbDatabase.h>

#include <QCoreApplication>

namespace {

// The command is refused with this code when no view system is loaded.
const OdResult kNoViewSystem = OdResult(4);

// The context's database as a drawing database: 122 without a database, 3 when it is of another kind.
OdDbDatabasePtr drawingDatabase(OdEdCommandContext *context)
{
    OdRxObject *database = context ? context->baseDatabase() : nullptr;
    if (!database)
        throw OdError(eNoDatabase);
    OdDbDatabasePtr drawing = OdDbDatabase::cast(database);
    if (drawing.isNull())
        throw OdError(eInvalidInput);
    return drawing;
}

} // namespace

// The plotting library's dialogs are not available yet: the commands check their drawing only.
void OdqCmd_Plot::execute(OdEdCommandContext *context)
{
    OdDbDatabasePtr database = drawingDatabase(context);
    if (!getIqViewSystem())
        throw OdError(kNoViewSystem);
    QCoreApplication::processEvents();
}

void OdqCmd_PageSetup::execute(OdEdCommandContext *context) { drawingDatabase(context); }
void OdqCmd_PlotPreview::execute(OdEdCommandContext *context) { drawingDatabase(context); }
void OdqCmd_PlotStyleManager::execute(OdEdCommandContext *context) { drawingDatabase(context); }
void OdqCmd_LayoutsManager::execute(OdEdCommandContext *context) { drawingDatabase(context); }
void OdqCmd_Publish::execute(OdEdCommandContext *context) { drawingDatabase(context); }
