// Objects of the start-up that other parts of the application read: the
// start-up settings and the fixed table of platform modules loaded at start.
#pragma once

#include "IniFile.h"
#include "qd_global.h"

#include <OdPlatform.h>

class OdqApplication;

// The start-up settings file beside the running program, read once by start-up.
IniFile &startupIni();

// The platform modules start-up loads, in order (29 file names).
const OdChar *const *startupModules(int *count);

// The console output routine handed to the platform: prints through the
// console when there is one (and an application to find it by); answers 1
// when it printed, 0 otherwise.
int consolePrintCallback(const OdChar *format, va_list args);

// The one-time set-up of `main`: names, world file, settings, platform and
// application variables.
void initApplication(OdqApplication *app);
