#include "QVeskMessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QTextStream>

namespace vesk_qt_ui_core {

namespace {

QMutex g_mutex;
MessageBoxHandler g_handler;

QMessageBox::StandardButton firstButton(QMessageBox::StandardButtons buttons)
{
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (buttons & bit)
            return QMessageBox::StandardButton(bit);
    return QMessageBox::NoButton;
}

} // namespace

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    QMutexLocker lock(&g_mutex);
    std::swap(g_handler, handler);
    return handler;
}

QMessageBox::StandardButton showMessageBox(const MessageBoxRequest &request)
{
    MessageBoxHandler handler;
    {
        QMutexLocker lock(&g_mutex);
        handler = g_handler;
    }
    if (handler)
        return handler(request);

    const QString logPath = qEnvironmentVariable("QD_MESSAGE_LOG");
    if (!logPath.isEmpty()) {
        QFile log(logPath);
        if (log.open(QIODevice::Append | QIODevice::Text)) {
            QTextStream out(&log);
            out.setCodec("UTF-8");
            QString text = request.text;
            text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
            out << request.title << '\t' << text << '\n';
        }
        return request.defaultButton != QMessageBox::NoButton ? request.defaultButton : firstButton(request.buttons);
    }

    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.parent);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

static int show(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text, int buttons)
{
    MessageBoxRequest r;
    r.icon = icon;
    r.parent = parent;
    r.title = title;
    r.text = text;
    r.buttons = QMessageBox::StandardButtons(buttons ? buttons : int(QMessageBox::Ok));
    return showMessageBox(r);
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
