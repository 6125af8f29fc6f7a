// The 16 hidden names beside a file that a write of it takes first
// (".<name>.~quadrel-<user id>-0" to "-15"), all taken while a
// TakenHiddenPlaces lives: by this user's files, each held (flock) as a
// running writer holds its own, or by files given to another user.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class TakenHiddenPlaces
{
public:
    static constexpr int kPlaces = 16;

    // The hidden name of place `place` of this user's writes of `name`, without the folder.
    static QString placeName(const QString &name, int place)
    {
        return QStringLiteral(".%1.~quadrel-%2-%3").arg(name).arg(::geteuid()).arg(place);
    }

    // Fills the places beside `name` in `folder` with files holding `content`:
    // held by this process when `owner` is this user, else given to `owner`.
    TakenHiddenPlaces(const QString &folder, const QString &name, uid_t owner, const QByteArray &content)
    {
        m_set = true;
        for (int place = 0; place < kPlaces && m_set; ++place) {
            QFile file(QDir(folder).filePath(placeName(name, place)));
            m_set = file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
            file.close();
            const int fd = m_set ? ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC) : -1;
            if (fd >= 0)
                m_held.push_back(fd);
            m_set = fd >= 0
                    && (owner == ::geteuid() ? ::flock(fd, LOCK_EX | LOCK_NB) == 0 : ::fchown(fd, owner, gid_t(-1)) == 0);
        }
    }
    ~TakenHiddenPlaces()
    {
        for (int fd : m_held)
            ::close(fd);
    }
    TakenHiddenPlaces(const TakenHiddenPlaces &) = delete;
    TakenHiddenPlaces &operator=(const TakenHiddenPlaces &) = delete;

    // Whether every place was taken as asked.
    bool isSet() const { return m_set; }

private:
    std::vector<int> m_held;
    bool m_set = false;
};
