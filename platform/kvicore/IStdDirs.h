// Standard folders of the platform, such as "SHX" for shape fonts.
// Each entry is a ';'-separated list of absolute folders; an empty part stands for the current folder.
#pragma once

#include "IKVUnknown.h"
#include "KVVariant.h"

struct KVICORE_EXPORT IStdDirs : IKVUnknown
{
    KV_DECLARE_INTERFACE(IStdDirs)
    // Reads the entry `name` (compared without regard to case) into `value` as narrow
    // text, or as wide text when `value` was preset to KVT_WSTR; `flags` is reserved
    // (pass 0). Non-zero when the entry exists.
    virtual int getDir(const char *name, tagKVVARIANT *value, int flags) = 0;
protected:
    ~IStdDirs() = default;
};
