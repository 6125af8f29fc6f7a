/*
 * Defines the run-time classes of devices and device modules; each new device gets its own
 * dictionary from OdRxDictionary::createObject, and properties() returns that same dictionary.
 */
#include "GsModule.h"

OD_RX_DEFINE_MEMBERS(OdGsDevice, OdRxObject, L"OdGsDevice")
OD_RX_DEFINE_ABSTRACT_MEMBERS(OdGsModule, OdRxModule, L"OdGsModule")

OdGsDevice::OdGsDevice()
    : m_properties(OdRxDictionary::createObject())
{
}

OdGsDevice::~OdGsDevice() = default;

OdRxDictionaryPtr OdGsDevice::properties()
{
    return m_properties;
}
