#include "OdqPasswordDialog.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace vesk_qt_ui_core;

OdqPasswordDialog::OdqPasswordDialog(QWidget *parent, const QString &drawingName)
    : QVeskDialog(parent, EV_MB_RET | EV_MB_CANCEL, kDefWindowsFlags)
{
    setWindowTitle(QObject::tr("Password"));
    makeConnectButtonBox();

    auto *layout = new QVBoxLayout(contentWidget());
    auto *prompt = new QLabel(contentWidget());
    prompt->setObjectName(QStringLiteral("passwordPrompt"));
    const QString heading = QObject::tr("Enter password to open drawing:") + QStringLiteral("\n  ");
    const QString shownName = elidedDrawingName(drawingName, prompt->fontMetrics(), maxNameWidth(parent));
    prompt->setText(heading + shownName);
    // A shortened path is read in full from the tool tip.
    if (shownName != drawingName)
        prompt->setToolTip(drawingName);
    layout->addWidget(prompt);
    m_password = new QVeskLineEditPassword(contentWidget());
    layout->addWidget(m_password);
    layout->addWidget(
        new QLabel(QObject::tr("Saving the drawing will remove the password from the drawing."), contentWidget()));

    connect(m_password, &QLineEdit::textChanged, this, &OdqPasswordDialog::updateButtons);
    updateButtons(QString());
    // The button box was made first and would take the focus: the password is what is typed here.
    m_password->setFocus(Qt::OtherFocusReason);

    resize(minimumSizeHint());
    setFixedSizeFlags();
}

QString OdqPasswordDialog::elidedDrawingName(const QString &drawingName, const QFontMetrics &metrics, int maxWidth)
{
    // The middle goes: the folder at the start and the file name at the end tell the drawing apart.
    return metrics.elidedText(drawingName, Qt::ElideMiddle, maxWidth);
}

int OdqPasswordDialog::maxNameWidth(const QWidget *parent)
{
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : kFallbackScreenWidth;
    // Half the screen leaves room for the dialog's margins and frame on the smallest screens.
    return qMax(kLeastNameWidth, screenWidth / 2);
}

void OdqPasswordDialog::updateButtons(const QString &text)
{
    QPushButton *ok = button(EV_MB_RET);
    QPushButton *cancel = button(EV_MB_CANCEL);
    ok->setEnabled(!text.isEmpty());
    ok->setDefault(!text.isEmpty());
    cancel->setDefault(text.isEmpty());
}
