// The console module: started by the main window, it registers the console
// under "odq.IqConsole", docks its panel and puts its commands on the stack.
#include "ConsoleCommands.h"
#include "OdqConsole.h"

#include <RxModule.h>

#include <QMainWindow>

#include <memory>

namespace {

// Built at run time (not a QStringLiteral), so that no registry keeps text
// that lives in this module's data once the module is unloaded.
QString consoleKey()
{
    return QString::fromLatin1(IqConsole_iid);
}

class ZtConsoleModule : public OdRxModule
{
public:
    void initApp() override
    {
        IqApplication *app = getIqApplication();
        if (!app)
            throw OdError(OdString(L"The console needs the application object."));
        std::unique_ptr<OdqConsole> console(new OdqConsole(this, app->activeMainWindow()));
        if (!app->registerObject(consoleKey(), console.get()))
            throw OdError(OdString(L"Another console is registered already."));
        try {
            registerConsoleCommands(console.get());
        } catch (...) {
            unregisterConsoleCommands();
            app->unregisterObject(consoleKey(), console.get());
            throw;
        }
        m_console = std::move(console);
    }

    void uninitApp() override
    {
        if (!m_console)
            return;
        unregisterConsoleCommands();
        if (IqApplication *app = getIqApplication())
            app->unregisterObject(consoleKey(), m_console.get());
        // The console deletes its panel; nothing of the module stays alive.
        m_console.reset();
    }

private:
    std::unique_ptr<OdqConsole> m_console;
};

} // namespace

OD_IMPLEMENT_MODULE(ZtConsoleModule)
