// The plotting commands: each checks that the command works on a drawing
// database and opens the plotting library's dialog for it over the main window.
// A plot dialog left without OK cancels the plot command.
#include "OdqCommands.h"
#include "OdqMainWindow.h"

#include "IqRunEvents.h"
#include "IqViewSystem.h"

#include <DbDatabase.h>
#include <DbLayout.h>
#include <OdCancelRequest.h>
#include <veskPlot.h>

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

// The record of `id` as a T; OdError_NotThatKindOfClass when it is missing or of another class.
template <class T>
OdSmartPtr<T> openAs(const OdDbObjectId &id)
{
    OdDbObjectPtr object = id.openObject(OdDb::kForRead);
    if (object.isNull())
        throw OdError_NotThatKindOfClass();
    OdSmartPtr<T> typed = T::cast(object);
    if (typed.isNull())
        throw OdError_NotThatKindOfClass(object->isA(), T::desc());
    return typed;
}

// The layout record of the database's active layout.
OdDbObjectId activeLayoutId(OdDbDatabase *database)
{
    return openAs<OdDbBlockTableRecord>(database->getActiveLayoutBTRId())->getLayoutId();
}

} // namespace

void OdqCmd_Plot::execute(OdEdCommandContext *context)
{
    OdDbDatabasePtr database = drawingDatabase(context);
    if (!getIqViewSystem())
        throw OdError(kNoViewSystem);
    const OdDbObjectId layoutId = activeLayoutId(database);
    bool accepted = false;
    QString plotted;
    QString error;
    {
        QPageSetupDlg dialog(layoutId, context->userIO(), QPageSetupDlg::kFromPlot, commandParentWindow());
        accepted = dialog.exec() == QDialog::Accepted;
        plotted = dialog.plottedFile();
        error = dialog.plotError();
    }
    // The view system is asked again: the dialog may have run long enough for it to go.
    // A cancel request (the program ending on a signal) stopped the plot: the
    // views are not drawn again on the way out.
    if (!odCancelRequested()) {
        if (IqViewSystem *viewSystem = getIqViewSystem())
            if (IqView *view = viewSystem->viewOfDatabase(context->baseDatabase(), QString(), 0))
                view->refresh(0);
        // Paints the view only: a key or click taken here would run its
        // command in the middle of this one, between a script's lines.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // A dialog nobody answered (in a run without a person) or closed without
    // OK: the command is cancelled, and a script stops there. A plot that
    // wrote nothing for a reason is a failure of the run.
    if (!accepted)
        throw OdEdCancel();
    if (plotted.isEmpty() && !error.isEmpty())
        reportRunFailure(error);
}

void OdqCmd_PageSetup::execute(OdEdCommandContext *context)
{
    OdDbDatabasePtr database = drawingDatabase(context);
    QPlotSetManagerDlg dialog(context, commandParentWindow());
    dialog.exec();
}

void OdqCmd_PlotPreview::execute(OdEdCommandContext *context)
{
    OdDbDatabasePtr database = drawingDatabase(context);
    const OdDbPlotSettingsPtr settings = openAs<OdDbLayout>(activeLayoutId(database));
    ShowPreviewModal(settings, 1, commandParentWindow());
}

void OdqCmd_PlotStyleManager::execute(OdEdCommandContext *context)
{
    OdDbDatabasePtr database = drawingDatabase(context);
    plotStyleManagerCmd(database, commandParentWindow());
}

void OdqCmd_LayoutsManager::execute(OdEdCommandContext *context)
{
    OdDbDatabasePtr database = drawingDatabase(context);
    PaperLayoutLogic logic(database, context);
    QLayoutsManDlg dialog(&logic, commandParentWindow());
    if (dialog.exec() != QDialog::Accepted) {
        logic.RestoreChanges();
        logic.UpdateView();
    }
}

void OdqCmd_Publish::execute(OdEdCommandContext *context)
{
    OdDbDatabasePtr database = drawingDatabase(context);
    QPublishDlg dialog(context->userIO(), commandParentWindow());
    dialog.exec();
}
