// The platform's document manager: the open documents and the active one.
// Each document has a component object that answers the document journal IVeskDocJournal.
#pragma once

#include "CXString.h"
#include "IKVUnknown.h"

#include <memory>
#include <vector>

class KVICORE_EXPORT VeskApDocument
{
public:
    VeskApDocument(const VeskApDocument &) = delete;
    VeskApDocument &operator=(const VeskApDocument &) = delete;

    const CXStringW &name() const { return m_name; }
    // The document's component object with a reference added for the caller.
    IKVUnknown *componentObject();

private:
    friend class VeskApDocManager;
    explicit VeskApDocument(const CXStringW &name);
    ~VeskApDocument();

    CXStringW m_name;
    IKVUnknown *m_object; // one reference, dropped by the destructor
};

class KVICORE_EXPORT VeskApDocManager
{
public:
    VeskApDocManager();
    ~VeskApDocManager();
    VeskApDocManager(const VeskApDocManager &) = delete;
    VeskApDocManager &operator=(const VeskApDocManager &) = delete;

    // The active document, or null when no document is open.
    VeskApDocument *activeDocument() const { return m_active; }
    // Opens a document; it becomes the active one. The manager owns it.
    VeskApDocument *addDocument(const CXStringW &name);
    // Closes a document of this manager; the last remaining one becomes active.
    bool closeDocument(VeskApDocument *document);
    // Makes a document of this manager the active one.
    bool setActiveDocument(VeskApDocument *document);
    int documentCount() const { return int(m_documents.size()); }
    VeskApDocument *document(int index) const;

private:
    struct Deleter { void operator()(VeskApDocument *d) const; };
    std::vector<std::unique_ptr<VeskApDocument, Deleter>> m_documents;
    VeskApDocument *m_active = nullptr;
};

// The document manager of the platform application object in theOnlyIApp, or null
// while there is none.
KVICORE_EXPORT VeskApDocManager *VeskDocManager();
