// The application's own commands on the platform's command stack: the plotting
// family, "resetvars", "about" and "Mereton_link". OdqAppModule holds one of each.
#pragma once

#include "qd_global.h"

#include <EdCommand.h>

#include <QStringList>

class OdqAppModule;
class OdqMainWindow;

// The command-stack flag that asks the stack not to set an undo marker around the command.
const int kCmdNoUndoMarker = 0x01000000;

// What the ten commands share: the group, the module that holds them, no own flags.
class OdqCommand : public OdEdCommand
{
public:
    const OdString groupName() const override;
    // The module that holds the command; set by the module's constructor.
    OdqAppModule *module() const { return m_module; }
    void setModule(OdqAppModule *module) { m_module = module; }

private:
    OdqAppModule *m_module = nullptr;
};

// Declares a command class named `Cls` whose flags add `extraFlags` to the base's.
#define ODQ_DECLARE_COMMAND(Cls, extraFlags) \
    class Cls : public OdqCommand \
    { \
    public: \
        const OdString globalName() const override; \
        int flags() const override { return OdqCommand::flags() | (extraFlags); } \
        void execute(OdEdCommandContext *context) override; \
    };

// Page set-up and plot of the active layout, then a refresh of its view.
ODQ_DECLARE_COMMAND(OdqCmd_Plot, 0)
// The page-setup manager.
ODQ_DECLARE_COMMAND(OdqCmd_PageSetup, kCmdNoUndoMarker)
// "plot" of the main window's command module.
ODQ_DECLARE_COMMAND(OdqCmd_Print, 0)
// Modal plot preview of the active layout.
ODQ_DECLARE_COMMAND(OdqCmd_PlotPreview, kCmdNoUndoMarker)
// The plot-style manager.
ODQ_DECLARE_COMMAND(OdqCmd_PlotStyleManager, kCmdNoUndoMarker)
// The layouts manager; a cancelled manager undoes its changes.
ODQ_DECLARE_COMMAND(OdqCmd_LayoutsManager, 0)
// The publish dialog.
ODQ_DECLARE_COMMAND(OdqCmd_Publish, kCmdNoUndoMarker)
// Resets a chosen group of variables to their defaults and lists those that changed.
ODQ_DECLARE_COMMAND(OdqCmd_ResetVars, kCmdNoUndoMarker)
// The About box.
ODQ_DECLARE_COMMAND(OdqCmd_About, kCmdNoUndoMarker)
// Opens the maker's web site (an https: address only) in the default browser.
ODQ_DECLARE_COMMAND(OdqCmd_MeretonLink, kCmdNoUndoMarker)

#undef ODQ_DECLARE_COMMAND

// The application's main window, the parent of the commands' dialogs; null
// when the active window is not the main window.
OdqMainWindow *commandParentWindow();

// The settings key of the maker's web-site address and the address used without one.
extern const char kMeretonLinkKey[];
extern const char kMeretonLinkDefault[];

// The output lines of "resetvars" for the restored names: up to three names a
// line, starting after two blanks, the second at column 24 and the third at
// column 46 (at least one blank before each).
const int kNamesPerLine = 3;
QStringList restoredNameLines(const OdArray<OdString> &names);
