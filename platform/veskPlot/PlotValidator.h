// The plotting library's plot-settings validator: its devices, papers and plot
// style tables come from the world file's "Plotting" node and the style folders.
#pragma once

#include "QVeskPlotDialog.h"

#include <DbPlotSettingsValidator.h>

class IParam;

namespace vesk_plot {

// The lists the world file's configuration node "Plotting" gives:
//   Plotting\Devices\<device>\<canonical paper name>  value "Size": "210 x 297 mm"
//   Plotting\PlotStyles                                value "Tables": "a.ctb;b.stb"
// Devices and papers keep the file's order; a paper whose size does not read
// as "<width> x <height> mm|in|px" with both above 0 is left out. Without a
// "Devices" node the built-in list is used: "None" with "none_user_media" and
// the standard papers, "PDF" with the standard papers.
struct VESKPLOT_EXPORT PlotLists
{
    std::vector<OdDbPlotSettingsValidator::Device> devices;
    OdArray<OdString> styleTables;
};
VESKPLOT_EXPORT PlotLists plotListsFrom(IParam *plotting);
// The same from the registered world file.
VESKPLOT_EXPORT PlotLists worldPlotLists();

// The validator: the lists above, plus the plot style tables found in the
// style folders (plotStyleTables of the current drawing), read again by refreshLists.
class VESKPLOT_EXPORT PlotSettingsValidator : public OdDbPlotSettingsValidator
{
public:
    PlotSettingsValidator();
    void refreshLists(const OdDbPlotSettings *settings) override;
};

} // namespace vesk_plot
