// A module for the linker tests: counts its starts and stops in the system
// registry ("probe.counters", which the test makes). Its start reads two keys
// of the system registry: with "probe.register" it registers a class, a
// command, a service, a registry entry and a protocol extension; with
// "probe.throw" it then fails with an error of its own class.
#include <EdCommand.h>
#include <RxModule.h>
#include <RxObject.h>

namespace {

bool registryHas(const wchar_t *key)
{
    return odrxSysRegistry()->has(OdString(key));
}

void count(const wchar_t *key)
{
    OdRxDictionaryPtr counter = OdRxDictionary::cast(odrxSysRegistry()->getAt(OdString(L"probe.counters")));
    if (counter.isNull())
        return;
    // The number of entries under `key` is the count.
    OdString entry;
    for (int i = 0;; ++i) {
        entry.format(L"%ls.%d", key, i);
        if (!counter->has(entry))
            break;
    }
    counter->putAt(entry, OdRxDictionary::createObject().get());
}

// A run-time class whose objects are made by this module's code.
class ProbeThing : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(ProbeThing)
};
OD_RX_DEFINE_MEMBERS(ProbeThing, OdRxObject, L"TstProbeThing")

// Registers a service later, on the module's behalf.
class ProbeCommand : public OdEdCommand
{
public:
    const OdString groupName() const override { return OdString(L"TSTPROBE"); }
    const OdString globalName() const override { return OdString(L"probecmd"); }
    void execute(OdEdCommandContext *) override
    {
        odrxServiceDictionary()->putAt(OdString(L"TstProbeLater"), OdRxDictionary::createObject().get());
    }
};

class ProbeService : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(ProbeService)
};
OD_RX_DEFINE_MEMBERS(ProbeService, OdRxObject, L"TstProbeService")

// Gives every command context a user IO made by this module.
class ProbeUserIO : public OdEdUserIO
{
};

class ProbeError : public OdError
{
public:
    ProbeError() : OdError(eNotApplicable, OdString(L"The probe does not start.")) {}
};

class ProbeModule : public OdRxModule
{
public:
    void initApp() override
    {
        ProbeThing::desc();
        count(L"init");
        if (registryHas(L"probe.register")) {
            odedRegCmds()->addCommand(OdRxObjectImpl<ProbeCommand>::createObject());
            odrxServiceDictionary()->putAt(OdString(L"TstProbeService"), ProbeService::createObject().get());
            odrxSysRegistry()->putAt(OdString(L"probe.data"), OdRxDictionary::createObject().get());
            OdEdCommandContext::desc()->addX(OdEdUserIO::desc(), OdRxObjectImpl<ProbeUserIO>::createObject().get());
        }
        if (registryHas(L"probe.throw"))
            throw ProbeError();
    }
    void uninitApp() override
    {
        count(L"uninit");
        if (registryHas(L"probe.register"))
            odrxSysRegistry()->putAt(OdString(L"probe.stopped"), OdRxDictionary::createObject().get());
    }
};

} // namespace

OD_IMPLEMENT_MODULE(ProbeModule)
