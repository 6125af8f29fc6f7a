#include "OdqAppModule.h"

namespace {

// Removes the first `count` commands of `commands` that are still on the stack
// as these very objects (a command of another module keeps its place).
void removeOwnCommands(const OdArray<OdEdCommand *> &commands, int count)
{
    OdEdCommandStack *stack = odedRegCmds();
    for (int i = 0; i < count; ++i) {
        OdEdCommand *command = commands[i];
        if (stack->lookupCmd(command->globalName(), command->groupName()).get() == command)
            stack->removeCmd(command->groupName(), command->globalName());
    }
}

} // namespace

OdqAppModule::OdqAppModule()
{
    for (OdEdCommand *command : commands())
        static_cast<OdqCommand *>(command)->setModule(this);
}

// A module freed without uninitApp leaves no command on the stack pointing into it.
OdqAppModule::~OdqAppModule()
{
    uninitApp();
}

OdqAppModule *OdqAppModule::create()
{
    return OdRxStaticModule<OdqAppModule>::createModule(OdString(L"OdqAppModule"));
}

OdArray<OdEdCommand *> OdqAppModule::commands()
{
    return OdArray<OdEdCommand *>{&m_plot,   &m_pageSetup, &m_print, &m_plotPreview, &m_plotStyleManager,
                                  &m_layoutsManager, &m_publish, &m_resetVars, &m_about, &m_meretonLink};
}

void OdqAppModule::initApp()
{
    // A command that cannot be added (its name is taken in the group) takes
    // back the ones added before it, so that no half of the module stays registered.
    const OdArray<OdEdCommand *> list = commands();
    OdEdCommandStack *stack = odedRegCmds();
    int added = 0;
    try {
        for (; added < list.size(); ++added)
            stack->addCommand(list[added]);
    } catch (...) {
        removeOwnCommands(list, added);
        throw;
    }
}

void OdqAppModule::uninitApp()
{
    const OdArray<OdEdCommand *> list = commands();
    removeOwnCommands(list, list.size());
}
