// The view-system module: started with the application, it registers the view
// system under "odq.IqViewSystem" and as a listener for changes of the open drawings.
#include "OdqViewSystem.h"

#include <OdError.h>
#include <RxModule.h>

#include <QMainWindow>

#include <memory>

namespace {

// Built at run time (not QStringLiterals), so that no registry keeps text
// that lives in this module's data once the module is unloaded.
QString viewSystemKey()
{
    return QString::fromLatin1(IqViewSystem_iid);
}

QString databaseChangedKey()
{
    return QString::fromLatin1("<event-refresh:database_changed>");
}

class ViewSystemModule : public OdRxModule
{
public:
    void initApp() override
    {
        // Loaded without the application (a bare module check), it provides nothing.
        IqApplication *app = getIqApplication();
        if (!app)
            return;
        std::unique_ptr<OdqViewSystem> views(new OdqViewSystem(app->activeMainWindow()));
        if (!app->registerObject(viewSystemKey(), views.get()))
            throw OdError(OdString(L"Another view system is registered already."));
        if (!app->registerObject(databaseChangedKey(), views.get())) {
            app->unregisterObject(viewSystemKey(), views.get());
            throw OdError(OdString(L"The view system cannot follow the open drawings."));
        }
        m_views = std::move(views);
        // Drawings opened before the module was loaded get their views now.
        m_views->syncWithConsole();
    }

    void uninitApp() override
    {
        if (!m_views)
            return;
        if (IqApplication *app = getIqApplication()) {
            app->unregisterObject(databaseChangedKey(), m_views.get());
            app->unregisterObject(viewSystemKey(), m_views.get());
        }
        // Deletes every view and sub-window while the module's code is still mapped.
        m_views.reset();
    }

private:
    std::unique_ptr<OdqViewSystem> m_views;
};

} // namespace

OD_IMPLEMENT_MODULE(ViewSystemModule)
