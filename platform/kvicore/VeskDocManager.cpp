/*
 * Keeps the platform's open documents in creation order and tracks which one is active. Each
 * document owns one reference to its journal component object. addDocument appends a document and
 * makes it active. closeDocument removes one and, if it was active, makes the last remaining
 * document active. Every lookup compares raw pointers against the owned list, so a pointer from
 * another manager is refused.
 */
#include "VeskDocManager.h"

#include "IApp.h"
#include "KVJournal.h"

#include <algorithm>

VeskApDocument::VeskApDocument(const CXStringW &name)
    : m_name(name), m_object(new KVJournal<IVeskDocJournal>)
{
}

VeskApDocument::~VeskApDocument()
{
    // Drops the single reference taken at construction; callers of componentObject hold references
    // of their own.
    m_object->Release();
}

IKVUnknown *VeskApDocument::componentObject()
{
    // The caller gets its own reference and must release it.
    m_object->AddRef();
    return m_object;
}

// Out of line, so deletion runs where the private destructor is reachable through the friend
// class.
void VeskApDocManager::Deleter::operator()(VeskApDocument *d) const
{
    delete d;
}

VeskApDocManager::VeskApDocManager() = default;
VeskApDocManager::~VeskApDocManager() = default;

VeskApDocument *VeskApDocManager::addDocument(const CXStringW &name)
{
    m_documents.emplace_back(new VeskApDocument(name));
    m_active = m_documents.back().get();
    return m_active;
}

bool VeskApDocManager::closeDocument(VeskApDocument *document)
{
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [document](const auto &d) { return d.get() == document; });
    // A null pointer never matches an owned document, so both cases answer false.
    if (!document || it == m_documents.end())
        return false;
    const bool wasActive = m_active == document;
    m_documents.erase(it);
    if (wasActive)
        m_active = m_documents.empty() ? nullptr : m_documents.back().get();
    return true;
}

bool VeskApDocManager::setActiveDocument(VeskApDocument *document)
{
    for (const auto &d : m_documents) {
        if (d.get() == document) {
            m_active = document;
            return true;
        }
    }
    return false;
}

VeskApDocument *VeskApDocManager::document(int index) const
{
    // Out-of-range indexes, negatives included, give null rather than throwing.
    return index >= 0 && index < documentCount() ? m_documents[size_t(index)].get() : nullptr;
}

VeskApDocManager *VeskDocManager()
{
    IApp *app = theOnlyIApp;
    return app ? app->docManager() : nullptr;
}
