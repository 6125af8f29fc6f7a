// The per-user profile of the platform application object: named sections of values.
// Sections are IParam nodes without children; the profile is kept in a file between runs.
#pragma once

#include "IParam.h"

struct KVICORE_EXPORT IProfile : IKVUnknown
{
    KV_DECLARE_INTERFACE(IProfile)
    // The section `name` with a reference added. With `create` non-zero a missing
    // section is made, so the answer is null only for an empty name; with `create`
    // zero a missing section answers null.
    virtual IParam *section(const char *name, int create) = 0;
    // Enumerator of the section names (reference added).
    virtual IKVEnumNames *sections() = 0;
    // Removes a section and its values; non-zero when there was one.
    virtual int removeSection(const char *name) = 0;
    // Writes the profile file when something changed; non-zero on success or when
    // nothing had to be written.
    virtual int flush() = 0;
protected:
    ~IProfile() = default;
};
