#include "RecoveryCopy.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

QByteArray recoveryStamp(std::time_t when)
{
    std::tm local = {};
    char text[32] = {};
    if (!::localtime_r(&when, &local) || std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) == 0)
        return QByteArray("00000000-000000");
    return QByteArray(text);
}

QByteArray recoveryFileName(const QString &title, const QByteArray &stamp, int number)
{
    QByteArray tail = '-' + stamp;
    if (number > 1)
        tail += '-' + QByteArray::number(number);
    tail += ".dxf";
    const int dot = title.lastIndexOf(QLatin1Char('.'));
    QByteArray base = QFile::encodeName(dot > 0 ? title.left(dot) : title);
    const int room = qMax(0, kMaxFileNameBytes - tail.size());
    if (base.size() > room) {
        // Cut before the character that would not fit whole: never inside
        // one (continuation bytes are 10xxxxxx).
        int cut = room;
        while (cut > 0 && (uchar(base.at(cut)) & 0xC0) == 0x80)
            --cut;
        base.truncate(cut);
    }
    return base + tail;
}

QString oversizedCopyNote(const QString &title, const QByteArray &path, quint64 limit)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || quint64(st.st_size) <= limit)
        return QString();
    const quint64 mib = quint64(1) << 20;
    const QString size = limit % mib == 0 ? QStringLiteral("%1 MiB").arg(limit / mib) : QStringLiteral("%1 bytes").arg(limit);
    return QCoreApplication::translate("RecoveryCopy",
                                       "The recovery copy of \"%1\" is larger than %2, which Quadrel does not open: "
                                       "%3 keeps the drawing, to be cut down with another program.")
        .arg(title, size, QFile::decodeName(path));
}

int makeRecoveryFolder(const QByteArray &path)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    // The parents first, each as far as it is missing.
    for (int slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        const QByteArray parent = path.left(slash);
        if (::mkdir(parent.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    if (::mkdir(path.constData(), 0700) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    // Made meanwhile by another instance, or a name that is no folder (a
    // dangling link, say).
    if (::stat(path.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

QByteArray temporaryFolder()
{
    // A relative TMPDIR is invalid: it would name a folder under whatever folder the program runs in.
    const char *folder = std::getenv("TMPDIR");
    return folder && *folder == '/' ? QByteArray(folder) : QByteArray(kSystemTemporaryFolder);
}

PrivateFileMask::PrivateFileMask()
    : m_saved(::umask(077))
{
}

PrivateFileMask::~PrivateFileMask()
{
    ::umask(m_saved);
}
