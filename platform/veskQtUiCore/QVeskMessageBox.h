// Message boxes of the platform's user-interface core, and the one seam through
// which every message box of the application passes, so that tests can answer them.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

#define VESKQTUICORE_EXPORT __attribute__((visibility("default")))

namespace vesk_qt_ui_core {

// One message box to show.
struct MessageBoxRequest
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget *parent = nullptr;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers a request in place of a real box; returns the button "pressed".
using MessageBoxHandler = std::function<QMessageBox::StandardButton(const MessageBoxRequest &)>;

// Replaces the handler (an empty one restores the default); answers the previous.
VESKQTUICORE_EXPORT MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Shows a box through the current handler. Without one installed: when the
// environment variable QD_MESSAGE_LOG names a file, one line "title<TAB>text"
// is appended to it and the default button (else the first) is answered;
// otherwise a modal QMessageBox runs.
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
