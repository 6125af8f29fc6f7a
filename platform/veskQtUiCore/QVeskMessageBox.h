// Message boxes of the platform's user-interface core. Every box passes through
// the modal seam (QVeskModal.h), so that tests can answer them.
#pragma once

#include "QVeskModal.h"

#include <QMessageBox>
#include <QString>

#include <functional>

namespace vesk_qt_ui_core {

// Answers a box in place of a person; returns the button "pressed".
using MessageBoxHandler = std::function<QMessageBox::StandardButton(const MessageBoxRequest &)>;

// Installs a modal handler that answers message boxes with `handler` and leaves
// every other kind to defaultModalAnswer (an empty one restores the default);
// answers the previous handler, seen as a message-box handler.
VESKQTUICORE_EXPORT MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Shows a box through the modal seam: without a handler and with nobody to
// ask, one line "title<TAB>text" is appended to the file named by the
// environment variable QD_MESSAGE_LOG and the default button (else the first)
// is answered; otherwise a modal QMessageBox runs.
VESKQTUICORE_EXPORT QMessageBox::StandardButton showMessageBox(const MessageBoxRequest &request);

class VESKQTUICORE_EXPORT QVeskMessageBox
{
public:
    // A warning box with the product's name as title; `buttons` are
    // QMessageBox::StandardButton codes (1024 is Ok).
    static int warning(QWidget *parent, const QString &text, int buttons = QMessageBox::Ok);
    static int warning(QWidget *parent, const QString &title, const QString &text, int buttons);
    static int information(QWidget *parent, const QString &title, const QString &text, int buttons = QMessageBox::Ok);
    static int critical(QWidget *parent, const QString &title, const QString &text, int buttons = QMessageBox::Ok);
    static int question(QWidget *parent, const QString &title, const QString &text,
                        int buttons = QMessageBox::Yes | QMessageBox::No);
};

} // namespace vesk_qt_ui_core
