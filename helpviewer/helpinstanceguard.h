// Single-instance guard of the help viewer: one running viewer per user, found through
// a named shared-memory segment whose checks are serialised by a named semaphore.
#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Hex SHA-1 (40 lower-case characters) of the UTF-8 bytes of base followed by suffix.
QString makeInstanceKey(const QString &base, const QString &suffix);

// The application name followed by the user's name: USERNAME, else USER, else the
// numeric user id, so that different users never share or block one viewer.
QString instanceBaseName();

class HelpInstanceGuard
{
public:
    enum class Role {
        First,     // this process owns the segment and shows the viewer
        Second,    // another viewer of this user runs: hand the request over
        Unguarded, // the segment could not be made: show the viewer anyway
    };

    explicit HelpInstanceGuard(const QString &baseName);
    ~HelpInstanceGuard();

    // Drops a segment left by a viewer that died, then finds out this process's role.
    Role claim();
    // Detaches from the segment; the last one attached removes it.
    void release();
    QString errorString() const;

    QString memLockKey() const { return m_memLockKey; }
    QString sharedmemKey() const { return m_sharedmemKey; }

private:
    QString m_memLockKey;
    QString m_sharedmemKey;
    QSharedMemory m_sharedMemory;
    QSystemSemaphore m_lock;
    QString m_errorString;
};
