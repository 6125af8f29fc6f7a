// Plot style tables: where the plotting library looks for them and the
// dialog that lists them.
#pragma once

#include "QVeskPlotDialog.h"

#include <QStringList>

class OdDbDatabase;
class QListWidget;

namespace vesk_plot {
// The folders of plot style tables: those of the environment variable
// DDPLOTSTYLEPATHS (separated by ';' or the system's list separator), then
// "PlotStyles" beside the drawing when it has a file. Only existing folders.
VESKPLOT_EXPORT QStringList plotStyleFolders(OdDbDatabase *db);
// The file names of the colour (".ctb") and named (".stb") tables in those
// folders, each name once, sorted without case.
VESKPLOT_EXPORT QStringList plotStyleTables(OdDbDatabase *db);
} // namespace vesk_plot

// Lists the plot style tables and the folders they come from; the active
// layout's table is marked as in use.
class VESKPLOT_EXPORT QPlotStyleManagerDlg : public QVeskPlotDialog
{
    Q_OBJECT
public:
    explicit QPlotStyleManagerDlg(OdDbDatabase *db, QWidget *parent = nullptr);
    QListWidget *tableList() const { return m_tables; }

private:
    QListWidget *m_tables;
};

// Runs the plot style manager over the drawing (which may be null) modally.
VESKPLOT_EXPORT void plotStyleManagerCmd(OdDbDatabase *db, QWidget *parent);
