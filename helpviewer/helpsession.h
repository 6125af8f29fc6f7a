// What the help viewer keeps in its per-user settings: requests that later starts
// hand to the running viewer, and the window's placement between runs.
#pragma once

#include "helpoptions.h"

class QVeskHelpWidget;

// Sets aside what stands at the viewer's settings files (its own and the organisation-wide
// one Qt reads beside it) when it is no regular file, or a link to one, of at most 4 MiB: a
// pipe there would hold the viewer in its first read (and every 100 ms poll), a device would
// be read without end. It is renamed to "<file>.bad" (".bad.2", ... when taken) and named on
// standard error; what cannot be renamed leaves the viewer's settings in a private folder for
// this run. Runs before anything reads the settings.
void setAsideUnusableSettings();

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
