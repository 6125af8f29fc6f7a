#include "OdPropViewHooks.h"

bool OdPropViewHooks::dialogsAvailable() const
{
    return createModel && setModelCallbacks && setOwnerView && setXml && updateFromXml && showPage && createDialog
           && pushLayout && popLayout && addWidget && removeWidget && isPageDialog && pageModel && setPageModel;
}

OdPropViewHooks defaultPropViewHooks()
{
    // The property model, the property dialogs and the palettes are not built
    // in yet: every entry stays null, so the services open no views and the
    // `properties` command says that palettes are not available. The view code
    // fills the entries here as it lands (createModel = createPropertyModel, ...).
    return OdPropViewHooks();
}

OdPropViewHooks &propViewHooks()
{
    static OdPropViewHooks hooks = defaultPropViewHooks();
    return hooks;
}
