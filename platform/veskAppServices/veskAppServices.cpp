/*
 * Defines the destructor and a cast that answers null for other services.
 */
#include "veskAppServices.h"

veskAppServices::~veskAppServices() = default;

veskAppServices *veskAppServicesOf(OdRxObject *services)
{
    return dynamic_cast<veskAppServices *>(services);
}
