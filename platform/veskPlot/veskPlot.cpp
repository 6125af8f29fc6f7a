#include "veskPlot.h"

#include <OdError.h>

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<bool> initialized{false};
}

OdDbPlotSettingsValidatorPtr initVeskPlot(OdDbPlotSettingsValidator *platformDefault)
{
    if (std::getenv("QD_TEST_VESKPLOT_INIT_THROWS"))
        throw OdError(eNotInitializedYet);
    initialized = true;
    return OdDbPlotSettingsValidatorPtr(platformDefault);
}

void uninitVeskPlot()
{
    if (std::getenv("QD_TEST_VESKPLOT_UNINIT_THROWS"))
        throw OdError(eNotInitializedYet);
    initialized = false;
}

bool veskPlotInitialized()
{
    return initialized;
}
