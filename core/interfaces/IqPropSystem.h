// Interface of the outside property-system module (attrsys), registered under "odq.IqPropSystem":
// one 256-entry colour palette per drawing, and two calls the property services pass through.
#pragma once

#include "IqApplication.h"

#include <OdArray.h>

class OdRxObject;

class IqPropSystem
{
public:
    virtual ~IqPropSystem() = default;

    // The palette kept for `database` (colours as 0x00BBGGRR); the caller may
    // empty and refill it. Lives as long as the database is known to the module.
    virtual OdArray<unsigned> &palette(OdRxObject *database) = 0;
    // Forgets what is kept for `database` (called when a drawing closes).
    virtual void forgetDatabase(OdRxObject *database) = 0;
    // A request of the property services handed on unchanged; null when the
    // module has nothing to answer.
    virtual void *forward(void *a, void *b, void *c, bool d) = 0;
    // Whether the property dialog or palette `dialog` is shown by the module.
    virtual bool isDialogActive(void *dialog) = 0;
};

#define IqPropSystem_iid "odq.IqPropSystem"
Q_DECLARE_INTERFACE(IqPropSystem, IqPropSystem_iid)

// The registered property system; null while no module provides it.
inline IqPropSystem *getIqPropSystem()
{
    return getIqService<IqPropSystem>(IqPropSystem_iid);
}
