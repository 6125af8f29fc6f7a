// The extension services that platform extensions find in the system
// registry under "ExAppServices"; registered by the services' start-up.
#pragma once

#include <ExAppServices.h>

#include <QString>

// isA is the run-time class "ExAppServicesImpl" while registered; queryX
// answers the object itself for its two classes and OdRxObject, then the
// protocol extensions of both classes.
class ExAppServicesImpl : public ExAppServices
{
    OD_RX_DECLARE_MEMBERS(ExAppServicesImpl)
public:
    // Both do nothing while no console is registered.
    void executeCommand(const OdString &command, bool echo = true, OdRxObject *database = nullptr,
                        OdVariant *result = nullptr) override;
    void postCommand(const OdString &command, bool echo = true, OdRxObject *database = nullptr,
                     int delay = 0) override;
    // Values live in the default settings store under "24.8/<key>", backslashes
    // of the key turned into slashes. Type codes: 280 (8-bit), 290 (bool),
    // 5001 (double), 5003 (16-bit), 5005 (OdString), 5010 (32-bit). A number
    // that does not parse or does not fit its type reads as 0 and answers false.
    bool readSavedValue(const OdString &key, int type, void *value) override;
    void writeSavedValue(const OdString &key, int type, const void *value) override;
    // Finds the module as a platform module (also with the "_kvd" suffix) and
    // reads its PE headers: true for an IL-only image that is 64-bit or does
    // not require 32 bits.
    bool isManagedModule(OdString &moduleName, OdString *text = nullptr) override;
};

// True when the file at `path` is a PE image whose runtime header marks it
// IL-only and, for a 32-bit image, not 32-bit-required. Reads only the headers.
bool isManagedImageFile(const QString &path);

// Makes the run-time classes "ExAppServices" and "ExAppServicesImpl", attaches
// the one static ExAppServicesImpl to OdDbBaseHostAppServices for the class
// "ExAppServices" and puts it into the system registry under that name. Does
// nothing when registered; raises OdError eExtendedError (314) when either
// class exists already, leaving nothing registered.
void registerExAppServices();
// Takes all of it out again; does nothing when not registered. Raises OdError
// eNotInitializedYet (255) when a class was missing, after removing the rest.
void unregisterExAppServices();
bool exAppServicesRegistered();
