// Start and end of the property services, which outside property modules
// find under "OdPropServices"; called by the application services.
#pragma once

// Publishes the property services: their two run-time classes, the protocol
// extension of the command context and the system-registry entry. A second
// call returns quietly. Raises OdError 314 when a class of theirs exists
// already; nothing of theirs is left behind then, so a later call can succeed.
void initPropServices();
// Withdraws them and closes the dialogs still open; without a previous start
// it returns quietly. Raises OdError 255 when one of the two classes was
// removed by someone else (the rest is removed all the same).
void uninitPropServices();
