// The stand-in journals: keep the most recent messages for reading back, print nothing.
// Internal to kvicore; one template serves the application and the document journal.
#pragma once

#include "IVeskJournal.h"

#include <deque>
#include <mutex>

// Keeps up to maxMessages texts in arrival order behind one mutex, so each member may be called
// from any thread; once the limit is passed, the oldest text goes first.
template <class I>
class KVJournal final : public CKVUnknownImpl<I>
{
public:
    static constexpr int maxMessages = 1000;

    void message(const CXStringW &text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(text);
        // With 1000 held, the 1001st message pops the oldest, which leaves 1000.
        while (int(m_messages.size()) > maxMessages)
            m_messages.pop_front();
    }
    int messageCount() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_messages.size());
    }
    std::vector<CXStringW> lastMessages(int count) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A negative count means all of them, and a larger count is clamped: asking for 5 with 3
        // held answers those 3, oldest first.
        const size_t n = count < 0 ? m_messages.size() : std::min(m_messages.size(), size_t(count));
        return std::vector<CXStringW>(m_messages.end() - std::ptrdiff_t(n), m_messages.end());
    }
    void clearMessages() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.clear();
    }

protected:
    int queryImpl(const KVTypeRecord &type, void **out) override
    {
        // The caller gets a reference that it must release.
        if (out && type == KV_TYPEOF(IVeskJournal)) {
            *out = static_cast<I *>(this);
            this->AddRef();
            return 1;
        }
        return CKVUnknownImpl<I>::queryImpl(type, out);
    }

private:
    std::mutex m_mutex;
    std::deque<CXStringW> m_messages;
};
