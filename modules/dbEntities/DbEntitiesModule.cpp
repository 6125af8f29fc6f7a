// The entities module: registers the run-time class "OdHatchPatternManager"
// while it is loaded. A manager finds pattern files through the application
// services it is given.
#include <HatchPatternManager.h>
#include <RxModule.h>

namespace {

OdRxModule *g_module = nullptr;

// A manager holds the module, so the module's code stays mapped while a manager lives.
class HatchPatternManager : public OdHatchPatternManager
{
public:
    HatchPatternManager()
        : m_module(g_module)
    {
    }

    void setApplicationService(OdDbHostAppServices *services) override { m_services = services; }
    OdDbHostAppServices *applicationService() const override { return m_services; }
    OdString patternFilePath(const OdString &name) const override
    {
        if (!m_services || name.isEmpty())
            return OdString();
        return m_services->findFile(name, nullptr, OdDbBaseHostAppServices::kHatchPatternFile);
    }

private:
    OdRxModulePtr m_module;
    OdDbHostAppServices *m_services = nullptr;
};

OdRxObject *createManager()
{
    return new OdRxObjectImpl<HatchPatternManager>;
}

class DbEntitiesModule : public OdRxModule
{
public:
    void initApp() override
    {
        g_module = this;
        odrxCreateClass(OdString(L"OdHatchPatternManager"), OdRxObject::desc(), &createManager);
    }
    void uninitApp() override
    {
        odrxDeleteClass(OdString(L"OdHatchPatternManager"));
        g_module = nullptr;
    }
};

} // namespace

OD_IMPLEMENT_MODULE(DbEntitiesModule)
