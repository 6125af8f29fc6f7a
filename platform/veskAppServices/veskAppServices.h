// The maker's layer over the platform's example application services: seven
// operations its libraries call on whatever application services they get.
#pragma once

#include <ExHostAppServices.h>

#include <QString>
#include <QVariant>

#define VESKAPPSERVICES_EXPORT __attribute__((visibility("default")))

class VESKAPPSERVICES_EXPORT veskAppServices : public ExHostAppServices
{
public:
    ~veskAppServices() override;

    // The drawing the user works in, without an added reference; null when none.
    virtual OdRxObject *currentDatabase() = 0;
    // Hands a request to the application's console and answers its result.
    virtual QVariant forwardToConsole(const QVariant &request) = 0;
    virtual void reinitRegSysVarsValues() = 0;
    virtual void addRemoveCmdUIClient() = 0;
    virtual OdRxObject *createDatabaseNotFire() = 0;
    virtual void fireDatabaseCreated() = 0;
    // The module file loaded in place of `name`, or `name` itself.
    virtual QString moduleSynonym(const QString &name) const = 0;
};

// The services the maker's libraries were given, when they are of this layer.
VESKAPPSERVICES_EXPORT veskAppServices *veskAppServicesOf(OdRxObject *services);
