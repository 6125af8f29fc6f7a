// The small services of the application services: product texts from the
// branding library, the progress meter forwarded to the application, the
// console's current drawing, and the operations reported as not implemented.
#include "OdqServices.h"

#include "IqConsole.h"

#include <CXString.h>
#include <DbDatabase.h>
#include <IBrandInfo.h>
#include <KVSupport.h>
#include <veskQtNotImplemented.h>

namespace {

// A branding object for one call, released on every path.
KVPtr<IBrandInfo> brandInfo()
{
    return KVPtr<IBrandInfo>(new_IBrandInfo());
}

void reportNotImplemented(const wchar_t *operation)
{
    // The operation name is reported with the prefix "OdqServices::", for example
    // "OdqServices::fireDatabaseCreated".
    StaticReport(0, (std::wstring(L"OdqServices::") + operation).c_str(), 255);
}

} // namespace

OdString OdqServices::program()
{
    // A new branding object is made for each call. When none can be made, the answer is an empty
    // string.
    KVPtr<IBrandInfo> brand = brandInfo();
    return brand ? OdString(brand->ProductName()) : OdString();
}

OdString OdqServices::companyName()
{
    KVPtr<IBrandInfo> brand = brandInfo();
    return brand ? OdString(brand->CompanyName()) : OdString();
}

OdString OdqServices::product()
{
    KVPtr<IBrandInfo> brand = brandInfo();
    if (!brand)
        return OdString();
    OdString line;
    // Only the product name and build version come from branding. The registry version, install id
    // and locale are fixed in the text.
    line.format(L"<ProductInformation name =\"%ls\" build_version=\"%ls\" registry_version=\"0.0\" "
                L"install_id_string=\"\" registry_localeID=\"1033\"/>",
                brand->ProductName(), brand->BuildVersion());
    return line;
}

void OdqServices::startMeter(const OdString &displayString)
{
    if (IqApplication *app = getIqApplication()) {
        // The display string is passed through the translation support before the application's
        // meter shows it.
        const CXStringW translated = Supp_Translate(CXStringW(displayString.c_str()));
        app->startMeter(QString::fromWCharArray(translated.c_str()));
    }
}

void OdqServices::stopMeter()
{
    if (IqApplication *app = getIqApplication())
        app->stopMeter(500);
}

void OdqServices::stepMeter()
{
    if (IqApplication *app = getIqApplication())
        app->stepMeter();
}

void OdqServices::setMeterLimit(int max)
{
    if (IqApplication *app = getIqApplication())
        app->setMeterLimit(max);
}

OdRxObject *OdqServices::currentDatabase()
{
    IqConsole *console = getIqApplication() ? getIqConsole() : nullptr;
    OdRxObject *database = console ? console->currentDatabase() : nullptr;
    // Only a drawing database counts. A current database of another kind is answered as null, just
    // like no console.
    return database && database->isKindOf(OdDbDatabase::desc()) ? database : nullptr;
}

QVariant OdqServices::forwardToConsole(const QVariant &request)
{
    IqConsole *console = getIqApplication() ? getIqConsole() : nullptr;
    // Without an application or console the request gets an invalid QVariant.
    return console ? console->servicesRequest(request) : QVariant();
}

void OdqServices::reinitRegSysVarsValues()
{
    reportNotImplemented(L"reinitRegSysVarsValues");
}

void OdqServices::addRemoveCmdUIClient()
{
    reportNotImplemented(L"addRemoveCmdUIClient");
}

OdRxObject *OdqServices::createDatabaseNotFire()
{
    reportNotImplemented(L"createDatabaseNotFire");
    // Callers always get null here and must cope with having no database.
    return nullptr;
}

void OdqServices::fireDatabaseCreated()
{
    reportNotImplemented(L"fireDatabaseCreated");
}
