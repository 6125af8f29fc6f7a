// The platform's example application services: a general implementation of
// the application-services interface that is also a text progress meter.
#pragma once

#include "DbHostAppServices.h"
#include "HatchPatternManager.h"
#include "RxSystemServices.h"

// A new object of the run-time class `className`; when the class is unknown,
// the module `moduleName` (when given) is loaded first. Raises OdError
// "<class> class was not found", or the module's load error.
ODSDK_EXPORT OdRxObjectPtr createObjectByClassName(const OdString &className, const OdString &moduleName);
// The platform's current system services; null before they are set.
ODSDK_EXPORT OdRxSystemServices *odSystemServices();

class ODSDK_EXPORT ExHostAppServices : public OdDbHostAppServices2, public OdDbHostAppProgressMeter
{
    OD_RX_DECLARE_MEMBERS(ExHostAppServices)
public:
    ExHostAppServices();
    ~ExHostAppServices() override;

    // The object is its own meter; nothing is released.
    OdDbHostAppProgressMeter *progressMeter() override;
    void releaseProgressMeter(OdDbHostAppProgressMeter *meter) override;
    // Shows nothing; the other warnings forward to it with the code's text.
    void warning(const char *group, const OdString &text) override;
    // The "OdModelerGeometryCreator" service's answer; eNoInterface without one.
    // Raises OdError_NotThatKindOfClass when the service is no class description.
    OdResult modelerGeometryCreator(OdRxObject *builder, int kind) override;
    // Opens the file through odSystemServices (read, existing only) and reads the stream.
    OdDbDatabasePtr readFile(const OdString &fileName, bool allowCPConversion = false, bool partialLoad = false,
                             OdFile::FileShareMode shareMode = OdFile::kShareDenyWrite) override;
    using OdDbHostAppServices::readFile;
    void warning(const char *group, OdWarning code) override;
    void warning(OdWarning code) override;
    void warning(OdWarning code, const OdDbObjectId &objectId) override;
    using OdDbHostAppServices::warning;
    // Made from "TD_DbEntities" on first use and kept; the load's error passes on.
    OdHatchPatternManager *hatchPatternManager() override;

    // The text meter: lines through odPrintConsoleString, headed by the prefix.
    void startMeter(const OdString &displayString = OdString()) override;
    void stopMeter() override;
    void stepMeter() override;
    void setMeterLimit(int max) override;

    void setMeterPrefix(const OdString &prefix) { m_prefix = prefix; }
    const OdString &meterPrefix() const { return m_prefix; }
    // With output disabled the meter prints nothing but still counts.
    void setMeterOutputDisabled(bool disabled) { m_disableOutput = disabled; }
    bool isMeterOutputDisabled() const { return m_disableOutput; }
    int meterCurrent() const { return m_meterCurrent; }

protected:
    // Drops the hatch-pattern manager before the module that made it goes.
    void releaseHatchPatternManager() { m_hatchPatternManager.release(); }

private:
    OdString m_prefix;
    int m_meterLimit = 0;
    int m_meterCurrent = 0;
    int m_meterOld = 0;
    bool m_disableOutput = false;
    OdHatchPatternManagerPtr m_hatchPatternManager;
};
