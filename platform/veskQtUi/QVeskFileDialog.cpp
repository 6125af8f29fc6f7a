#include "QVeskFileDialog.h"

#include <QVeskMessageBox.h>
#include <QVeskModal.h>

#include <QFileInfo>

namespace vesk_qt_ui {

QVeskFileDialog::QVeskFileDialog(QWidget *parent, const QString &caption)
    : QFileDialog(parent, caption)
{
    // The same widget dialog on every desktop; the overwrite question is our
    // own (accept), so that it passes through the modal seam too.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
}

void QVeskFileDialog::replaceAndInit(const InitialData &data)
{
    m_data = data;
    const bool save = data.mode == Save;
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!data.filters.isEmpty())
        setNameFilters(data.filters);
    // The filter first: choosing it in a save dialog changes the suffix of the
    // name already typed, which must not touch the preselected file.
    if (!data.selectedFilter.isEmpty())
        selectNameFilter(data.selectedFilter);
    if (!data.folder.isEmpty())
        setDirectory(data.folder);
    if (!data.fileName.isEmpty())
        selectFile(data.fileName);
}

int QVeskFileDialog::exec()
{
    // The seam's own run of the real dialog calls exec again: that call is
    // the modal loop itself.
    if (m_running)
        return QFileDialog::exec();
    struct Running
    {
        bool &flag;
        explicit Running(bool &f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(m_running);
    return vesk_qt_ui_core::execDialog(this);
}

void QVeskFileDialog::accept()
{
    const QStringList files = selectedFiles();
    if (files.size() == 1) {
        const QFileInfo info(files.first());
        vesk_qt_ui_core::MessageBoxRequest request;
        request.icon = QMessageBox::Warning;
        request.parent = this;
        request.title = windowTitle();
        if (acceptMode() == QFileDialog::AcceptOpen && fileMode() == QFileDialog::ExistingFile && !info.exists()) {
            request.text = tr("%1\nFile not found.\nPlease verify the correct file name was given.")
                               .arg(info.fileName());
            vesk_qt_ui_core::showMessageBox(request);
            return;
        }
        if (acceptMode() == QFileDialog::AcceptSave && info.exists() && !info.isDir()) {
            request.text = tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName());
            request.buttons = QMessageBox::Yes | QMessageBox::No;
            request.defaultButton = QMessageBox::No;
            if (vesk_qt_ui_core::showMessageBox(request) != QMessageBox::Yes)
                return;
        }
    }
    QFileDialog::accept();
}

} // namespace vesk_qt_ui
