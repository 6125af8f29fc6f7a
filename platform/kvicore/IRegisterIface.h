// Registry of interfaces published by the platform application object, found by type record.
// The platform publishes its application journal IVeskApJournal here; modules may add their own.
#pragma once

#include "IKVUnknown.h"

struct KVICORE_EXPORT IRegisterIface : IKVUnknown
{
    KV_DECLARE_INTERFACE(IRegisterIface)
    // Answers non-zero and the interface registered for `type` (compared by name) with a
    // reference added in *out, else 0 and null. The registered object is asked for `type`
    // with its own QueryInterface.
    virtual int getIface(const KVTypeRecord &type, void **out) = 0;
    // Registers `object` under `type`, replacing an earlier one; the registry keeps a
    // reference until the entry is replaced or removed. A null object removes the entry.
    // Refused (0) when `object` does not answer `type`.
    virtual int registerIface(const KVTypeRecord &type, IKVUnknown *object) = 0;
protected:
    ~IRegisterIface() = default;
};
