/*
 * Keeps a process-wide flag of whether the library is set up; init makes the library's own
 * validator, ignoring the platform default.
 */
#include "veskPlot.h"

#include <OdError.h>

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<bool> initialized{false};
}

OdDbPlotSettingsValidatorPtr initVeskPlot(OdDbPlotSettingsValidator *platformDefault)
{
    // The check comes first, so the flag stays unset when it throws.
    if (std::getenv("QD_TEST_VESKPLOT_INIT_THROWS"))
        throw OdError(eNotInitializedYet);
    (void)platformDefault;
    OdDbPlotSettingsValidatorPtr validator = OdRxObjectImpl<vesk_plot::PlotSettingsValidator>::createObject().get();
    initialized = true;
    return validator;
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
