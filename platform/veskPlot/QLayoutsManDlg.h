// Layouts manager: the drawing's layouts in a list whose paper layouts are
// renamed in place; the model layout keeps its name.
#pragma once

#include "QVeskPlotDialog.h"

class PaperLayoutLogic;
class QLabel;
class QListWidget;
class QListWidgetItem;

class VESKPLOT_EXPORT QLayoutsManDlg : public QVeskPlotDialog
{
    Q_OBJECT
public:
    // Works through `logic`, which outlives the dialog. The caller undoes the
    // renames (PaperLayoutLogic::RestoreChanges) when the dialog is cancelled.
    QLayoutsManDlg(PaperLayoutLogic *logic, QWidget *parent = nullptr);

    QListWidget *layoutList() const { return m_list; }
    // The reason the last rename was refused; empty after a rename that worked.
    QString lastError() const;

private:
    void fill();
    void itemRenamed(QListWidgetItem *item);

    PaperLayoutLogic *m_logic;
    QListWidget *m_list;
    QLabel *m_error;
    bool m_filling = false;
};
