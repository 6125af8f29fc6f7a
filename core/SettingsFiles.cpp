#include "SettingsFiles.h"

#include "StatusJournal.h"

#include <KVFile.h>
#include <OdCancelRequest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString configFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : folder;
}

// Keeps the user scope of every QSettings of this run away from the user's files: a private
// folder that goes when the program ends.
void useSettingsOfThisRunOnly()
{
    static QTemporaryDir privateFolder;
    if (!privateFolder.isValid())
        return;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, privateFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, privateFolder.path());
}

// Closes a descriptor on every way out.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Qt keeps what it read of a settings file by the file's name and reads the file again only
// when its size or time changed. The file read back is opened here and named to Qt by its
// descriptor, under a number not used for the last few hundred checks, so that Qt reads it
// afresh and reads exactly the file checked.
int readBackNumber()
{
    static int next = 0;
    const int number = 300 + next;
    next = (next + 1) % 600;
    return number;
}

// Two values of one key agree: equal as values, or, where reading back gave another type
// (numbers and truth values come back as text), equal as text.
bool sameValue(const QVariant &inMemory, const QVariant &readBack)
{
    if (inMemory == readBack)
        return true;
    return inMemory.userType() != readBack.userType() && inMemory.toString() == readBack.toString();
}

// Why the settings file `path` (whose content is `target`, a link followed) does not hold
// the values that the settings of `path` hold in memory; empty when it holds them.
QString differenceFromMemory(const QString &path, const QString &target)
{
    Descriptor opened{::open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat info;
    if (opened.fd < 0 || ::fstat(opened.fd, &info) != 0)
        return QCoreApplication::translate("SettingsFiles", "it cannot be read back: %1").arg(qt_error_string(errno));
    if (!S_ISREG(info.st_mode) || info.st_size > kMaxSettingsFileSize)
        return QCoreApplication::translate("SettingsFiles", "what stands there now is not a settings file");
    Descriptor named{::fcntl(opened.fd, F_DUPFD_CLOEXEC, readBackNumber())};
    const int number = named.fd >= 0 ? named.fd : opened.fd;
    QStringList missing;
    {
        QSettings readBack(QStringLiteral("/proc/self/fd/%1").arg(number), QSettings::IniFormat);
        QSettings inMemory(path, QSettings::IniFormat);
        const QStringList keys = inMemory.allKeys();
        for (const QString &key : keys)
            if (!sameValue(inMemory.value(key), readBack.value(key)))
                missing << key;
        if (missing.isEmpty() && readBack.allKeys().size() != keys.size())
            return QCoreApplication::translate("SettingsFiles", "the file read back holds other keys than were written");
    }
    if (missing.isEmpty())
        return QString();
    return QCoreApplication::translate("SettingsFiles", "the file read back lacks %n of the values written (%1)", "",
                                       missing.size())
        .arg(missing.first());
}

// How long a write waits for its turn while other instances write the same file (a few
// milliseconds each, many instances ending at once at log-out among them), and how long a lock
// of another host (a home folder shared by several machines), whose holder cannot be asked
// after from here, must stay unchanged before it counts as left over.
constexpr qint64 kSettingsLockWait = 60000;

// The clock of that wait, in milliseconds: the steady clock, or a test's.
std::function<qint64()> g_clock;

// Set once a cancel request (the program ending on a signal) has ended a wait for a turn: the
// run's later writes do not wait either.
bool g_waitsCancelled = false;

qint64 clockNow()
{
    if (g_clock)
        return g_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The very file `info` describes stands at `name`.
bool standsAt(const QByteArray &name, const struct stat &info)
{
    struct stat now;
    return ::lstat(name.constData(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino;
}

// What stands at `name` (of which `info` was taken with lstat), for a message: "a pipe", "a
// link to "…"".
QString whatStandsThere(const QByteArray &name, const struct stat &info)
{
    if (S_ISLNK(info.st_mode)) {
        QByteArray target(4096, '\0');
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        target.truncate(length > 0 ? int(length) : 0);
        struct stat followed;
        const bool leads = ::stat(name.constData(), &followed) == 0;
        return leads ? QCoreApplication::translate("SettingsFiles", "a link to \"%1\"").arg(QFile::decodeName(target))
                     : QCoreApplication::translate("SettingsFiles", "a link to \"%1\", which leads nowhere")
                           .arg(QFile::decodeName(target));
    }
    if (S_ISFIFO(info.st_mode))
        return QCoreApplication::translate("SettingsFiles", "a pipe");
    if (S_ISDIR(info.st_mode))
        return QCoreApplication::translate("SettingsFiles", "a folder");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QCoreApplication::translate("SettingsFiles", "a device");
    if (S_ISSOCK(info.st_mode))
        return QCoreApplication::translate("SettingsFiles", "a socket");
    return QCoreApplication::translate("SettingsFiles", "no regular file");
}

// The turn to write one settings file among the instances of the program: the lock file
// "<file>.keep.lock", made by the instance whose turn it is, which holds an flock on it while
// the turn lasts (the system lets go of it when the process ends, however it ends). It holds
// Qt's lock lines: the process's number, the program, the host's name and the machine's
// identity. What stands at the lock is looked at before it is opened, and opened without
// blocking: anything but a regular file (a pipe, a link) is left alone, and the write does not
// take place. A lock of this host that no process holds was left by a run that ended, whatever
// process has its number now; one of another host, whose flock need not show here, is watched
// by this host's clock and counts as left over once it has stayed unchanged for the wait,
// whatever time it is stamped with.
class SettingsLock
{
public:
    enum Turn {
        Taken,    // this instance holds the lock
        NoLock,   // the lock cannot be made at all (a folder that takes no file)
        Busy,     // other instances held it all the time allowed
        Occupied, // something else stands at the lock, or it cannot be opened or removed
        Cancelled // a cancel request (a signal) came while this instance waited
    };

    explicit SettingsLock(const QString &name) : m_name(name), m_path(QFile::encodeName(name)) {}
    ~SettingsLock()
    {
        if (m_fd < 0)
            return;
        // Removed while still held, so that no other instance takes the name for a left-over lock
        // of this one in between.
        if (standsAt(m_path, m_held))
            ::unlink(m_path.constData());
        ::close(m_fd);
    }
    SettingsLock(const SettingsLock &) = delete;
    SettingsLock &operator=(const SettingsLock &) = delete;

    // Waits for this instance's turn. Each try comes after a pause of its own random length:
    // instances that began to wait together would otherwise try in step, and the same ones
    // would miss their turn each time. A cancel request that comes while it waits ends the
    // wait, so that a signal ends the program promptly; one that came before (the close that a
    // signal started, instances ending together at log-out) lets the instances take turns.
    Turn take()
    {
        const bool endsOnCancel = g_waitsCancelled || !odCancelRequested();
        qint64 start = -1;
        for (;;) {
            const qint64 now = clockNow();
            if (start < 0)
                start = now;
            switch (make()) {
            case Made:
                return Taken;
            case CannotMake:
                return NoLock;
            case Exists:
                break;
            }
            const Look look = lookAt(now);
            if (look == Standing)
                return Occupied;
            if (look == Removed)
                continue;
            if (endsOnCancel && odCancelRequested()) {
                g_waitsCancelled = true;
                m_cancelledAfter = now - start;
                return Cancelled;
            }
            if (now - start >= kSettingsLockWait)
                return Busy;
            QThread::msleep(QRandomGenerator::global()->bounded(5u, 60u));
        }
    }

    // Why the write does not take place, after Busy, Occupied or Cancelled: a clause of the
    // message that names the settings file. `dropped` ends it.
    QString why(const QString &dropped) const
    {
        if (m_look == Standing)
            return QCoreApplication::translate("SettingsFiles", "%1; it is left as it is%2").arg(m_problem, dropped);
        const QString process = holderText();
        if (m_cancelledAfter >= 0)
            return QCoreApplication::translate("SettingsFiles", "the program was asked to end while it waited %1 s for "
                                                                "its lock \"%2\"%3%4")
                .arg(QString::number(m_cancelledAfter / 1000), m_name,
                     process.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(process), dropped);
        if (m_look == Watched)
            return QCoreApplication::translate("SettingsFiles", "its lock \"%1\"%2 changed within the last %3 s, so a run "
                                                                "there may still be writing it%4")
                .arg(m_name, process.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(process),
                     QString::number(kSettingsLockWait / 1000), dropped);
        const QString held = process.isEmpty()
                                 ? QString()
                                 : QCoreApplication::translate("SettingsFiles", " (\"%1\" is held by %2)").arg(m_name, process);
        return QCoreApplication::translate("SettingsFiles", "other instances of the program have been writing it for "
                                                            "%1 s%2%3")
            .arg(QString::number(kSettingsLockWait / 1000), held, dropped);
    }

private:
    enum Making { Made, Exists, CannotMake };
    // Held: another process holds the lock; Watched: another host's lock, not yet left over;
    // Removed: a left-over lock was removed; Gone: the lock changed while it was looked at;
    // Standing: what stands there is left alone.
    enum Look { Held, Watched, Removed, Gone, Standing };

    // Makes the lock and takes it. A lock made is held before it counts as this instance's:
    // another instance that found it first and took it for a left-over one removes it.
    Making make()
    {
        // The user's alone: another user who could open it could hold an flock on it, and with
        // it every turn.
        Descriptor made{::open(m_path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600)};
        if (made.fd < 0)
            return errno == EEXIST ? Exists : CannotMake;
        // Where the file system has no flock, no instance can ask for one: all of them watch
        // the lock's stamp instead, as for another host's lock.
        if (::flock(made.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            return Exists;
        struct stat info;
        if (::fstat(made.fd, &info) != 0 || !standsAt(m_path, info))
            return Exists;
        const QByteArray lines = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                                 + QCoreApplication::applicationName().toUtf8() + '\n'
                                 + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
                                 + QSysInfo::bootUniqueId() + '\n';
        // The lines only name the holder: a disk too full to take them does not stop the turn.
        const ssize_t written = ::write(made.fd, lines.constData(), size_t(lines.size()));
        Q_UNUSED(written)
        m_held = info;
        std::swap(m_fd, made.fd);
        return Made;
    }

    Look lookAt(qint64 now)
    {
        m_look = see(now);
        return m_look;
    }

    Look see(qint64 now)
    {
        m_holder = Holder();
        struct stat seen;
        if (::lstat(m_path.constData(), &seen) != 0) {
            if (errno == ENOENT)
                return Gone;
            m_problem = QCoreApplication::translate("SettingsFiles", "its lock \"%1\" cannot be looked at: %2")
                            .arg(m_name, qt_error_string(errno));
            return Standing;
        }
        if (!S_ISREG(seen.st_mode)) {
            m_problem = QCoreApplication::translate("SettingsFiles", "\"%1\", where its lock is made, is %2")
                            .arg(m_name, whatStandsThere(m_path, seen));
            return Standing;
        }
        Descriptor opened{::open(m_path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
        if (opened.fd < 0) {
            if (errno == ENOENT || errno == ELOOP)
                return Gone; // replaced since: looked at again
            m_problem = QCoreApplication::translate("SettingsFiles", "its lock \"%1\" cannot be opened: %2")
                            .arg(m_name, qt_error_string(errno));
            return Standing;
        }
        struct stat info;
        if (::fstat(opened.fd, &info) != 0 || info.st_dev != seen.st_dev || info.st_ino != seen.st_ino)
            return Gone;
        readHolder(opened.fd);
        const int asked = ::flock(opened.fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        if (asked == EWOULDBLOCK)
            return Held;
        if (asked != 0 || m_holder.elsewhere) {
            // Watched: the file itself, its size and its times, by this host's clock.
            const Stamp stamp{info.st_dev,          info.st_ino,          info.st_size,         info.st_mtim.tv_sec,
                              info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
            if (m_watchedSince < 0 || !(stamp == m_stamp)) {
                m_stamp = stamp;
                m_watchedSince = now;
            }
            if (now - m_watchedSince < kSettingsLockWait)
                return Watched;
        }
        // Left over; removed while this instance holds it, so that no instance that holds it
        // meanwhile loses it.
        if (!standsAt(m_path, info))
            return Gone;
        if (::unlink(m_path.constData()) != 0) {
            m_problem = QCoreApplication::translate("SettingsFiles", "its lock \"%1\", left by a run that ended, cannot "
                                                                     "be removed: %2")
                            .arg(m_name, qt_error_string(errno));
            return Standing;
        }
        if (m_watchedSince >= 0) {
            const QString process = holderText();
            reportFileFailure(QCoreApplication::translate("SettingsFiles",
                                                          "The settings lock \"%1\"%2 has not changed in the %3 s it "
                                                          "was watched: it was left by a run that ended, and is removed.")
                                  .arg(m_name, process.isEmpty() ? QString() : QStringLiteral(" of ") + process,
                                       QString::number((now - m_watchedSince) / 1000)));
        }
        m_watchedSince = -1;
        return Removed;
    }

    // "process <pid> on <host>", as the lock's lines say; empty when they name no process.
    QString holderText() const
    {
        return m_holder.pid.isEmpty()
                   ? QString()
                   : QCoreApplication::translate("SettingsFiles", "process %1 on %2").arg(m_holder.pid, m_holder.host);
    }

    // What the lock says of its holder.
    void readHolder(int fd)
    {
        QByteArray text(4096, '\0');
        const ssize_t length = ::read(fd, text.data(), size_t(text.size()));
        text.truncate(length > 0 ? int(length) : 0);
        const QList<QByteArray> lines = text.split('\n');
        m_holder.pid = QString::fromUtf8(lines.value(0));
        m_holder.host = QString::fromUtf8(lines.value(2));
        const QByteArray machine = lines.value(3);
        const QByteArray ours = QSysInfo::machineUniqueId();
        m_holder.elsewhere = !machine.isEmpty() && !ours.isEmpty()
                                 ? machine != ours
                                 : !m_holder.host.isEmpty() && m_holder.host != QSysInfo::machineHostName();
    }

    struct Holder
    {
        QString pid;
        QString host;
        bool elsewhere = false; // the lock is another host's
    };
    struct Stamp
    {
        dev_t device;
        ino_t inode;
        off_t size;
        time_t modified;
        long modifiedNs;
        time_t changed;
        long changedNs;
        bool operator==(const Stamp &other) const
        {
            return device == other.device && inode == other.inode && size == other.size && modified == other.modified
                   && modifiedNs == other.modifiedNs && changed == other.changed && changedNs == other.changedNs;
        }
    };

    QString m_name;
    QByteArray m_path;
    int m_fd = -1;            // the lock, while this instance holds it
    struct stat m_held = {};  // what it is
    Look m_look = Gone;       // what the last look found
    Holder m_holder;          // whose the lock is, by its lines
    QString m_problem;        // what stands at the lock, when it is left alone
    Stamp m_stamp = {};       // the watched lock as it was
    qint64 m_watchedSince = -1;
    qint64 m_cancelledAfter = -1; // how long it waited, when a cancel request ended the wait
};

// Qt reads the settings file again before its write only when the file's size or its
// modification time, in milliseconds, differs from what it saw last. The system stamps files
// with a clock that moves in ticks of several milliseconds, so another instance's write of the
// same size within one tick would go unseen, and Qt would write its own stale values over it.
// Moving the time past the file's own makes every waiting instance read what the last one
// wrote. A file that cannot be stamped is left as it is.
void stampForward(const QString &file)
{
    const QByteArray name = QFile::encodeName(file);
    struct stat now;
    if (::lstat(name.constData(), &now) != 0 || !S_ISREG(now.st_mode))
        return;
    struct timespec stamp;
    ::clock_gettime(CLOCK_REALTIME, &stamp);
    const long long fileNs = now.st_mtim.tv_sec * 1000000000LL + now.st_mtim.tv_nsec;
    long long stampNs = stamp.tv_sec * 1000000000LL + stamp.tv_nsec;
    // A step of a millisecond past the file's own time, the unit Qt compares in.
    if (stampNs < fileNs + 1000000)
        stampNs = fileNs + 1000000;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(stampNs / 1000000000), long(stampNs % 1000000000)}};
    ::utimensat(AT_FDCWD, name.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// The settings file as it was before a write: a second name for the very file (Qt's writer
// puts a new file in place and leaves the old one alone), which takes no room on a full disk;
// where the file system has no second names, a copy written through the checked writer.
class PreviousFile
{
public:
    // `ownTurn`: this instance holds the lock of the file, so that a kept copy found there can
    // only have been left by a run that ended meanwhile.
    PreviousFile(const QString &file, bool ownTurn) : m_file(file), m_copy(file + QStringLiteral(".keep"))
    {
        const QByteArray copy = QFile::encodeName(m_copy);
        struct stat left;
        if (::lstat(copy.constData(), &left) == 0) {
            if (!ownTurn) {
                // Perhaps another instance's copy, of a write going on now: not touched.
                m_state = Busy;
                return;
            }
            // A run ended in the middle of a write: what it kept may be all that is left of the
            // file as it was, so it is set aside, never removed.
            QString error;
            const QString keptAs = kvMoveAside(m_copy, &error);
            if (keptAs.isEmpty())
                qWarning("%s", qPrintable(error));
            else
                qWarning("Settings file %s: an earlier run ended while writing it; the file as it was then is kept as %s",
                         qPrintable(m_file), qPrintable(keptAs));
        }
        if (::lstat(QFile::encodeName(m_file).constData(), &m_before) != 0) {
            m_state = errno == ENOENT ? NoFile : NotKept;
            m_error = qt_error_string(errno);
            return;
        }
        if (::link(QFile::encodeName(m_file).constData(), copy.constData()) == 0) {
            m_state = Kept;
            return;
        }
        const KVFileRead read = kvReadRegularFile(m_file, kMaxSettingsFileSize);
        if (read.status != KVFileRead::Read)
            m_error = read.error;
        else if (kvWriteFileAtomically(m_copy, read.bytes, &m_error))
            m_state = Kept;
    }
    ~PreviousFile()
    {
        if (m_state != Busy)
            ::unlink(QFile::encodeName(m_copy).constData());
    }
    PreviousFile(const PreviousFile &) = delete;
    PreviousFile &operator=(const PreviousFile &) = delete;

    // Puts the file as it was back in place (no file, when there was none); false with
    // *error set when that cannot be done.
    bool putBack(QString *error)
    {
        const QByteArray file = QFile::encodeName(m_file);
        if (m_state != NoFile && stillInPlace())
            return true; // the writer failed before it put anything in place
        switch (m_state) {
        case Kept:
            if (::rename(QFile::encodeName(m_copy).constData(), file.constData()) == 0)
                return true;
            *error = qt_error_string(errno);
            return false;
        case NoFile:
            if (::unlink(file.constData()) == 0 || errno == ENOENT)
                return true;
            *error = qt_error_string(errno);
            return false;
        case NotKept:
        case Busy:
            break;
        }
        *error = QCoreApplication::translate("SettingsFiles", "no copy of it could be kept (%1)").arg(m_error);
        return false;
    }

    bool hadFile() const { return m_state != NoFile; }
    // Another write's kept copy stands where this one would keep its own.
    bool busy() const { return m_state == Busy; }

private:
    // The very file there was, unchanged, still stands at the name.
    bool stillInPlace() const
    {
        struct stat now;
        return ::lstat(QFile::encodeName(m_file).constData(), &now) == 0 && now.st_dev == m_before.st_dev
               && now.st_ino == m_before.st_ino && now.st_size == m_before.st_size
               && now.st_mtim.tv_sec == m_before.st_mtim.tv_sec && now.st_mtim.tv_nsec == m_before.st_mtim.tv_nsec;
    }

    enum State { Kept, NoFile, NotKept, Busy };
    QString m_file;
    QString m_copy;
    State m_state = NotKept;
    QString m_error;
    struct stat m_before = {};
};

} // namespace

void setSettingsClockForTests(const std::function<qint64()> &milliseconds)
{
    g_clock = milliseconds;
    g_waitsCancelled = false;
}

QStringList userSettingsFiles()
{
    const QString folder = configFolder();
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    QStringList files{folder + QStringLiteral("/Mereton/Quadrel.conf"), folder + QStringLiteral("/Mereton/") + program
                          + QStringLiteral(".conf"),
                      folder + QStringLiteral("/Odq/") + program + QStringLiteral(".conf"),
                      folder + QStringLiteral("/Mereton.conf"), folder + QStringLiteral("/Odq.conf"),
                      folder + QStringLiteral("/QtProject.conf")};
    files.removeDuplicates();
    return files;
}

void checkSettingsFiles(const QStringList &files)
{
    for (const QString &file : files) {
        const KVFileRead read = kvReadRegularFile(file, kMaxSettingsFileSize);
        if (read.status != KVFileRead::Refused)
            continue;
        // What stands there is the user's: set aside whole, never opened nor written over.
        QString error;
        const QString keptAs = kvMoveAside(file, &error);
        if (!keptAs.isEmpty()) {
            qWarning("Settings file %s; it is kept as %s and its settings are not used", qPrintable(read.error),
                     qPrintable(keptAs));
            continue;
        }
        qWarning("Settings file %s; %s: the settings files are neither read nor written in this run",
                 qPrintable(read.error), qPrintable(error));
        useSettingsOfThisRunOnly();
        return;
    }
}

bool syncSettings(QSettings &settings)
{
    return syncSettings(settings, nullptr);
}

bool syncSettings(QSettings &settings, const std::function<void()> &change)
{
    const QString path = settings.fileName();
    // Qt's writer replaces the file that a link names (a settings file kept elsewhere), so
    // that file is the one kept and checked.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString target = canonical.isEmpty() ? path : canonical;
    // Changes made only in this instance's turn: without it none are made, and nothing is
    // left for Qt to write when `settings` ends.
    const QString dropped = change ? QCoreApplication::translate("SettingsFiles", "; the changes of this run are dropped")
                                   : QString();
    QString problem;
    {
        // Other instances of the program write the same file (each at its close): one keeping,
        // writing and checking at a time, so that none takes another's kept copy for one left by
        // an ended run, or another's values for a write that failed. Qt's own lock covers only
        // its write. Without the lock (a folder that takes no file) the write goes on alone; an
        // instance that cannot have its turn does not write at all.
        SettingsLock lock(target + QStringLiteral(".keep.lock"));
        const SettingsLock::Turn turn = lock.take();
        if (turn == SettingsLock::Busy || turn == SettingsLock::Occupied || turn == SettingsLock::Cancelled) {
            reportFileFailure(QCoreApplication::translate("SettingsFiles", "The settings are not saved to \"%1\": %2.")
                                  .arg(path, lock.why(dropped)));
            return false;
        }
        if (turn == SettingsLock::Taken)
            stampForward(target);
        PreviousFile previous(target, turn == SettingsLock::Taken);
        if (previous.busy()) {
            reportFileFailure(QCoreApplication::translate("SettingsFiles",
                                                          "The settings are not saved to \"%1\": another write of it "
                                                          "keeps the file as it was in %2, and it cannot be told "
                                                          "whether that write still runs%3.")
                                  .arg(path, target + QStringLiteral(".keep"), dropped));
            return false;
        }
        if (change)
            change();
        // The status stays at the first error it took (a settings object without an
        // organisation name starts with one): only one that the sync brought counts.
        const bool failedBefore = settings.status() == QSettings::AccessError;
        settings.sync();
        if (!failedBefore && settings.status() == QSettings::AccessError)
            problem = QCoreApplication::translate("SettingsFiles", "the file cannot be written");
        else
            problem = differenceFromMemory(path, target);
        if (problem.isEmpty())
            return true;
        QString error;
        if (!previous.putBack(&error))
            problem += QCoreApplication::translate("SettingsFiles", "; the file as it was cannot be put back: %1").arg(error);
        else if (previous.hadFile())
            problem += QCoreApplication::translate("SettingsFiles", "; the file as it was is kept");
        else
            problem += QCoreApplication::translate("SettingsFiles", "; no file is left in its place");
    }
    reportFileFailure(
        QCoreApplication::translate("SettingsFiles", "The settings are not saved to \"%1\": %2.").arg(path, problem));
    return false;
}
