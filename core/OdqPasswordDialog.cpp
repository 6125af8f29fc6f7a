#include "OdqPasswordDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace vesk_qt_ui_core;

OdqPasswordDialog::OdqPasswordDialog(QWidget *parent, const QString &drawingName)
    : QVeskDialog(parent, EV_MB_RET | EV_MB_CANCEL, kDefWindowsFlags)
{
    setWindowTitle(QObject::tr("Password"));
    makeConnectButtonBox();

    auto *layout = new QVBoxLayout(contentWidget());
    layout->addWidget(new QLabel(QObject::tr("Enter password to open drawing:") + QStringLiteral("\n  ") + drawingName,
                                 contentWidget()));
    m_password = new QVeskLineEditPassword(contentWidget());
    layout->addWidget(m_password);
    layout->addWidget(
        new QLabel(QObject::tr("Saving the drawing will remove the password from the drawing."), contentWidget()));

    connect(m_password, &QLineEdit::textChanged, this, &OdqPasswordDialog::updateButtons);
    updateButtons(QString());

    resize(minimumSizeHint());
    setFixedSizeFlags();
}

void OdqPasswordDialog::updateButtons(const QString &text)
{
    QPushButton *ok = button(EV_MB_RET);
    QPushButton *cancel = button(EV_MB_CANCEL);
    ok->setEnabled(!text.isEmpty());
    ok->setDefault(!text.isEmpty());
    cancel->setDefault(text.isEmpty());
}
