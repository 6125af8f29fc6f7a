// Typed access to the application variables (paths such as "Vars/osmode").
// Registered under "odq.IqAppProps".
#pragma once

#include "IqApplication.h"

#include <OdVariant.h>

class IqAppProps
{
public:
    virtual ~IqAppProps() = default;

    virtual OdArray<OdString> subPaths(const OdString &path, bool skipHidden = true) = 0;
    virtual int typeOf(const OdString &path) = 0;
    virtual bool isHidden(const OdString &path) = 0;
    virtual bool set(const OdString &path, const OdVariant &value, const OdString &type = OdString()) = 0;
    virtual OdString toString(const OdString &path, const OdString &defaultValue = OdString()) = 0;
    virtual bool toBool(const OdString &path, bool defaultValue = false) = 0;
    virtual int toInt(const OdString &path, int defaultValue = 0) = 0;
    virtual double toDouble(const OdString &path, double defaultValue = 0.0) = 0;
    virtual unsigned toColorref(const OdString &path, unsigned defaultValue = 0) = 0;
};

#define IqAppProps_iid "odq.IqAppProps"
Q_DECLARE_INTERFACE(IqAppProps, IqAppProps_iid)

// The registered application variables; null before start-up registers them.
inline IqAppProps *getIqAppProps()
{
    return getIqService<IqAppProps>(IqAppProps_iid);
}
