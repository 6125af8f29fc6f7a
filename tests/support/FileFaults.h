// Faults of the platform's file helpers (OdFileFaults) for the time this lives,
// taken back on every way out.
#pragma once

#include <OdPendingFile.h>

class FileFaults
{
public:
    explicit FileFaults(const OdFileFaults &faults) { odSetFileFaultsForTests(faults); }
    ~FileFaults() { odSetFileFaultsForTests(OdFileFaults()); }
    FileFaults(const FileFaults &) = delete;
    FileFaults &operator=(const FileFaults &) = delete;
};
