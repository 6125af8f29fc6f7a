// Start and end of the property services, which outside property modules
// find under "OdPropServices"; called by the application services.
#pragma once

// Starts the property services; raises OdError when they cannot start.
void initPropServices();
// Ends them; raises OdError when they cannot be removed.
void uninitPropServices();
