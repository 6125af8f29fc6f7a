// A module for the main-window tests: appends its file name to the list
// "order.stopped" in the system registry when it is stopped.
#include <RxModule.h>

namespace {

class OrderModule : public OdRxModule
{
public:
    void uninitApp() override
    {
        OdRxDictionary *registry = odrxSysRegistry();
        OdRxDictionaryPtr list = OdRxDictionary::cast(registry->getAt(OdString(L"order.stopped")));
        if (list.isNull()) {
            list = OdRxDictionary::createObject();
            registry->putAt(OdString(L"order.stopped"), list.get());
        }
        OdString key;
        key.format(L"%03d %ls", list->numEntries(), moduleName().c_str());
        list->putAt(key, OdRxDictionary::createObject().get());
    }
};

} // namespace

OD_IMPLEMENT_MODULE(OrderModule)
