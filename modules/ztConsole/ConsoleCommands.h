// The console's own commands on the platform command stack: open, close,
// script, view, quit, commandline, commandlinehide and help, in one group.
#pragma once

#include <OdString.h>

class OdqConsole;

// The command group of the console's commands.
extern const OdChar kConsoleCommandGroup[];

// Puts the commands on the command stack; they work through `console`.
void registerConsoleCommands(OdqConsole *console);
// Takes them off again.
void unregisterConsoleCommands();
