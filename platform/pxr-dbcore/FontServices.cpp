/*
 * Defines the run-time class members of the abstract OdFontServices, derived from OdRxObject.
 */
#include "FontServices.h"

OD_RX_DEFINE_ABSTRACT_MEMBERS(OdFontServices, OdRxObject, L"OdFontServices")
