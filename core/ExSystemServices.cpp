/*
 * Releases the platform's static data when the system services are destroyed.
 */
#include "ExSystemServices.h"

ExSystemServices::~ExSystemServices()
{
    odCleanUpStaticData();
}
