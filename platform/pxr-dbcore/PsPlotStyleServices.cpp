/*
 * Defines the run-time class members of the plot style table and the abstract services module.
 */
#include "PsPlotStyleServices.h"

OD_RX_DEFINE_MEMBERS(OdPsPlotStyleTable, OdRxObject, L"OdPsPlotStyleTable")
OD_RX_DEFINE_ABSTRACT_MEMBERS(OdPsPlotStyleServices, OdRxModule, L"OdPsPlotStyleServices")
