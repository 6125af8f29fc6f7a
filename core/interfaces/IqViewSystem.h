// Interface of the outside view-system module, registered under "odq.IqViewSystem".
// It carries no operations of its own: callers only test whether a view system is there.
#pragma once

#include "IqApplication.h"

class IqViewSystem
{
public:
    virtual ~IqViewSystem() = default;
};

#define IqViewSystem_iid "odq.IqViewSystem"
Q_DECLARE_INTERFACE(IqViewSystem, IqViewSystem_iid)

// The registered view system; null while no module provides it.
inline IqViewSystem *getIqViewSystem()
{
    return getIqService<IqViewSystem>(IqViewSystem_iid);
}
