#include "OdPropServicesInit.h"

// The property services keep no state between these two calls, so starting
// and ending them has nothing to do here.
void initPropServices()
{
}

void uninitPropServices()
{
}
