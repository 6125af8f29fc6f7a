// Publish: the layouts of the drawing the user works in, the chosen ones
// written as the pages of one PDF file.
#pragma once

#include "QVeskPlotDialog.h"

class OdDbDatabase;
class OdEdUserIO;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class VESKPLOT_EXPORT QPublishDlg : public QVeskPlotDialog
{
    Q_OBJECT
public:
    // Shows the drawing of vesk_plot::currentDrawing(); `io` hears what was
    // published and may be null.
    QPublishDlg(OdEdUserIO *io, QWidget *parent = nullptr);

    // Shows the layouts of `db` instead (null: no drawing).
    void setDrawing(OdDbDatabase *db);
    OdDbDatabase *drawing() const { return m_db; }
    QListWidget *sheetList() const { return m_sheets; }
    QLineEdit *fileEdit() const { return m_file; }

    // Writes the checked layouts into the file of the file field and accepts;
    // on failure the dialog stays open and shows why.
    void publish();

private:
    OdDbDatabase *m_db = nullptr;
    OdEdUserIO *m_io;
    QListWidget *m_sheets;
    QLineEdit *m_file;
    QLabel *m_status;
    QPushButton *m_publish;
};
