#include "ConsoleScript.h"

#include <IqApplication.h>
#include <OdCancelRequest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTextCodec>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ConsoleScript", text);
}

ScriptFile notText(const QString &reason)
{
    ScriptFile result;
    result.status = ScriptFile::NotText;
    result.reason = reason;
    return result;
}

// Empty when `text` is text; otherwise what is wrong with it.
QString textFault(const QString &text)
{
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isNull())
            return tr("it holds NUL characters");
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return tr("it holds an unpaired surrogate");
    }
    return QString();
}

// Whether bytes with NULs look like UTF-16 text without its byte-order mark:
// the NULs all at even or all at odd offsets, and at least every third
// character holding one (the high byte of a Latin character).
bool looksLikeUtf16(const QByteArray &bytes)
{
    int nuls[2] = {0, 0};
    for (int i = 0; i < bytes.size(); ++i)
        if (bytes.at(i) == '\0')
            ++nuls[i % 2];
    const int characters = bytes.size() / 2;
    return bytes.size() % 2 == 0 && (nuls[0] == 0 || nuls[1] == 0) && (nuls[0] + nuls[1]) * 3 >= characters;
}

ScriptFile unreadable(const QString &reason)
{
    ScriptFile result;
    result.status = ScriptFile::Unreadable;
    result.reason = reason;
    return result;
}

// The wait for a pipe on the application's thread: the event loop runs while
// nothing is to be read, so that the window stays live; the main window's
// status line says which script is awaited, and Escape anywhere in the main
// window ends the wait as a cancel request does (the script, not the program),
// as do the console's own cancel ("^C" typed at the command line) and a close
// of the main window.
class PipeWait : public QObject
{
public:
    PipeWait(int fd, const QString &fileName, const std::function<bool()> &cancelled)
        : m_notifier(fd, QSocketNotifier::Read)
        , m_fileName(fileName)
        , m_cancelled(cancelled)
    {
        m_notifier.setEnabled(false);
        connect(&m_notifier, &QSocketNotifier::activated, &m_loop, [this] { m_loop.exit(); });
        // A signal raises the cancel request without an event of its own, and
        // the console's cancel comes from a command run in this very loop.
        m_cancelCheck.setInterval(50);
        connect(&m_cancelCheck, &QTimer::timeout, &m_loop, [this] {
            if (consoleCancelled())
                m_escaped = true;
            if (m_escaped || odCancelRequested())
                m_loop.exit();
        });
    }
    ~PipeWait() override
    {
        if (!m_shown)
            return;
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        if (QStatusBar *status = statusBar()) {
            if (m_escaped)
                status->showMessage(tr("The script \"%1\" was cancelled.").arg(m_fileName), 5000);
            else if (status->currentMessage() == m_message)
                status->clearMessage();
        }
    }

    // Runs the event loop until the pipe can be read (or has ended); false
    // when the wait was cancelled.
    bool wait()
    {
        if (!m_shown) {
            m_shown = true;
            IqApplication *app = getIqApplication();
            m_window = app ? app->activeMainWindow() : nullptr;
            m_message = tr("Waiting for the script \"%1\"; Esc cancels it.").arg(m_fileName);
            if (QStatusBar *status = statusBar())
                status->showMessage(m_message);
            QApplication::setOverrideCursor(Qt::BusyCursor);
            qApp->installEventFilter(this);
        }
        m_notifier.setEnabled(true);
        m_cancelCheck.start();
        if (consoleCancelled())
            m_escaped = true;
        if (!m_escaped && !m_closing && !odCancelRequested())
            m_loop.exec();
        m_cancelCheck.stop();
        m_notifier.setEnabled(false);
        return !m_escaped && !m_closing && !odCancelRequested();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Closing the main window cancels the running command and waits for
        // it to end: the wait ends, and the close goes on.
        if (event->type() == QEvent::Close && m_window && watched == m_window) {
            m_closing = true;
            m_loop.exit();
            return false;
        }
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
        if (!key || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !m_window || (widget != m_window && !m_window->isAncestorOf(widget)))
            return false;
        // Escape comes as a key press, not as a shortcut that something else may hold.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        m_escaped = true;
        m_loop.exit();
        return true;
    }

private:
    QStatusBar *statusBar() const { return m_window ? m_window->statusBar() : nullptr; }
    bool consoleCancelled() const { return m_cancelled && m_cancelled(); }
    static QString tr(const char *text) { return QCoreApplication::translate("ConsoleScript", text); }

    QEventLoop m_loop;
    QSocketNotifier m_notifier;
    QTimer m_cancelCheck;
    QString m_fileName;
    std::function<bool()> m_cancelled;
    QString m_message;
    QPointer<QMainWindow> m_window;
    bool m_shown = false;
    bool m_escaped = false;
    bool m_closing = false;
};

// Reads a pipe to its end. It is opened without waiting for a writer, and
// each wait for data is short, so that a cancel request ends the read; on the
// application's thread the wait lets the event loop run (PipeWait).
ScriptFile readScriptPipe(const QString &fileName, const std::function<bool()> &cancelled)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return unreadable(QString::fromLocal8Bit(std::strerror(errno)));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    QByteArray bytes;
    char buffer[65536];
    const bool onApplicationThread = qobject_cast<QApplication *>(QCoreApplication::instance())
                                     && QThread::currentThread() == qApp->thread();
    std::unique_ptr<PipeWait> pipeWait;
    for (;;) {
        if (odCancelRequested()) {
            ScriptFile result;
            result.status = ScriptFile::Cancelled;
            return result;
        }
        // Until a writer has come and gone, a pipe shows no end: the wait goes on.
        pollfd ready = {fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, onApplicationThread ? 0 : 100);
        if (polled == 0 && onApplicationThread) {
            if (!pipeWait)
                pipeWait.reset(new PipeWait(fd, fileName, cancelled));
            if (!pipeWait->wait()) {
                ScriptFile result;
                result.status = ScriptFile::Cancelled;
                return result;
            }
            continue;
        }
        if (polled < 0 && errno != EINTR)
            return unreadable(QString::fromLocal8Bit(std::strerror(errno)));
        if (polled <= 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return unreadable(QString::fromLocal8Bit(std::strerror(errno)));
        }
        bytes.append(buffer, int(n));
        if (bytes.size() > kMaxScriptBytes) {
            ScriptFile result;
            result.status = ScriptFile::TooLarge;
            return result;
        }
    }
    return decodeScript(bytes);
}

} // namespace

ScriptFile decodeScript(const QByteArray &bytes)
{
    const char *codecName = "UTF-8";
    int markSize = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        markSize = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        codecName = "UTF-16LE";
        markSize = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        codecName = "UTF-16BE";
        markSize = 2;
    }
    const bool utf16 = markSize == 2;
    // Without a UTF-16 mark, NUL bytes mean UTF-16 without a mark or binary data.
    if (!utf16 && bytes.indexOf('\0') >= 0)
        return notText(markSize == 0 && looksLikeUtf16(bytes) ? tr("it looks like UTF-16 without a byte-order mark")
                                                              : tr("it holds NUL bytes"));
    if (utf16 && (bytes.size() - markSize) % 2 != 0)
        return notText(tr("it ends in half a UTF-16 character"));

    QTextCodec *codec = QTextCodec::codecForName(codecName);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    ScriptFile result;
    result.text = codec->toUnicode(bytes.constData() + markSize, bytes.size() - markSize, &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return notText(utf16 ? tr("it is not valid UTF-16") : tr("it is not valid UTF-8"));
    const QString fault = textFault(result.text);
    if (!fault.isEmpty())
        return notText(fault);
    result.status = ScriptFile::Read;
    return result;
}

ScriptFile readScriptFile(const QString &fileName, const std::function<bool()> &cancelled)
{
    ScriptFile result;
    // Only a name that leads nowhere is "not found"; a path too long for the
    // system, a folder that may not be searched and the like say so.
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 && errno != ENOENT && errno != ENOTDIR)
        return unreadable(QString::fromLocal8Bit(std::strerror(errno)));
    const QFileInfo info(fileName);
    if (!info.exists()) {
        result.status = ScriptFile::NotFound;
        return result;
    }
    if (!info.isFile()) {
        if (::stat(QFile::encodeName(fileName).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
            return readScriptPipe(fileName, cancelled);
        result.status = ScriptFile::NotRegular;
        return result;
    }
    if (info.size() > kMaxScriptBytes) {
        result.status = ScriptFile::TooLarge;
        return result;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ScriptFile::Unreadable;
        result.reason = file.errorString();
        return result;
    }
    // One byte more than measured tells a file that grew since; it is read on
    // up to one byte over the limit.
    QByteArray bytes = file.read(info.size() + 1);
    if (bytes.size() > info.size() && file.error() == QFileDevice::NoError)
        bytes += file.read(kMaxScriptBytes + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError) {
        result.status = ScriptFile::Unreadable;
        result.reason = file.errorString();
        return result;
    }
    if (bytes.size() > kMaxScriptBytes) {
        result.status = ScriptFile::TooLarge;
        return result;
    }
    return decodeScript(bytes);
}

QString ScriptRuns::refusal(const QString &fileName) const
{
    if (m_files.size() < kMaxDepth)
        return QString();
    return tr("The script \"%1\" is not run: scripts call each other more than %2 deep.")
        .arg(fileName, QString::number(kMaxDepth));
}

void ScriptRuns::enter(const QString &fileName)
{
    if (m_files.isEmpty())
        m_stopSaid = false;
    m_files.append(fileName);
}

void ScriptRuns::leave()
{
    m_files.removeLast();
}

QString ScriptRuns::takeStopMessage(const QString &line)
{
    if (m_stopSaid || m_files.isEmpty())
        return QString();
    m_stopSaid = true;
    QString message = tr("The script \"%1\" stops at its failed line \"%2\".").arg(m_files.last(), line.trimmed());
    if (m_files.size() > 1) {
        QStringList callers;
        for (int i = m_files.size() - 2; i >= 0; --i)
            callers << QStringLiteral("\"%1\"").arg(m_files.at(i));
        // A script that ran itself is named once.
        callers.removeDuplicates();
        message += QLatin1Char(' ') + tr("So do the scripts that called it: %1.").arg(callers.join(QStringLiteral(", ")));
    }
    return message;
}

QString ScriptRuns::commandLineStopMessage(LineOutcome outcome, const QStringList &notRun)
{
    if (notRun.isEmpty())
        return QString();
    return (outcome == LineOutcome::Failed ? tr("After that failure the command line's other commands are not run: %1.")
                                           : tr("After that cancel the command line's other commands are not run: %1."))
        .arg(notRun.join(QStringLiteral(", ")));
}
