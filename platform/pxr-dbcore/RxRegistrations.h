// Which library each registration in the shared registries belongs to, so that
// unloading a module takes back everything it registered before its code goes.
#pragma once

#include "RxObject.h"

#include <vector>

// Keeps a function out of its callers, so that its return address names them.
#define OD_NOINLINE __attribute__((noinline))

// Used inside the platform library only (the linker and the registries).
class OdRxRegistrations
{
public:
    // The base address of the loaded library holding `address`; null for none.
    static const void *libraryAt(const void *address);
    // The library of the code behind `object`: where its virtual table lives.
    static const void *libraryOf(const OdRxObject *object);
    // The owner of a registration made by the code at `caller`: the library of
    // the innermost Scope on this thread when there is one, else the caller's.
    static const void *ownerFor(const void *caller);

    // While alive, registrations made on this thread belong to `library` (null:
    // to nobody); the linker holds one while a module starts or stops.
    class Scope
    {
    public:
        explicit Scope(const void *library);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        bool m_wasActive;
        const void *m_previous;
    };

    // Makes `dictionary` a registry of the system, whose entries know their owner.
    static void markShared(OdRxDictionary *dictionary);
    // Puts `cls` into the class dictionary as registered by `owner`.
    static void putClass(OdRxClass *cls, const void *owner);

    // Takes out of the class dictionary, the system registry, the service
    // dictionary, the protocol extensions and the command stack what `library`
    // registered or what runs its code. Answers the objects taken out: let them
    // go while the library is still loaded.
    static std::vector<OdRxObjectPtr> takeBack(const void *library);

private:
    static void takeBackClasses(const void *library, std::vector<OdRxObjectPtr> &taken);
    static void takeBackEntries(OdRxDictionary *dictionary, const void *library, std::vector<OdRxObjectPtr> &taken);
    static void takeBackCommands(const void *library, std::vector<OdRxObjectPtr> &taken);
};
