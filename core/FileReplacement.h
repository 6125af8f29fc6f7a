// Rewriting a whole existing file without risking its old content: the new
// content goes to a temporary file beside it, which takes the file's name only
// once it is completely written. The old file stays open meanwhile, so that its
// share-mode marks keep other openers out as long as the rewrite lasts.
#pragma once

#include <string>

#include <sys/types.h>

class FileReplacement
{
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // The file a name leads to: symbolic links followed, a dangling one to the
    // name it points at. The name itself when it is no link.
    static std::string resolveLinks(const std::string &path);

    // Starts replacing `target`, a regular file open as `original`: makes the
    // temporary file with the target's owner (where allowed) and mode. Takes
    // `original` over. Answers the descriptor of the temporary file (open for
    // reading and writing), or -1 with errno set, leaving `original` to the caller.
    int start(const std::string &target, int original, uid_t owner, gid_t group, mode_t mode);
    bool isActive() const { return m_original >= 0; }
    // Puts the temporary file, open as `fd`, in the target's place, after
    // writing it to disk when `sync`. Closes `fd` in any case; on failure the
    // temporary file is removed and the target left as it was. Answers 0 or an errno.
    int commit(int fd, bool sync);
    // Closes `fd` and removes the temporary file; the target stays as it was.
    void abandon(int fd);

private:
    void finish();

    std::string m_target;
    std::string m_temporary;
    int m_original = -1;
};
