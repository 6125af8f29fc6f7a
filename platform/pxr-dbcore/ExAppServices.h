// Services that platform extensions need from the host application: console
// commands, small saved values and the managed-module test.
#pragma once

#include "OdString.h"
#include "OdVariant.h"
#include "RxObject.h"

// Found in the system registry under "ExAppServices" and as a protocol
// extension of OdDbBaseHostAppServices. Its class is made at run time by the
// application that registers the services; desc() is null while none is.
class ODSDK_EXPORT ExAppServices : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(ExAppServices)
public:
    // Runs the command now; its result goes into `result` when one is given.
    virtual void executeCommand(const OdString &command, bool echo = true, OdRxObject *database = nullptr,
                                OdVariant *result = nullptr) = 0;
    // Queues the command; queued commands run later, in order.
    virtual void postCommand(const OdString &command, bool echo = true, OdRxObject *database = nullptr,
                             int delay = 0) = 0;
    // Reads the value saved under `key` as the result-buffer type `type` into
    // the memory `value` points at; false when nothing could be read.
    virtual bool readSavedValue(const OdString &key, int type, void *value) = 0;
    // Saves the value of result-buffer type `type` that `value` points at.
    virtual void writeSavedValue(const OdString &key, int type, const void *value) = 0;
    // True when the module file is a managed assembly that can run here;
    // `moduleName` becomes the full path of the file found.
    virtual bool isManagedModule(OdString &moduleName, OdString *text = nullptr) = 0;
};

typedef OdSmartPtr<ExAppServices> ExAppServicesPtr;
