/*
 * Routes exec through the modal seam; m_inSeam makes the seam's real run fall back to QDialog's
 * loop.
 */
#include "QVeskPlotDialog.h"

#include <QVeskModal.h>

QVeskPlotDialog::QVeskPlotDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

int QVeskPlotDialog::exec()
{
    if (m_inSeam)
        return QDialog::exec();
    m_inSeam = true;
    int result = QDialog::Rejected;
    try {
        result = vesk_qt_ui_core::execDialog(this);
    } catch (...) {
        m_inSeam = false;
        throw;
    }
    m_inSeam = false;
    return result;
}
