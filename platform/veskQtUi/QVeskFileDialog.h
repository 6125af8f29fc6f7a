// The file dialog of the maker's user interface: Qt's widget-based dialog set
// up in one call from its initial data, run through the modal seam.
#pragma once

#include <QFileDialog>
#include <QStringList>

#define VESKQTUI_EXPORT __attribute__((visibility("default")))

namespace vesk_qt_ui {

class VESKQTUI_EXPORT QVeskFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    enum Mode { Open = 0, Save = 1 };

    // What the dialog shows when it opens.
    struct InitialData
    {
        QString folder;          // the folder shown first; empty: the dialog's own
        QString fileName;        // the file preselected, a name or a path
        QStringList filters;     // name filters, descriptions such as "Drawing (*.dwg)"
        QString selectedFilter;  // the filter in force at the start
        QString recentFilesKey;  // the maker's recent-files list; kept, not used here
        int mode = Open;         // Open: an existing file; Save: any file
    };

    explicit QVeskFileDialog(QWidget *parent = nullptr, const QString &caption = QString());

    // Sets folder, filters, selected filter, preselected file and the accept
    // mode from `data`, replacing what an earlier call set.
    void replaceAndInit(const InitialData &data);
    const InitialData &initialData() const { return m_data; }

    // Runs the dialog through the modal seam (vesk_qt_ui_core::execDialog).
    int exec() override;

public slots:
    // An open dialog refuses a file that does not exist; a save dialog asks
    // before it replaces an existing file. Both ask through the modal seam.
    void accept() override;

private:
    InitialData m_data;
    bool m_running = false;
};

} // namespace vesk_qt_ui
