// What the help viewer keeps in its per-user settings: requests that later starts
// hand to the running viewer, and the window's placement between runs.
#pragma once

#include "helpoptions.h"

class QVeskHelpWidget;

// A later start's request for the running viewer: its bookmark, or else "show".
void postInstanceRequest(const HelpOptions &options);
// Acts on a request left in the settings (run every 100 ms): opens the bookmark
// and brings the window to the front; each request is removed once acted on.
void pollInstanceRequests(QVeskHelpWidget *window);

// Restores the saved geometry and splitter state, or places the window in the
// top-left quarter of the primary screen when nothing usable is saved.
void restoreWindowPlacement(QVeskHelpWidget *window);
// Saves the geometry and the pane sizes as they are on screen.
void saveWindowPlacement(QVeskHelpWidget *window);
