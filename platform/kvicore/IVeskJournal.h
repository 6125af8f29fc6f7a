// Journals of the platform: where status texts of the application and of documents go.
// The journals keep the most recent messages (for reading back) and print nothing.
#pragma once

#include "CXString.h"
#include "IKVUnknown.h"

#include <vector>

struct KVICORE_EXPORT IVeskJournal : IKVUnknown
{
    KV_DECLARE_INTERFACE(IVeskJournal)
    // Records one message.
    virtual void message(const CXStringW &text) = 0;
    // Number of messages kept (the oldest are dropped beyond a fixed limit).
    virtual int messageCount() = 0;
    // The last `count` messages kept, oldest first; all of them for a negative count.
    virtual std::vector<CXStringW> lastMessages(int count) = 0;
    virtual void clearMessages() = 0;
protected:
    ~IVeskJournal() = default;
};

// The application's journal, reached through IRegisterIface of the platform application object.
struct KVICORE_EXPORT IVeskApJournal : IVeskJournal
{
    KV_DECLARE_INTERFACE(IVeskApJournal)
protected:
    ~IVeskApJournal() = default;
};

// A document's journal, reached through the document's component object.
struct KVICORE_EXPORT IVeskDocJournal : IVeskJournal
{
    KV_DECLARE_INTERFACE(IVeskDocJournal)
protected:
    ~IVeskDocJournal() = default;
};
