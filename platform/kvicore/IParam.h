// Parameter trees of the platform: named values and named child parameters.
// IParam is one node; IConfigParam is the root of the configuration tree; IKVEnumNames lists names.
#pragma once

#include "IKVUnknown.h"
#include "KVVariant.h"

// Enumerates names (of child parameters or of values), taken when the enumerator was made.
struct KVICORE_EXPORT IKVEnumNames : IKVUnknown
{
    KV_DECLARE_INTERFACE(IKVEnumNames)
    // Delivers up to `count` names into `names` and the number delivered into
    // `*fetched` (when not null); answers that number, so 0 once no name is left.
    // Callers ask one at a time: Next(1, &name, nullptr).
    virtual int Next(unsigned long count, CXString *names, unsigned long *fetched) = 0;
    // Starts again from the first name.
    virtual void Reset() = 0;
protected:
    ~IKVEnumNames() = default;
};

// One node of a parameter tree. Names are narrow (UTF-8) texts compared case-sensitively.
// The slot order is fixed: outside modules implement this interface too.
struct KVICORE_EXPORT IParam : IKVUnknown
{
    KV_DECLARE_INTERFACE(IParam)
    // 1. The node's own name; answers non-zero.
    virtual int name(CXString *out) = 0;
    // 2. The child named `name` with a reference added, or null. `name` may be a
    //    backslash-separated path ("a\\b\\c"). With `create` non-zero missing nodes are made.
    virtual IParam *child(const char *name, int create) = 0;
    // 3. Number of direct children.
    virtual int childCount() = 0;
    // 4. Removes a direct child and everything below it; non-zero when there was one.
    virtual int removeChild(const char *name) = 0;
    // 5. Enumerator of the direct children's names in tree order (reference added), or null.
    virtual IKVEnumNames *children() = 0;
    // 6. Reads the value `name` into `value`; non-zero when present. A variant preset to
    //    KVT_WSTR (CKVVariant::requestWide) receives text as wide text, otherwise as narrow text.
    //    `value` is cleared first; on failure it stays empty.
    virtual int getValue(const char *name, tagKVVARIANT *value) = 0;
    // 7. Stores a copy of `value` under `name`; non-zero on success.
    virtual int setValue(const char *name, const tagKVVARIANT *value) = 0;
    // 8. Number of values of this node.
    virtual int valueCount() = 0;
    // 9. Removes the value `name`; non-zero when there was one.
    virtual int removeValue(const char *name) = 0;
    // 10. Enumerator of this node's value names in tree order (reference added), or null.
    virtual IKVEnumNames *values() = 0;
    // 11. Writes pending changes where the tree is stored (the profile); non-zero on success
    //     or when there is nothing to write.
    virtual int flush() = 0;
protected:
    ~IParam() = default;
};

// The root of the platform's configuration tree (children such as "PrefTree" and
// "configman"). Lookups by backslash path: child("configman\\commands\\license_agreement_link", 0).
struct KVICORE_EXPORT IConfigParam : IParam
{
    KV_DECLARE_INTERFACE(IConfigParam)
protected:
    ~IConfigParam() = default;
};
