/*
 * Sets up a password edit with masked echo, no context menu and input methods switched off.
 */
#include "QVeskLineEditPassword.h"

namespace vesk_qt_ui_core {

QVeskLineEditPassword::QVeskLineEditPassword(QWidget *parent) : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

} // namespace vesk_qt_ui_core
