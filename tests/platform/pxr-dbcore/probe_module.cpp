// A module for the linker tests: counts its starts and stops in the system registry.
#include <RxModule.h>
#include <RxObject.h>

namespace {

void count(const wchar_t *key)
{
    OdRxDictionary *registry = odrxSysRegistry();
    OdRxDictionaryPtr counter = OdRxDictionary::cast(registry->getAt(OdString(L"probe.counters")));
    if (counter.isNull()) {
        counter = OdRxDictionary::createObject();
        registry->putAt(OdString(L"probe.counters"), counter.get());
    }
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

class ProbeModule : public OdRxModule
{
public:
    void initApp() override
    {
        ProbeThing::desc();
        count(L"init");
    }
    void uninitApp() override { count(L"uninit"); }
};

} // namespace

OD_IMPLEMENT_MODULE(ProbeModule)
