// Writing a whole file without risking what has its name: the new content goes
// to a file out of sight in the same folder (OdPendingFile), which takes the name
// only once it is completely written. Replacing an existing file keeps that file
// open meanwhile, so that its share-mode marks keep other openers out as long as
// the rewrite lasts; a new file takes a name only while no file has it.
#pragma once

#include <OdPendingFile.h>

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
    // The folder part of `path` ("." for a bare name, "/" for a name in the root).
    static std::string folderOf(const std::string &path);

    // Starts a new file for `target`, at which nothing stands: it gets mode 0666
    // less the umask, and the name at the commit only if no file has it by then.
    // Answers the descriptor of the file (open for reading and writing), or -1 with errno set.
    int startNew(const std::string &target);
    // Starts replacing `target`, a regular file open as `original`: makes the
    // new file with the target's owner (where allowed: only an administrator may
    // give a file away), its group (where allowed: its owner or a member of it
    // may set it), its mode, every extended attribute it has but those the
    // system gives (security.*), exactly its access control list and user
    // attributes (what the new file got from a folder's default list and the old
    // file lacked is removed), and the inode flags (chattr) a user may set.
    // Takes `original` over. Answers the descriptor of the new file, or -1 with
    // errno set, leaving `original` to the caller.
    int start(const std::string &target, int original, uid_t owner, gid_t group, mode_t mode);
    // What the replacement could not keep of the file it replaces (its owner and
    // set-ID bits, its group, extended attributes, inode flags), worded for the
    // user, with the owner and group the new file has; empty when it kept everything.
    // Set by start, kept after the commit for the caller to tell.
    const std::string &notKept() const { return m_notKept; }
    bool isActive() const { return m_file.isActive(); }
    // Tells the new file of bytes just written to it (OdPendingFile::noteWritten).
    void noteWritten(const void *data, size_t count) { m_file.noteWritten(data, count); }
    // Why the last start or commit failed, when its errno alone does not say it; empty otherwise.
    const std::string &failure() const { return m_file.failure(); }
    // Puts the new file in the target's place, after writing it to disk when
    // `sync`; a new file fails with EEXIST when its name was taken meanwhile.
    // Closes the file in any case; on failure it is removed and the target left
    // as it was. Answers 0 or an errno.
    int commit(bool sync);
    // Closes and removes the new file; the target stays as it was.
    void abandon();

private:
    void finish();

    OdPendingFile m_file;
    int m_original = -1;
    std::string m_notKept;
};
