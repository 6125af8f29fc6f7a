// The product's branding texts, as the maker's branding library gives them.
// new_IBrandInfo hands out an object with one reference; its texts live as long as it does.
#pragma once

#include <IKVUnknown.h>

#define BRANDINFO_EXPORT __attribute__((visibility("default")))

struct BRANDINFO_EXPORT IBrandInfo : IKVUnknown
{
    KV_DECLARE_INTERFACE(IBrandInfo)
    virtual const wchar_t *ProductName() = 0;
    virtual unsigned int Version() = 0;
    virtual const wchar_t *CompanyName() = 0;
    virtual const wchar_t *OemText() = 0;
    virtual const wchar_t *UserName() = 0;
    virtual const wchar_t *UserCompany() = 0;
    virtual const wchar_t *Identifier() = 0;
    virtual const wchar_t *BuildVersion() = 0;
    virtual const wchar_t *SupportAddress() = 0;
    virtual const wchar_t *WebSite() = 0;
    virtual const wchar_t *VisibleAppName() = 0;
protected:
    ~IBrandInfo() = default;
};

// A new branding object with one reference, or null when none can be made.
BRANDINFO_EXPORT IBrandInfo *new_IBrandInfo();
