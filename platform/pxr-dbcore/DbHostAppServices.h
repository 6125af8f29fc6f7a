// The application-services classes through which the platform asks the
// application for what depends on it; the application derives from them.
#pragma once

#include "DbRegSysVars.h"
#include "RxObject.h"

class ODSDK_EXPORT OdDbBaseHostAppServices : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdDbBaseHostAppServices)
public:
    // The kind of file a search is for; other values are passed through as they are.
    enum FindFileHint {
        kDefault = 0,
        kFontFile = 1,
        kCompiledShapeFile = 2,
        kTrueTypeFontFile = 3,
        kReferencedDrawing = 5,
        kHatchPatternFile = 6,
        kPlatformModule = 7,
        kTextureMap = 10
    };

    // The full path of the file `fileName` of the kind `hint`, empty when it is
    // not found. The platform's own search accepts an absolute path of an
    // existing regular file and nothing else: it never looks in the working folder.
    virtual OdString findFile(const OdString &fileName, OdRxObject *database = nullptr,
                              FindFileHint hint = kDefault);
    // The folders of the system's fonts; false when the platform knows none.
    virtual bool getSystemFontFolders(OdArray<OdString> &folders);
};

class ODSDK_EXPORT OdDbHostAppServices : public OdDbBaseHostAppServices
{
    OD_RX_DECLARE_MEMBERS(OdDbHostAppServices)
public:
    // One getter and setter per registry system variable (getOSMODE, setOSMODE, ...).
#define OD_SYSVAR_ACCESSORS(name, type, code, initial) \
    virtual type get##name() const { return m_##name; } \
    virtual void set##name(type value) { m_##name = value; }
    OD_REG_SYSVARS(OD_SYSVAR_ACCESSORS)
#undef OD_SYSVAR_ACCESSORS

protected:
    // The stored values, starting at their defaults. Derived services may
    // write them directly (a reset that bypasses the setters).
#define OD_SYSVAR_MEMBER(name, type, code, initial) type m_##name = initial;
    OD_REG_SYSVARS(OD_SYSVAR_MEMBER)
#undef OD_SYSVAR_MEMBER
};
