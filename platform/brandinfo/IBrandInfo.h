// The product's branding texts, as the maker's branding library gives them.
// new_IBrandInfo hands out an object with one reference; its texts live as long as it does.
#pragma once

#include <IKVUnknown.h>

#define BRANDINFO_EXPORT __attribute__((visibility("default")))

// The texts come from the node "Brand" of the configuration tree of the registered world
// file (Supp_AddWld), one value per operation, named like it:
//
//   <config>
//     <param name="Brand">
//       <value name="ProductName">Quadrel</value>
//       <value name="Version">1.0</value>          "major.minor" (each 0..65535), or type="int"
//       <value name="CompanyName">Mereton</value>
//       <value name="OemString"></value>
//       <value name="UserName">...</value>          else USERNAME, else USER of the environment
//       <value name="UserCompany"></value>
//       <value name="Id">quadrel</value>
//       <value name="BuildVersion">1.0.7182.4217</value>
//       <value name="SupportAddress">support@mereton.example</value>
//       <value name="WebSiteName">https://www.mereton.example</value>
//       <value name="VisibleAppName">Quadrel</value>  else the product name
//     </param>
//   </config>
//
// A text value is used as it stands, the empty text included; a missing value, one of
// another kind or a version that does not parse leaves the built-in text shown above.
// The values are read when the object is made.
struct BRANDINFO_EXPORT IBrandInfo : IKVUnknown
{
    KV_DECLARE_INTERFACE(IBrandInfo)
    virtual const wchar_t *ProductName() = 0;
    // The major version in the low 16 bits, the minor version in the high 16 bits.
    virtual unsigned int Version() = 0;
    virtual const wchar_t *CompanyName() = 0;
    virtual const wchar_t *OemString() = 0;
    virtual const wchar_t *UserName() = 0;
    virtual const wchar_t *UserCompany() = 0;
    virtual const wchar_t *Id() = 0;
    virtual const wchar_t *BuildVersion() = 0;
    virtual const wchar_t *SupportAddress() = 0;
    virtual const wchar_t *WebSiteName() = 0;
    virtual const wchar_t *VisibleAppName() = 0;
protected:
    ~IBrandInfo() = default;
};

// A new branding object with one reference, or null when none can be made.
BRANDINFO_EXPORT IBrandInfo *new_IBrandInfo();
