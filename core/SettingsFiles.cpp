#include "SettingsFiles.h"

#include "StatusJournal.h"

#include <KVFile.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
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

// The settings file as it was before a write: a second name for the very file (Qt's writer
// puts a new file in place and leaves the old one alone), which takes no room on a full disk;
// where the file system has no second names, a copy written through the checked writer.
// How long a write waits for its turn while other instances write the same file (a few
// milliseconds each, many instances ending at once at log-out among them). A lock of this
// host counts as left over only when its process is gone, however old it is; a lock of
// another host (a home folder shared by several machines), whose process cannot be asked
// after, when nobody has touched it for that long.
constexpr int kSettingsLockWait = 60000;
int g_turnWait = kSettingsLockWait;

enum class Turn { Taken, NoLock, Busy };

// What a settings lock says of its holder: Qt writes the process's number, the program, the
// host's name and the machine's identity, one to a line.
struct LockHolder
{
    QString pid;
    QString host;
    bool elsewhere = false; // the lock is another host's
    qint64 untouchedMs = 0; // since the lock was last written
};

// The holder of the lock `file`; false when it cannot be read.
bool readLockHolder(const QString &file, LockHolder *holder)
{
    const KVFileRead read = kvReadRegularFile(file, 4096);
    struct stat info;
    if (read.status != KVFileRead::Read || ::lstat(QFile::encodeName(file).constData(), &info) != 0)
        return false;
    const QList<QByteArray> lines = read.bytes.split('\n');
    holder->pid = QString::fromUtf8(lines.value(0));
    holder->host = QString::fromUtf8(lines.value(2));
    const QByteArray machine = lines.value(3);
    const QByteArray ours = QSysInfo::machineUniqueId();
    holder->elsewhere = !machine.isEmpty() && !ours.isEmpty()
                            ? machine != ours
                            : !holder->host.isEmpty() && holder->host != QSysInfo::machineHostName();
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A host whose clock runs ahead stamps its locks in the future: far from now either way counts.
    holder->untouchedMs = qAbs((now.tv_sec - info.st_mtim.tv_sec) * 1000LL + (now.tv_nsec - info.st_mtim.tv_nsec) / 1000000);
    return true;
}

// Waits for this instance's turn to write the settings file that `lock` guards. Each try comes
// after a pause of its own random length: instances that began to wait together would
// otherwise try in step, and the same ones would miss their turn each time. NoLock: the lock
// cannot be made at all (a folder that takes no file); Busy: other instances held it all the
// time allowed (`holder` then says whose the lock is). A lock another host left is removed
// and named. `name`: the lock's file.
Turn takeTurn(QLockFile &lock, const QString &name, LockHolder *holder)
{
    lock.setStaleLockTime(0);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lock.tryLock(0))
            return Turn::Taken;
        if (lock.error() != QLockFile::LockFailedError)
            return Turn::NoLock;
        const bool known = readLockHolder(name, holder);
        if (known && holder->elsewhere && holder->untouchedMs >= kSettingsLockWait && lock.removeStaleLockFile()) {
            reportFileFailure(QCoreApplication::translate("SettingsFiles",
                                                          "The settings lock \"%1\" of process %2 on %3, untouched "
                                                          "for %4 s, was left by a run that ended there: it is removed.")
                                  .arg(name, holder->pid, holder->host, QString::number(holder->untouchedMs / 1000)));
            continue;
        }
        if (waited.elapsed() >= g_turnWait) {
            if (!known)
                *holder = LockHolder();
            return Turn::Busy;
        }
        QThread::msleep(QRandomGenerator::global()->bounded(5u, 60u));
    }
}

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

void setSettingsTurnWaitForTests(int milliseconds)
{
    g_turnWait = milliseconds > 0 ? milliseconds : kSettingsLockWait;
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
        const QString lockName = target + QStringLiteral(".keep.lock");
        QLockFile lock(lockName);
        LockHolder holder;
        const Turn turn = takeTurn(lock, lockName, &holder);
        if (turn == Turn::Busy) {
            const QString held = holder.pid.isEmpty() ? QString()
                                                      : QCoreApplication::translate("SettingsFiles",
                                                                                    " (\"%1\" is held by process %2 on %3)")
                                                            .arg(lockName, holder.pid, holder.host);
            reportFileFailure(QCoreApplication::translate("SettingsFiles",
                                                          "The settings are not saved to \"%1\": other instances of "
                                                          "the program have been writing it for %2 s%3%4.")
                                  .arg(path, QString::number(g_turnWait / 1000), held, dropped));
            return false;
        }
        if (turn == Turn::Taken)
            stampForward(target);
        PreviousFile previous(target, turn == Turn::Taken);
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
