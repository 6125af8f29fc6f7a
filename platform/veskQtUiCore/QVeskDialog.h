// A dialog with a content area above a button box whose buttons are chosen by
// the maker's button flags; it runs through the modal seam.
#pragma once

#include "QVeskModal.h"

#include <QDialog>
#include <QDialogButtonBox>

class QPushButton;

namespace vesk_qt_ui_core {

// Button flags of the maker's dialogs.
enum : unsigned {
    EV_MB_RET = 0x400,       // Ok
    EV_MB_CANCEL = 0x400000  // Cancel
};

class VESKQTUICORE_EXPORT QVeskDialog : public QDialog
{
public:
    static const Qt::WindowFlags kDefWindowsFlags;

    QVeskDialog(QWidget *parent, unsigned buttons, Qt::WindowFlags flags = kDefWindowsFlags);

    // The area the derived dialog lays its widgets out in.
    QWidget *contentWidget() const { return m_content; }
    QDialogButtonBox *buttonBox() const { return m_buttonBox; }
    // The button of flag `button` (EV_MB_RET, EV_MB_CANCEL), null when absent.
    QPushButton *button(unsigned button) const;
    // Ok accepts the dialog, Cancel rejects it.
    void makeConnectButtonBox();
    // Fixes the dialog at its current size.
    void setFixedSizeFlags();
    // Runs the dialog through the modal seam (execDialog).
    int exec() override;

private:
    QWidget *m_content = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};

} // namespace vesk_qt_ui_core
