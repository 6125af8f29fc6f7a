// Pieces the About tests share: a branding object whose texts a test sets, an application
// object without a profile, and the platform application object with its profile sections.
#pragma once

#include <IApp.h>
#include <IBrandInfo.h>
#include <IParam.h>
#include <IProfile.h>
#include <KVSupport.h>
#include <veskQtUtils.h>

#include <QString>
#include <QtTest>

#include <string>

// Branding texts as a test sets them.
class FakeBrandInfo final : public CKVUnknownImpl<IBrandInfo>
{
public:
    std::wstring product = L"Quadrel";
    unsigned int version = 2u | (7u << 16);
    std::wstring company = L"Mereton";
    std::wstring oem = L"OEM text";
    std::wstring user = L"Ivan";
    std::wstring userCompany = L"Ivan's office";
    std::wstring id = L"quadrel-id";
    std::wstring build = L"2.7.100.1";
    std::wstring support = L"support@mereton.example";
    std::wstring webSite = L"https://www.mereton.example";
    std::wstring visibleName = L"Quadrel Visible";

    const wchar_t *ProductName() override { return product.c_str(); }
    unsigned int Version() override { return version; }
    const wchar_t *CompanyName() override { return company.c_str(); }
    const wchar_t *OemString() override { return oem.c_str(); }
    const wchar_t *UserName() override { return user.c_str(); }
    const wchar_t *UserCompany() override { return userCompany.c_str(); }
    const wchar_t *Id() override { return id.c_str(); }
    const wchar_t *BuildVersion() override { return build.c_str(); }
    const wchar_t *SupportAddress() override { return support.c_str(); }
    const wchar_t *WebSiteName() override { return webSite.c_str(); }
    const wchar_t *VisibleAppName() override { return visibleName.c_str(); }
};

// An application object that answers no interface but its own: no profile, no configuration.
class BareApp final : public CKVUnknownImpl<IApp>
{
public:
    int appType() override { return 1; }
    VeskApDocManager *docManager() override { return nullptr; }
    const wchar_t *worldFile() override { return L""; }
};

// Makes the platform application object from the built-in defaults and the test's own
// profile file and puts it into theOnlyIApp; the destructor takes it out again.
class PlatformApp
{
public:
    PlatformApp()
    {
        IApp *app = Supp_CreateApp(1);
        theOnlyIApp = app;
    }
    ~PlatformApp()
    {
        if (IApp *app = theOnlyIApp) {
            theOnlyIApp = nullptr;
            app->Release();
        }
    }
    IApp *app() const { return theOnlyIApp; }

    // Replaces the profile section "Plugins" by the given values, in order; an invalid
    // QVariant stores an integer (not a text).
    void setPlugins(const QList<QPair<QByteArray, QVariant>> &values)
    {
        const KVPtr<IProfile> profile = KVPtr<IProfile>::query(app());
        QVERIFY(profile);
        profile->removeSection("Plugins");
        const KVPtr<IParam> section(profile->section("Plugins", 1));
        QVERIFY(section);
        for (const auto &value : values) {
            CKVVariant stored;
            if (value.second.isValid())
                stored = veskqt::cxStringW(value.second.toString());
            else
                stored = 7;
            QVERIFY(section->setValue(value.first.constData(), &stored));
        }
    }
    void removePlugins()
    {
        const KVPtr<IProfile> profile = KVPtr<IProfile>::query(app());
        QVERIFY(profile);
        profile->removeSection("Plugins");
    }

    // Sets the licence link's "Keyword" (an invalid QVariant removes it).
    void setLicenseKeyword(const QVariant &keyword)
    {
        const KVPtr<IConfigParam> config = theOnlyIApp.query<IConfigParam>();
        QVERIFY(config);
        const KVPtr<IParam> link(config->child("configman\\commands\\license_agreement_link", 1));
        QVERIFY(link);
        if (!keyword.isValid()) {
            link->removeValue("Keyword");
            return;
        }
        CKVVariant stored;
        stored = veskqt::cxStringW(keyword.toString());
        QVERIFY(link->setValue("Keyword", &stored));
    }
};
