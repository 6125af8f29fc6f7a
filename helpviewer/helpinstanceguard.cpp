#include "helpinstanceguard.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Holds the semaphore for one scope; a semaphore that cannot be taken is not
// released either (the checks then run unserialised rather than not at all).
class LockHolder
{
public:
    explicit LockHolder(QSystemSemaphore &lock) : m_lock(lock), m_held(lock.acquire()) {}
    ~LockHolder()
    {
        if (m_held)
            m_lock.release();
    }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

private:
    QSystemSemaphore &m_lock;
    bool m_held;
};

} // namespace

QString makeInstanceKey(const QString &base, const QString &suffix)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(base.toUtf8());
    hash.addData(suffix.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QString instanceBaseName()
{
    QString user = QString::fromUtf8(qgetenv("USERNAME"));
    if (user.isEmpty())
        user = QString::fromUtf8(qgetenv("USER"));
#ifdef Q_OS_UNIX
    if (user.isEmpty())
        user = QString::number(getuid());
#endif
    return QCoreApplication::applicationName() + user;
}

HelpInstanceGuard::HelpInstanceGuard(const QString &baseName)
    : m_memLockKey(makeInstanceKey(baseName, QStringLiteral("_memLockKey")))
    , m_sharedmemKey(makeInstanceKey(baseName, QStringLiteral("_sharedmemKey")))
    , m_sharedMemory(m_sharedmemKey)
    , m_lock(m_memLockKey, 1, QSystemSemaphore::Open)
{
}

HelpInstanceGuard::~HelpInstanceGuard()
{
    release();
}

HelpInstanceGuard::Role HelpInstanceGuard::claim()
{
    const LockHolder lock(m_lock);
    {
        // A segment that outlived a crashed viewer has no one attached: attaching
        // and detaching once removes it on systems that keep such segments.
        QSharedMemory stale(m_sharedmemKey);
        if (stale.attach())
            stale.detach();
    }

    if (m_sharedMemory.attach()) {
        m_sharedMemory.detach();
        return Role::Second;
    }
    if (m_sharedMemory.create(8))
        return Role::First;
    m_errorString = m_sharedMemory.errorString();
    const QSharedMemory::SharedMemoryError error = m_sharedMemory.error();
    if (m_sharedMemory.isAttached())
        m_sharedMemory.detach();
    // Only a segment that exists already means another viewer runs; any other
    // failure must not leave the user without a window.
    return error == QSharedMemory::AlreadyExists ? Role::Second : Role::Unguarded;
}

void HelpInstanceGuard::release()
{
    const LockHolder lock(m_lock);
    if (m_sharedMemory.isAttached())
        m_sharedMemory.detach();
}

QString HelpInstanceGuard::errorString() const
{
    return m_errorString;
}
