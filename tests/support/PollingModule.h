// For the start-up modules of the process tests, which act from inside the running program:
// what the command line's history shows, and a module that looks again every 50 ms.
#pragma once

#include <RxModule.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

// The console's history as the command line shows it; empty until the console shows.
inline QString consoleHistoryText()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *history = top->findChild<QPlainTextEdit *>(QStringLiteral("ztConsoleHistory")))
            return history->toPlainText();
    return QString();
}

// A module whose poll() runs every 50 ms from startPolling() until it is unloaded (or
// m_timer is stopped).
class PollingModule : public OdRxModule
{
public:
    void uninitApp() override { delete m_timer.data(); }

protected:
    void startPolling()
    {
        m_timer = new QTimer;
        m_timer->setInterval(50);
        QObject::connect(m_timer.data(), &QTimer::timeout, [this] { poll(); });
        m_timer->start();
    }
    virtual void poll() = 0;

    QPointer<QTimer> m_timer;
};
