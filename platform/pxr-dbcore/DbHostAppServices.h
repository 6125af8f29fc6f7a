// The application-services classes through which the platform asks the
// application for what depends on it; the application derives from them.
#pragma once

#include "RxObject.h"

class ODSDK_EXPORT OdDbBaseHostAppServices : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdDbBaseHostAppServices)
};

class ODSDK_EXPORT OdDbHostAppServices : public OdDbBaseHostAppServices
{
    OD_RX_DECLARE_MEMBERS(OdDbHostAppServices)
public:
    // The running object-snap modes (system variable OSMODE).
    virtual OdInt16 getOSMODE() const { return m_osmode; }
    virtual void setOSMODE(OdInt16 value) { m_osmode = value; }

private:
    OdInt16 m_osmode = 4133;
};
