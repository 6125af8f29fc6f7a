#include "IBrandInfo.h"

#include <cstdlib>
#include <string>


namespace {

// The product's own texts. The user's name comes from the environment.
class BrandInfo final : public CKVUnknownImpl<IBrandInfo>
{
public:
    BrandInfo()
    {
        const char *user = std::getenv("USER");
        for (const char *c = user ? user : ""; *c; ++c)
            m_user += wchar_t(static_cast<unsigned char>(*c));
    }
    const wchar_t *ProductName() override { return L"Quadrel"; }
    unsigned int Version() override { return (1u << 24) | (0u << 16) | 7182u; }
    const wchar_t *CompanyName() override { return L"Mereton"; }
    const wchar_t *OemText() override { return L""; }
    const wchar_t *UserName() override { return m_user.c_str(); }
    const wchar_t *UserCompany() override { return L""; }
    const wchar_t *Identifier() override { return L"quadrel"; }
    const wchar_t *BuildVersion() override { return L"1.0.7182.4217"; }
    const wchar_t *SupportAddress() override { return L"support@mereton.example"; }
    const wchar_t *WebSite() override { return L"https://www.mereton.example"; }
    const wchar_t *VisibleAppName() override { return L"Quadrel"; }

private:
    std::wstring m_user;
};

} // namespace

IBrandInfo *new_IBrandInfo()
{
    return new BrandInfo;
}
