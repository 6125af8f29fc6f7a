/*
 * Builds the branding object once: the constructor reads each text from the "Brand" child of the
 * world configuration, falling back to a built-in text, and keeps it as a wide string. The getters
 * only hand out pointers into those strings, so the pointers stay valid for the object's life.
 * Version accepts an integer value as it stands, or "major.minor" text that it packs with the
 * major number in the low half. new_IBrandInfo is how one is made.
 */
#include "IBrandInfo.h"

#include <IParam.h>
#include <KVSupport.h>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <string>

namespace {

// The version 1.0: major 1 in the low half, minor 0 in the high half.
const unsigned int defaultVersion = 1u;

// "major.minor" with each part a decimal number of 0..65535, as the version number.
bool parseVersion(const QString &text, unsigned int *version)
{
    // Trimmed, then split on '.'; "2.5.1" gives three parts and is refused.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 2)
        return false;
    bool okMajor = false;
    bool okMinor = false;
    // An empty part, as in "1.", fails toUInt and leaves its flag false.
    const uint major = parts[0].toUInt(&okMajor);
    const uint minor = parts[1].toUInt(&okMinor);
    // The 0xFFFF limit keeps each number in its own 16-bit half; "2.5" packs to 2 | (5 << 16) =
    // 327682.
    if (!okMajor || !okMinor || major > 0xFFFF || minor > 0xFFFF)
        return false;
    *version = major | (minor << 16);
    return true;
}

// USER is used only when USERNAME is unset or empty; with both empty the user name is empty.
QString environmentUser()
{
    const QString user = qEnvironmentVariable("USERNAME");
    return user.isEmpty() ? qEnvironmentVariable("USER") : user;
}

// The product's texts: the world file's "Brand" node over the built-in ones.
class BrandInfo final : public CKVUnknownImpl<IBrandInfo>
{
public:
    BrandInfo()
    {
        // With no configuration or no "Brand" child, brand stays null, and every text() and
        // version() call answers its fallback.
        KVPtr<IConfigParam> config(Supp_WldConfig());
        KVPtr<IParam> brand(config ? config->child("Brand", 0) : nullptr);
        m_product = text(brand.get(), "ProductName", QStringLiteral("Quadrel"));
        m_company = text(brand.get(), "CompanyName", QStringLiteral("Mereton"));
        m_oem = text(brand.get(), "OemString", QString());
        m_user = text(brand.get(), "UserName", environmentUser());
        m_userCompany = text(brand.get(), "UserCompany", QString());
        m_id = text(brand.get(), "Id", QStringLiteral("quadrel"));
        m_build = text(brand.get(), "BuildVersion", QStringLiteral("1.0.7182.4217"));
        m_support = text(brand.get(), "SupportAddress", QStringLiteral("support@mereton.example"));
        m_webSite = text(brand.get(), "WebSiteName", QStringLiteral("https://www.mereton.example"));
        // This must stay after m_product is set, because its fallback is the product name as read,
        // whether configured or built-in.
        m_visibleName = text(brand.get(), "VisibleAppName", QString::fromStdWString(m_product));
        m_version = version(brand.get());
    }

    const wchar_t *ProductName() override { return m_product.c_str(); }
    unsigned int Version() override { return m_version; }
    const wchar_t *CompanyName() override { return m_company.c_str(); }
    const wchar_t *OemString() override { return m_oem.c_str(); }
    const wchar_t *UserName() override { return m_user.c_str(); }
    const wchar_t *UserCompany() override { return m_userCompany.c_str(); }
    const wchar_t *Id() override { return m_id.c_str(); }
    const wchar_t *BuildVersion() override { return m_build.c_str(); }
    const wchar_t *SupportAddress() override { return m_support.c_str(); }
    const wchar_t *WebSiteName() override { return m_webSite.c_str(); }
    const wchar_t *VisibleAppName() override { return m_visibleName.c_str(); }

private:
    // The text value `name` of `brand`, or `fallback` when there is none.
    static std::wstring text(IParam *brand, const char *name, const QString &fallback)
    {
        CKVVariant value;
        value.requestWide();
        bool ok = false;
        // A value that is present but not readable as wide text falls through to the fallback;
        // stored empty text is returned as it is.
        if (brand && brand->getValue(name, &value)) {
            const CXStringW stored = value.asStringW(&ok);
            if (ok)
                return stored.str();
        }
        return fallback.toStdWString();
    }

    static unsigned int version(IParam *brand)
    {
        CKVVariant value;
        value.requestWide();
        if (!brand || !brand->getValue("Version", &value))
            return defaultVersion;
        bool ok = false;
        // An integer is taken as the already packed number, so 65537 means major 1, minor 1.
        if (value.isInteger()) {
            const int number = value.asInt(&ok);
            return ok ? static_cast<unsigned int>(number) : defaultVersion;
        }
        // Text that does not parse, or a value of another kind, leaves the default.
        unsigned int parsed = defaultVersion;
        const CXStringW stored = value.asStringW(&ok);
        if (ok && parseVersion(QString::fromStdWString(stored.str()), &parsed))
            return parsed;
        return defaultVersion;
    }

    // Nothing changes these strings after construction, which is what keeps the getters' pointers
    // valid.
    std::wstring m_product;
    std::wstring m_company;
    std::wstring m_oem;
    std::wstring m_user;
    std::wstring m_userCompany;
    std::wstring m_id;
    std::wstring m_build;
    std::wstring m_support;
    std::wstring m_webSite;
    std::wstring m_visibleName;
    unsigned int m_version = defaultVersion;
};

} // namespace

IBrandInfo *new_IBrandInfo()
{
    // Plain new either succeeds or throws, so this path never answers null.
    return new BrandInfo;
}
