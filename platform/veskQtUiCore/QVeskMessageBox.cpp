/*
 * Adapts message boxes to the modal seam. A MessageBoxRequest is copied into the base part of a
 * ModalRequest, whose kind already defaults to MessageBox, and is then passed to runModal. The
 * static helpers build such a request from an icon, a title, a text and a button mask.
 */
#include "QVeskMessageBox.h"

#include <QCoreApplication>

namespace vesk_qt_ui_core {

namespace {

ModalRequest modalRequest(const MessageBoxRequest &box)
{
    ModalRequest r;
    // Assigning through the base-class reference copies only the MessageBoxRequest fields, so kind
    // keeps its default, MessageBox.
    static_cast<MessageBoxRequest &>(r) = box;
    return r;
}

int show(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text, int buttons)
{
    MessageBoxRequest r;
    r.icon = icon;
    r.parent = parent;
    r.title = title;
    r.text = text;
    // A zero mask becomes Ok, so a box built here always has a button.
    r.buttons = QMessageBox::StandardButtons(buttons ? buttons : int(QMessageBox::Ok));
    return showMessageBox(r);
}

} // namespace

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    ModalHandler modal;
    if (handler) {
        // The wrapper answers only MessageBox requests; every other kind goes to
        // defaultModalAnswer, not to the handler it replaced.
        modal = [handler](const ModalRequest &request) {
            if (request.kind != ModalKind::MessageBox)
                return defaultModalAnswer(request);
            return ModalAnswer::button(handler(request));
        };
    }
    ModalHandler previous = setModalHandler(std::move(modal));
    // With no previous handler the caller gets an empty function, and passing that back later
    // restores the default.
    if (!previous)
        return MessageBoxHandler();
    return [previous](const MessageBoxRequest &box) {
        // The previous modal handler is called with the box widened to a ModalRequest, and its
        // integer result is cast back to a StandardButton.
        return QMessageBox::StandardButton(previous(modalRequest(box)).result);
    };
}

QMessageBox::StandardButton showMessageBox(const MessageBoxRequest &request)
{
    return QMessageBox::StandardButton(runModal(modalRequest(request)).result);
}

int QVeskMessageBox::warning(QWidget *parent, const QString &text, int buttons)
{
    return show(QMessageBox::Warning, parent, QCoreApplication::applicationName(), text, buttons);
}

int QVeskMessageBox::warning(QWidget *parent, const QString &title, const QString &text, int buttons)
{
    return show(QMessageBox::Warning, parent, title, text, buttons);
}

int QVeskMessageBox::information(QWidget *parent, const QString &title, const QString &text, int buttons)
{
    return show(QMessageBox::Information, parent, title, text, buttons);
}

int QVeskMessageBox::critical(QWidget *parent, const QString &title, const QString &text, int buttons)
{
    return show(QMessageBox::Critical, parent, title, text, buttons);
}

int QVeskMessageBox::question(QWidget *parent, const QString &title, const QString &text, int buttons)
{
    return show(QMessageBox::Question, parent, title, text, buttons);
}

} // namespace vesk_qt_ui_core
