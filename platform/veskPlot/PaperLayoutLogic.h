// The layouts manager's work on a drawing: its layouts, renaming the paper
// layouts, undoing every rename of the session and refreshing the views.
#pragma once

#include "QVeskPlotDialog.h"

#include <DbLayout.h>

#include <QString>
#include <QVector>

class OdDbDatabase;
class OdEdCommandContext;

class VESKPLOT_EXPORT PaperLayoutLogic
{
public:
    // Remembers the names the layouts have now; RestoreChanges returns to them.
    PaperLayoutLogic(OdDbDatabase *db, OdEdCommandContext *context);

    OdDbDatabase *database() const { return m_db; }
    OdEdCommandContext *context() const { return m_context; }

    // The layouts, the model layout first (OdDbDatabase::layoutIds).
    int layoutCount() const;
    OdDbObjectId layoutAt(int index) const;
    QString layoutName(int index) const;
    bool isModelLayout(int index) const;

    // Renames the layout at `index`. False, with the reason in `error` and
    // nothing changed, for the model layout and for names a layout cannot take.
    bool renameLayout(int index, const QString &newName, QString *error = nullptr);
    // True when a layout's name differs from the one it had at the start.
    bool hasChanges() const;
    // Gives every layout back the name it had at the start.
    void RestoreChanges();
    // Asks the application to refresh the drawing's views (vesk_plot::setViewUpdateHandler).
    void UpdateView();

private:
    struct Entry
    {
        OdDbObjectId id;
        QString originalName;
    };
    OdDbLayoutPtr layout(int index) const;

    OdDbDatabase *m_db;
    OdEdCommandContext *m_context;
    QVector<Entry> m_entries;
};
