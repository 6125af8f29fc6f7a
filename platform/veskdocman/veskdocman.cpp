/*
 * Builds the application object through Supp_CreateApp and installs it in theOnlyIApp, releasing
 * any previous object only after the new one is stored.
 */
#include "veskdocman.h"

#include "KVSupport.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

IApp *new_IApp(int appType)
{
    const char *seam = std::getenv("QD_TEST_NEW_IAPP_THROWS");
    if (seam && std::strcmp(seam, "1") == 0)
        throw std::runtime_error("new_IApp: refused by QD_TEST_NEW_IAPP_THROWS");
    IApp *app = Supp_CreateApp(appType);
    IApp *previous = theOnlyIApp;
    theOnlyIApp = app;
    if (previous)
        previous->Release();
    return app;
}
