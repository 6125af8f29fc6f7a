// The maker's plotting library: set up once with the platform's plot-settings
// validator at start-up and released at shut-down; its dialogs and functions.
#pragma once

#include <DbPlotSettingsValidator.h>

#include "QVeskPlotDialog.h"
#include "PaperLayoutLogic.h"
#include "PlotOutput.h"
#include "PlotPreview.h"
#include "PlotStyleManager.h"
#include "PlotValidator.h"
#include "QLayoutsManDlg.h"
#include "QPageSetupDlg.h"
#include "QPlotSetManagerDlg.h"
#include "QPublishDlg.h"

// Sets the library up and answers the validator the application is to use:
// the library's own (PlotSettingsValidator), which replaces the platform's
// default with the devices, papers and tables of the world file. Raises OdError (and stays unset) while
// the environment variable QD_TEST_VESKPLOT_INIT_THROWS is set, so that
// start-up failures after the platform has started can be tested.
VESKPLOT_EXPORT OdDbPlotSettingsValidatorPtr initVeskPlot(OdDbPlotSettingsValidator *platformDefault);
// Releases the library. Raises OdError while QD_TEST_VESKPLOT_UNINIT_THROWS is set.
VESKPLOT_EXPORT void uninitVeskPlot();
// Whether the library is set up.
VESKPLOT_EXPORT bool veskPlotInitialized();
