// The application-services classes through which the platform asks the
// application for what depends on it; the application derives from them.
#pragma once

#include "DbAuditInfo.h"
#include "DbPlotSettingsValidator.h"
#include "DbDatabase.h"
#include "DbRegSysVars.h"
#include "DbUndoController.h"
#include "GsModule.h"
#include "OdStreamBuf.h"
#include "RxObject.h"

class OdHatchPatternManager;

// A warning code of the platform.
typedef OdResult OdWarning;
#include "TtfDescriptor.h"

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
    // Asks the user for a file: bit 0x1 of `flags` set for a file to save,
    // clear for one to open; `filter` holds "description|pattern" pairs
    // separated by "|". Answers the chosen path; raises OdEdCancel when no file
    // is chosen, which is always so in the platform's own services.
    virtual OdString fileDialog(int flags, const OdString &caption = OdString(), const OdString &defExt = OdString(),
                                const OdString &fileName = OdString(), const OdString &filter = OdString())
    {
        throw OdEdCancel();
    }
    // A device drawing `view` of `database` into a bitmap, as `flags` ask;
    // the platform's own services have none.
    virtual OdGsDevicePtr gsBitmapDevice(OdRxObject *view = nullptr, OdRxObject *database = nullptr,
                                         OdUInt32 flags = 0)
    {
        return OdGsDevicePtr();
    }
};

// The progress meter the platform drives during long operations.
class ODSDK_EXPORT OdDbHostAppProgressMeter
{
public:
    virtual ~OdDbHostAppProgressMeter() = default;
    virtual void startMeter(const OdString &displayString = OdString()) {}
    virtual void stopMeter() {}
    virtual void stepMeter() {}
    virtual void setMeterLimit(int max) {}
};

class ODSDK_EXPORT OdDbHostAppServices : public OdDbBaseHostAppServices
{
    OD_RX_DECLARE_MEMBERS(OdDbHostAppServices)
public:
    // File names longer than this are refused before any file is opened.
    static const int kMaxFileNameLength = 4096;

    // Reads the drawing file `fileName` (ASCII DXF, see OdDbDatabase) into a
    // new database that remembers the name. The stream comes from the system
    // services' createFile (read, deny write, open existing); when they give
    // none, from a plain file stream of the platform's own. Raises OdError:
    // eNoFileName for an empty or overlong name, eFileNotFound, eCantOpenFile,
    // and the reader's line-numbered eInvalidInput for a malformed drawing.
    virtual OdDbDatabasePtr readFile(const OdString &fileName, bool allowCPConversion = false,
                                     bool partialLoad = false,
                                     OdFile::FileShareMode shareMode = OdFile::kShareDenyWrite);
    // Reads a drawing from `stream` into a new database named after the
    // stream's file; raises the reader's OdError for a malformed drawing.
    virtual OdDbDatabasePtr readFile(OdStreamBuf *stream, bool allowCPConversion = false, bool partialLoad = false,
                                     const OdString &password = OdString());

    // Product texts of the application; empty in the platform's own services.
    virtual OdString program() { return OdString(); }
    virtual OdString product() { return OdString(); }
    virtual OdString companyName() { return OdString(); }
    // Prints one message of an audit (its last message); the platform's own services print nothing.
    virtual void auditPrintReport(OdAuditInfo *info, const OdString &line, int printDest) {}
    // The meter long operations report to; the platform's own services have none.
    virtual OdDbHostAppProgressMeter *progressMeter() { return nullptr; }
    // Hands back a meter progressMeter gave.
    virtual void releaseProgressMeter(OdDbHostAppProgressMeter *meter) {}
    // Warnings of the platform; `group` names the group a warning belongs to,
    // null for none. The platform's own services show none.
    virtual void warning(const char *group, const OdString &text) {}
    virtual void warning(const char *group, OdWarning code) {}
    virtual void warning(OdWarning code) {}
    virtual void warning(OdWarning code, const OdDbObjectId &objectId) {}
    // A warning about one object: the code's text followed by the object's
    // handle, handed to warning(group, text).
    virtual void warning(const char *group, OdWarning code, const OdDbObjectId &objectId);
    // Asks the solid modeler to create geometry through `builder` as `kind`
    // says; eNoInterface in the platform's own services.
    virtual OdResult modelerGeometryCreator(OdRxObject *builder, int kind) { return eNoInterface; }
    // The manager of the hatch patterns; the platform's own services have none.
    virtual OdHatchPatternManager *hatchPatternManager() { return nullptr; }
    // A new store for the undo data of a database; the platform's own services have none.
    virtual OdDbUndoControllerPtr newUndoController() { return OdDbUndoControllerPtr(); }
    // The password of the protected drawing `drawingName`; false when none is
    // given, which the platform's own services always answer.
    virtual bool getPassword(const OdString &drawingName, bool isXref, OdString &password) { return false; }
    // The TrueType file of the font `descriptor` describes; the platform's own
    // services know none and answer false without touching `fileName`.
    virtual bool ttfFileNameByDescriptor(const OdTtfDescriptor &descriptor, OdString &fileName) { return false; }

    // One getter and setter per registry system variable (getOSMODE, setOSMODE, ...).
#define OD_SYSVAR_ACCESSORS(name, type, code, initial) \
    virtual type get##name() const { return m_##name; } \
    virtual void set##name(type value) { m_##name = value; }
    OD_REG_SYSVARS(OD_SYSVAR_ACCESSORS)
#undef OD_SYSVAR_ACCESSORS

    // The validator of plot settings; the platform's own one unless the
    // application supplies another.
    virtual OdDbPlotSettingsValidator *plotSettingsValidator() { return odDefaultPlotSettingsValidator(); }

protected:
    // The stored values, starting at their defaults. Derived services may
    // write them directly (a reset that bypasses the setters).
#define OD_SYSVAR_MEMBER(name, type, code, initial) type m_##name = initial;
    OD_REG_SYSVARS(OD_SYSVAR_MEMBER)
#undef OD_SYSVAR_MEMBER
};

// Drives the progress meter of `services` through one long operation: the
// constructor starts the meter with `text`, and the destructor stops it and
// hands it back, also when the operation ends in an exception. Null services,
// or services without a meter, make every call do nothing. One scope runs on
// the thread that made it.
//
//     OdDbMeterScope meter(database->appServices(), OdString(L"Plotting"), pages);
//     for (...) { plotOnePage(); meter.step(); }
class ODSDK_EXPORT OdDbMeterScope
{
public:
    // With a limit above 0 the meter is given that many steps at once.
    OdDbMeterScope(OdDbHostAppServices *services, const OdString &text, int limit = 0);
    ~OdDbMeterScope();
    OdDbMeterScope(const OdDbMeterScope &) = delete;
    OdDbMeterScope &operator=(const OdDbMeterScope &) = delete;

    // Gives the meter `limit` steps (a negative limit counts as 0, which the
    // meter reads as 100) and starts counting them from 0.
    void setLimit(int limit);
    // One step done; steps beyond the limit are not passed on.
    void step();
    // Steps the meter up to the share `done` of `total` units of work (bytes,
    // records, ...): the caller reports its units, the meter gets whole steps.
    void advanceTo(OdUInt64 done, OdUInt64 total);
    int limit() const { return m_limit; }
    int steps() const { return m_steps; }

private:
    OdDbHostAppServices *m_services = nullptr;
    OdDbHostAppProgressMeter *m_meter = nullptr;
    int m_limit = 0;
    int m_steps = 0;
};

// The second generation of the application services, the base of the
// services an application derives.
class ODSDK_EXPORT OdDbHostAppServices2 : public OdDbHostAppServices
{
    OD_RX_DECLARE_MEMBERS(OdDbHostAppServices2)
};
