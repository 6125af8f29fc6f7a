// Page setup manager: the current layout's page setup and the drawing's named
// page setups, each opened for change in the page setup dialog.
#pragma once

#include "QVeskPlotDialog.h"

#include <DbObjectId.h>

class OdEdCommandContext;
class QListWidget;
class QPushButton;

class VESKPLOT_EXPORT QPlotSetManagerDlg : public QVeskPlotDialog
{
    Q_OBJECT
public:
    // Raises OdError eNoDatabase when the context has no drawing database.
    QPlotSetManagerDlg(OdEdCommandContext *context, QWidget *parent = nullptr);

    QListWidget *setupList() const { return m_list; }
    // The record of the entry at `row`: first the active layout, then the named page setups.
    OdDbObjectId setupAt(int row) const;

    // Opens the page setup dialog for the selected entry.
    void modifySelected();

private:
    void fill();
    void fitListToEntries();

    OdEdCommandContext *m_context;
    QListWidget *m_list;
    QPushButton *m_modify;
    QVector<OdDbObjectId> m_ids;
};
