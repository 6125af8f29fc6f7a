// The main window's progress meter: a frameless bar at the bottom centre of the
// window and echo lines in the console, as "Vars/meter" asks (bit 0 window, bit 1 echo).
#include "OdqMainWindow.h"

#include "IqAppProps.h"
#include "IqConsole.h"

#include <QMutexLocker>
#include <QProgressBar>
#include <QResizeEvent>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace {

const int kShowWindow = 0x1;
const int kEcho = 0x2;
const QString kHidden = QStringLiteral("<$>");

bool onApplicationThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The bar counts in int; a meter of more steps than that still ends at its maximum.
int barValue(quint32 value)
{
    return value > quint32(INT_MAX) ? INT_MAX : int(value);
}

QString barFormat(const QString &text)
{
    return text + QStringLiteral(": %p%");
}

// Shows the meter window so that it paints at once. The operations that drive a
// meter on the GUI thread (reading a drawing, plotting) keep the event loop from
// running until they end, and running it inside them would run user input, timers
// and posted commands too. So nothing waits for the window system's first expose,
// which only the event loop delivers: the window counts as mapped once shown and is
// painted now. From then on the steps repaint the bar at once, but at most once in
// the meter's paint interval (about 100 ms): a read of an empty drawing would
// otherwise paint it a hundred times, which costs as much as the read.
void showAndPaint(QWidget *window)
{
    window->show();
    if (!window->testAttribute(Qt::WA_Mapped))
        window->setAttribute(Qt::WA_Mapped);
    window->repaint();
}

} // namespace

int OdqMainWindow::readMeterFlags()
{
    // The application variables belong to the GUI thread: a worker keeps the flags read last.
    if (!onApplicationThread()) {
        QMutexLocker lock(&m_meterMutex);
        return m_meterFlags;
    }
    IqAppProps *props = getIqAppProps();
    const int flags = props ? props->toInt(OdString(L"Vars/meter"), 0) : 0;
    QMutexLocker lock(&m_meterMutex);
    m_meterFlags = flags;
    return flags;
}

void OdqMainWindow::echoMeter(const QString &text)
{
    const OdString line(QString(QLatin1Char('\n') + text).toStdWString());
    if (onApplicationThread()) {
        if (IqConsole *console = getIqConsole())
            console->printEcho(line);
        return;
    }
    // Worker threads never touch the console's widgets: the line is printed on the GUI thread.
    QMetaObject::invokeMethod(
        this,
        [line] {
            if (IqConsole *console = getIqConsole())
                console->printEcho(line);
        },
        Qt::QueuedConnection);
}

void OdqMainWindow::createMeterWindow(quint32 position, quint32 limit, const QString &text)
{
    auto *window = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint);
    window->setObjectName(QStringLiteral("meterWindow"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QProgressBar(window);
    bar->setObjectName(QStringLiteral("meterBar"));
    bar->setAlignment(Qt::AlignRight);
    bar->setFixedSize(450, 19);
    bar->setTextVisible(true);
    bar->setFormat(barFormat(text));
    bar->setRange(barValue(position), limit ? barValue(limit) : 100);
    layout->addWidget(bar);
    m_meterWindow = window;
    m_meterBar = bar;
    window->adjustSize();
    placeMeterWindow();
}

void OdqMainWindow::placeMeterWindow()
{
    if (!m_meterWindow)
        return;
    const QPoint local(width() / 2 - m_meterWindow->width() / 2, height() - m_meterWindow->height());
    m_meterWindow->move(mapToGlobal(local));
}

void OdqMainWindow::resizeEvent(QResizeEvent *event)
{
    if (m_meterWindow)
        placeMeterWindow();
    PxQtRibbonMainWindow::resizeEvent(event);
}

void OdqMainWindow::startMeter(const QString &qsText)
{
    bool newMeter;
    {
        QMutexLocker lock(&m_meterMutex);
        newMeter = m_meterLimit == 0 || m_meterPosition >= m_meterLimit;
    }
    int flags = newMeter ? readMeterFlags() : -1;
    quint32 position, limit;
    {
        QMutexLocker lock(&m_meterMutex);
        if (newMeter)
            m_meterLimit = 0;
        else
            flags = m_meterFlags;
        m_meterPosition = 0;
        m_meterEchoedPosition = 0;
        m_meterText = qsText;
        position = m_meterPosition;
        limit = m_meterLimit;
    }
    if (flags & kEcho)
        echoMeter(QStringLiteral("------- Started %1").arg(qsText));
    if (!(flags & kShowWindow) || !onApplicationThread())
        return;
    if (!m_meterWindow)
        createMeterWindow(position, limit, qsText);
    if (m_meterBar) {
        if (m_meterBar->isTextVisible())
            m_meterBar->setFormat(barFormat(qsText));
        m_meterBar->setValue(barValue(position));
    }
    if (!m_meterWindow)
        return;
    if (!newMeter && m_meterWindow->isHidden())
        showMeterWindow();
    else if (newMeter && m_meterWindow->isVisible())
        m_meterWindow->hide();
}

void OdqMainWindow::setMeterLimit(uint max)
{
    const int flags = readMeterFlags();
    const bool window = (flags & kShowWindow) && onApplicationThread() && m_meterWindow;
    bool limitWasZero = false;
    bool finishShown = false;
    quint32 limit;
    {
        QMutexLocker lock(&m_meterMutex);
        limitWasZero = m_meterLimit == 0;
        if (window && !limitWasZero && m_meterWindow->isVisible()) {
            // A second limit while a meter is shown finishes that meter first.
            finishShown = m_meterPosition < m_meterLimit;
            if (finishShown)
                m_meterPosition = m_meterLimit;
            m_meterPendingHide = kHidden;
        }
        const quint32 finished = m_meterLimit;
        m_meterPosition = 0;
        m_meterEchoedPosition = 0;
        m_meterLimit = max ? max : 100;
        limit = m_meterLimit;
        if (finishShown && m_meterBar)
            m_meterBar->setValue(barValue(finished));
    }
    if (window && !limitWasZero && m_meterWindow->isVisible())
        m_meterWindow->hide();
    if (flags & kEcho)
        echoMeter(QStringLiteral("Meter Limit: %1").arg(limit));
    if (!window || !m_meterWindow)
        return;
    if (m_meterBar)
        m_meterBar->setRange(0, barValue(limit));
    if (limitWasZero && m_meterWindow->isHidden())
        showMeterWindow();
    else if (!limitWasZero && m_meterWindow->isVisible())
        m_meterWindow->hide();
}

void OdqMainWindow::stepMeter()
{
    int flags;
    quint32 position;
    QString echo;
    {
        QMutexLocker lock(&m_meterMutex);
        if (m_meterPosition >= m_meterLimit)
            return;
        ++m_meterPosition;
        flags = m_meterFlags;
        position = m_meterPosition;
        if (flags & kEcho) {
            const double r = 1.0 / m_meterLimit;
            const double advance = m_meterPosition * 100.0 * r - m_meterEchoedPosition * 100.0 * r;
            if (advance > 0.7) {
                m_meterEchoedPosition = m_meterPosition;
                echo = QString::asprintf("Progress: %2.2f%%", m_meterPosition * 100.0 / m_meterLimit);
            }
        }
    }
    if (!echo.isEmpty())
        echoMeter(echo);
    if ((flags & kShowWindow) && onApplicationThread() && m_meterWindow && m_meterWindow->isVisible() && m_meterBar)
        setMeterBarValue(barValue(position),
                         m_meterPaintInterval <= 0 || !m_meterPainted.isValid()
                             || m_meterPainted.elapsed() >= m_meterPaintInterval);
}

void OdqMainWindow::setMeterPaintInterval(int milliseconds)
{
    m_meterPaintInterval = milliseconds;
}

void OdqMainWindow::showMeterWindow()
{
    showAndPaint(m_meterWindow);
    m_meterBarBehind = false;
    m_meterPainted.start();
}

// Sets the bar's value; without `paintNow` the bar is only marked for the
// event loop's next paint, which a long operation on this thread holds off.
void OdqMainWindow::setMeterBarValue(int value, bool paintNow)
{
    if (paintNow && !m_meterBarBehind) {
        m_meterBar->setValue(value);
        m_meterPainted.start();
        return;
    }
    m_meterBar->setUpdatesEnabled(false);
    m_meterBar->setValue(value);
    m_meterBar->setUpdatesEnabled(true);
    m_meterBarBehind = !paintNow;
    if (paintNow) {
        m_meterBar->repaint();
        m_meterPainted.start();
    }
}

void OdqMainWindow::stopMeter(int timeout)
{
    int flags;
    bool completed = false;
    quint32 limit;
    QString text;
    {
        QMutexLocker lock(&m_meterMutex);
        flags = m_meterFlags;
        // The counters complete whatever the flags and the thread.
        completed = m_meterPosition < m_meterLimit;
        m_meterPosition = m_meterLimit;
        limit = m_meterLimit;
        text = m_meterText;
    }
    if (flags & kEcho)
        echoMeter(QStringLiteral("------- Stopped"));
    if (!onApplicationThread())
        return;
    // The bar shows the end also when the last steps were not painted.
    if ((flags & kShowWindow) && m_meterBar && (completed || m_meterBarBehind))
        setMeterBarValue(barValue(limit), true);
    if (!m_meterWindow || !m_meterWindow->isVisible())
        return;
    // A window left shown after "Vars/meter" stopped asking for it goes at once.
    if (timeout == 0 || !(flags & kShowWindow)) {
        m_meterWindow->hide();
        return;
    }
    if (timeout < 0)
        return;
    {
        QMutexLocker lock(&m_meterMutex);
        m_meterPendingHide = text;
    }
    QTimer::singleShot(timeout, this, &OdqMainWindow::hideMeter);
}

void OdqMainWindow::hideMeter()
{
    if (!onApplicationThread() || !m_meterWindow || !m_meterWindow->isVisible())
        return;
    {
        QMutexLocker lock(&m_meterMutex);
        if (m_meterPendingHide != m_meterText || m_meterPosition != m_meterLimit)
            return;
        m_meterPendingHide = kHidden;
    }
    m_meterWindow->hide();
}
