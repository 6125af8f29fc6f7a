/*
 * Stacks an empty content widget above a button box in one vertical layout and adds Ok and Cancel
 * according to the button flags. The constructor leaves the buttons unwired, so a derived dialog
 * fills contentWidget and then calls makeConnectButtonBox. exec goes through execDialog, which
 * lets the modal seam decide whether the dialog really runs.
 */
#include "QVeskDialog.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace vesk_qt_ui_core {

const Qt::WindowFlags QVeskDialog::kDefWindowsFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

QVeskDialog::QVeskDialog(QWidget *parent, unsigned buttons, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_content(new QWidget(this)), m_buttonBox(new QDialogButtonBox(this))
{
    // Each flag is tested on its own: a mask with both bits gives Ok then Cancel, and zero gives
    // an empty box.
    if (buttons & EV_MB_RET)
        m_buttonBox->addButton(QDialogButtonBox::Ok);
    if (buttons & EV_MB_CANCEL)
        m_buttonBox->addButton(QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_content);
    layout->addWidget(m_buttonBox);
}

QPushButton *QVeskDialog::button(unsigned button) const
{
    if (button == EV_MB_RET)
        return m_buttonBox->button(QDialogButtonBox::Ok);
    if (button == EV_MB_CANCEL)
        return m_buttonBox->button(QDialogButtonBox::Cancel);
    return nullptr;
}

void QVeskDialog::makeConnectButtonBox()
{
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void QVeskDialog::setFixedSizeFlags()
{
    setFixedSize(size());
}

int QVeskDialog::exec()
{
    return execDialog(this);
}

} // namespace vesk_qt_ui_core
