/*
 * Keeps one process-wide hook table, built from defaultPropViewHooks on first use, and checks that
 * the dialog hooks are filled.
 */
#include "OdPropViewHooks.h"

bool OdPropViewHooks::dialogsAvailable() const
{
    return createModel && setModelCallbacks && setOwnerView && setXml && updateFromXml && showPage && createDialog
           && pushLayout && popLayout && addWidget && removeWidget && isPageDialog && pageModel && setPageModel;
}

OdPropViewHooks &propViewHooks()
{
    static OdPropViewHooks hooks = defaultPropViewHooks();
    return hooks;
}
