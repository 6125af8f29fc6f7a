// The request for the password of a protected drawing: Ok is offered only
// once something is typed.
#pragma once

#include <QVeskDialog.h>
#include <QVeskLineEditPassword.h>

class OdqPasswordDialog : public vesk_qt_ui_core::QVeskDialog
{
    Q_OBJECT
public:
    OdqPasswordDialog(QWidget *parent, const QString &drawingName);

    QString text() const { return m_password->text(); }
    vesk_qt_ui_core::QVeskLineEditPassword *passwordEdit() const { return m_password; }

private:
    void updateButtons(const QString &text);

    vesk_qt_ui_core::QVeskLineEditPassword *m_password = nullptr;
};
