// The hatch-pattern manager: finds the pattern files the application services
// can reach. Its run-time class "OdHatchPatternManager" comes from the
// "TD_DbEntities" module.
#pragma once

#include "DbHostAppServices.h"

class ODSDK_EXPORT OdHatchPatternManager : public OdRxObject
{
public:
    ~OdHatchPatternManager() override;

    // The services the patterns are searched through; not owned.
    virtual void setApplicationService(OdDbHostAppServices *services) = 0;
    virtual OdDbHostAppServices *applicationService() const = 0;
    // The full path of the pattern file `name` (searched by its file part in
    // the services' pattern folders); empty when none is found.
    virtual OdString patternFilePath(const OdString &name) const = 0;
};
typedef OdSmartPtr<OdHatchPatternManager> OdHatchPatternManagerPtr;

// The solid modeler's geometry service, registered as a class description
// under "OdModelerGeometryCreator" in the service dictionary.
class ODSDK_EXPORT OdModelerGeometryCreator : public OdRxObject
{
public:
    ~OdModelerGeometryCreator() override;

    virtual OdResult modelerGeometryCreator(OdRxObject *builder, int kind) = 0;
};
typedef OdSmartPtr<OdModelerGeometryCreator> OdModelerGeometryCreatorPtr;
