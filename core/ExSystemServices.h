// The system-services base of the application services: the services of
// RxSystemServicesImpl, and the platform's static data released when they go.
// Reference counting comes from the class that completes the object
// (OdRxObjectImpl, OdStaticRxObject or the application services).
#pragma once

#include "RxSystemServicesImpl.h"

class ExSystemServices : public RxSystemServicesImpl
{
public:
    ExSystemServices() = default;
    // Calls odCleanUpStaticData: the platform keeps no pointer into these services.
    ~ExSystemServices() override;
};
