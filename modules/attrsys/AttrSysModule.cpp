// The property-system module: registers under "odq.IqPropSystem" one colour
// palette per drawing; it shows no dialogs of its own and answers no requests.
#include <IqPropSystem.h>

#include <OdError.h>
#include <RxModule.h>

#include <QHash>
#include <QObject>

#include <memory>

namespace {

// Keeps one palette per database pointer. palette() inserts an empty array the first time a
// database is asked for, and forgetDatabase drops it, so a database asked for again starts empty.
class OdqPropSystem : public QObject, public IqPropSystem
{
    Q_OBJECT
    Q_INTERFACES(IqPropSystem)
public:
    OdArray<unsigned> &palette(OdRxObject *database) override { return m_palettes[database]; }
    void forgetDatabase(OdRxObject *database) override { m_palettes.remove(database); }
    // Forwards nothing and reports no active dialog.
    void *forward(void *, void *, void *, bool) override { return nullptr; }
    bool isDialogActive(void *) override { return false; }

private:
    QHash<OdRxObject *, OdArray<unsigned>> m_palettes;
};

QString propSystemKey()
{
    return QString::fromLatin1(IqPropSystem_iid);
}

class AttrSysModule : public OdRxModule
{
public:
    void initApp() override
    {
        IqApplication *app = getIqApplication();
        if (!app)
            return;
        // Held by the unique_ptr until registration succeeds, so a refused registration deletes it
        // as the exception leaves.
        std::unique_ptr<OdqPropSystem> system(new OdqPropSystem);
        if (!app->registerObject(propSystemKey(), system.get()))
            throw OdError(OdString(L"Another property system is registered already."));
        m_system = std::move(system);
    }

    void uninitApp() override
    {
        // Nothing to undo when initApp registered nothing.
        if (!m_system)
            return;
        // Unregistered before deletion, so the application never holds a deleted object.
        if (IqApplication *app = getIqApplication())
            app->unregisterObject(propSystemKey(), m_system.get());
        m_system.reset();
    }

private:
    std::unique_ptr<OdqPropSystem> m_system;
};

} // namespace

OD_IMPLEMENT_MODULE(AttrSysModule)

#include "AttrSysModule.moc"
