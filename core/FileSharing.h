// Share modes of the file streams over open-file-description locks: an open
// stream marks what it does with the file and what it denies to others, and an
// open fails when its marks and those of other openers of the file conflict,
// whether they are streams of this process or of another.
#pragma once

// How a stream uses its file: the access it has and the share mode it opened with.
struct FileSharingRequest
{
    bool fdReads = false;  // the descriptor was opened for reading
    bool fdWrites = false; // ... for writing
    bool reads = false;    // the stream's access mode holds the read bit
    bool writes = false;   // ... the write bit
    int shareMode = 0;     // OdFile::FileShareMode
};

// Marks the open file `fd` for `request` and checks it against the other
// openers. Answers 0 on success, EBUSY for a sharing violation, or the errno
// of a lock call that failed for another reason. A file system without locks
// answers 0: sharing is then not enforced. The marks go with the descriptor.
int acquireFileSharing(int fd, const FileSharingRequest &request);
