// Reference counting and interface query shared by every component interface.
// Interfaces are identified by a type record whose name is compared as text.
#pragma once

#include "kvicore_global.h"

#include <atomic>
#include <cstring>

// Identifies an interface; two records mean the same interface when their names match.
struct KVTypeRecord
{
    const char *name;
    bool operator==(const KVTypeRecord &other) const { return std::strcmp(name, other.name) == 0; }
    bool operator!=(const KVTypeRecord &other) const { return !(*this == other); }
};

// Declares the type record of an interface inside its definition.
#define KV_DECLARE_INTERFACE(I) \
    static const KVTypeRecord &kvType() { static const KVTypeRecord r{#I}; return r; }

// The type record of an interface, for QueryInterface.
#define KV_TYPEOF(I) (I::kvType())

struct KVICORE_EXPORT IKVUnknown
{
    KV_DECLARE_INTERFACE(IKVUnknown)
    virtual long AddRef() = 0;
    virtual long Release() = 0;
    // Answers non-zero and a reference-added pointer for a known interface, else 0 and null.
    virtual int QueryInterface(const KVTypeRecord &type, void **out) = 0;
protected:
    ~IKVUnknown() = default;
};

// Implements the three IKVUnknown operations for one interface I.
// Starts with one reference and deletes itself when the last one is dropped.
// kvicore objects start with one reference (the maker's, adopted as in KVPtr(new X)),
// unlike the drawing SDK's objects, which start at 0 and gain the first one from their holder.
template <class I>
class CKVUnknownImpl : public I
{
public:
    CKVUnknownImpl() = default;
    CKVUnknownImpl(const CKVUnknownImpl &) = delete;
    CKVUnknownImpl &operator=(const CKVUnknownImpl &) = delete;
    virtual ~CKVUnknownImpl() = default;

    long AddRef() override { return addRefImpl(); }
    long Release() override { return releaseImpl(); }
    int QueryInterface(const KVTypeRecord &type, void **out) override { return queryImpl(type, out); }

    long refCount() const { return m_refs.load(); }

protected:
    virtual long addRefImpl() { return ++m_refs; }
    virtual long releaseImpl()
    {
        const long left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    virtual int queryImpl(const KVTypeRecord &type, void **out)
    {
        if (!out)
            return 0;
        if (type == KV_TYPEOF(I) || type == KV_TYPEOF(IKVUnknown)) {
            *out = static_cast<I *>(this);
            AddRef();
            return 1;
        }
        *out = nullptr;
        return 0;
    }

private:
    std::atomic<long> m_refs{1};
};

// Holds one reference to a component object and drops it on every way out.
template <class I>
class KVPtr
{
public:
    KVPtr() = default;
    // Takes over a reference the caller already owns.
    explicit KVPtr(I *adopted) : m_p(adopted) {}
    KVPtr(const KVPtr &o) : m_p(o.m_p) { if (m_p) m_p->AddRef(); }
    KVPtr(KVPtr &&o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    KVPtr &operator=(KVPtr o) noexcept { std::swap(m_p, o.m_p); return *this; }
    ~KVPtr() { reset(); }

    // Queries `from` for I; empty when `from` is null or lacks the interface.
    template <class From>
    static KVPtr query(From *from)
    {
        KVPtr result;
        if (from) {
            void *p = nullptr;
            if (from->QueryInterface(KV_TYPEOF(I), &p) && p)
                result.m_p = static_cast<I *>(p);
        }
        return result;
    }

    void reset() { if (m_p) { I *p = m_p; m_p = nullptr; p->Release(); } }
    I *get() const { return m_p; }
    I *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Gives up the reference to the caller.
    I *detach() { I *p = m_p; m_p = nullptr; return p; }

private:
    I *m_p = nullptr;
};
