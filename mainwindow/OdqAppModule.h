// The run-time module of the application's own ten commands: registers them on
// the platform's command stack at initApp and removes them at uninitApp.
#pragma once

#include "OdqCommands.h"

#include <RxModule.h>
#include <RxStaticModule.h>

class OdqAppModule : public OdRxModule
{
public:
    OdqAppModule();
    ~OdqAppModule() override;

    // A new module object named "OdqAppModule" (platform allocator; raises
    // std::bad_alloc when there is no memory). Free it with deleteModuleObject.
    static OdqAppModule *create();

    // Adds the ten commands to odedRegCmds(), in member order.
    void initApp() override;
    // Removes the same ten commands, in the same order.
    void uninitApp() override;

    // The "plot" command object, which "print" runs.
    OdqCmd_Plot &plotCommand() { return m_plot; }
    // The ten commands, in member order.
    OdArray<OdEdCommand *> commands();

private:
    OdStaticRxObject<OdqCmd_Plot> m_plot;
    OdStaticRxObject<OdqCmd_PageSetup> m_pageSetup;
    OdStaticRxObject<OdqCmd_Print> m_print;
    OdStaticRxObject<OdqCmd_PlotPreview> m_plotPreview;
    OdStaticRxObject<OdqCmd_PlotStyleManager> m_plotStyleManager;
    OdStaticRxObject<OdqCmd_LayoutsManager> m_layoutsManager;
    OdStaticRxObject<OdqCmd_Publish> m_publish;
    OdStaticRxObject<OdqCmd_ResetVars> m_resetVars;
    OdStaticRxObject<OdqCmd_About> m_about;
    OdStaticRxObject<OdqCmd_MeretonLink> m_meretonLink;
};
