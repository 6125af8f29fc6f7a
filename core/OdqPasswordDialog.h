// The request for the password of a protected drawing: Ok is offered only
// once something is typed.
#pragma once

#include <QVeskDialog.h>
#include <QVeskLineEditPassword.h>

class QFontMetrics;

class OdqPasswordDialog : public vesk_qt_ui_core::QVeskDialog
{
    Q_OBJECT
public:
    OdqPasswordDialog(QWidget *parent, const QString &drawingName);

    QString text() const { return m_password->text(); }
    vesk_qt_ui_core::QVeskLineEditPassword *passwordEdit() const { return m_password; }

    // The drawing name as the prompt shows it: its middle elided to fit `maxWidth` pixels.
    static QString elidedDrawingName(const QString &drawingName, const QFontMetrics &metrics, int maxWidth);
    // The widest the drawing name may be shown: half the screen the dialog opens on.
    static int maxNameWidth(const QWidget *parent);

private:
    static constexpr int kFallbackScreenWidth = 1024;
    static constexpr int kLeastNameWidth = 200;

    void updateButtons(const QString &text);

    vesk_qt_ui_core::QVeskLineEditPassword *m_password = nullptr;
};
