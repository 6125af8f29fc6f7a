/*
 * Defines the runtime-class members OdRxVariantValue declares, under OdRxObject.
 */
#include "RxVariantValue.h"

OD_RX_DEFINE_MEMBERS(OdRxVariantValue, OdRxObject, L"OdRxVariantValue")
