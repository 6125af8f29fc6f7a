// A drawing database read from ASCII DXF: every record of the file in order
// as its group list, with the header variables, layers, linetypes and
// entities the platform knows reachable through typed records. Written back,
// it gives the groups it read (code and value text) in the same order.
//
// The reader takes the documented subset of ASCII DXF: sections (HEADER,
// TABLES, ENTITIES; others kept as they are), the LAYER, LTYPE, STYLE and
// BLOCK_RECORD tables, the entities LINE, CIRCLE, ARC, TEXT and LWPOLYLINE
// and the objects LAYOUT and PLOTSETTINGS (DbLayout.h); any other record is
// kept as a plain group list. Lines end in LF or CR LF; a UTF-8 byte-order
// mark is skipped (and makes the texts UTF-8); a header that an early 0/ENDSEC
// interrupts runs on to the last 0/ENDSEC before the next section; anything after 0/EOF is kept unread. The drawing is
// written back in the line form it was read in (each line's end, each group
// code's padding, the byte-order mark, what followed 0/EOF), so an unchanged
// drawing gives the bytes it was read from and a change alters only its own lines.
#pragma once

#include "DbObject.h"
#include "DbHandle.h"
#include "DbObjectId.h"
#include "DbUndoController.h"
#include "OdStreamBuf.h"

#include <map>
#include <memory>

class OdDbHostAppServices;
class OdDbPlotSettings;

class ODSDK_EXPORT OdDbDatabase : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdDbDatabase)
public:
    // The largest drawing the reader takes, and the longest value line.
    static const OdUInt64 kMaxFileBytes = OdUInt64(256) << 20;
    static const int kMaxValueBytes = 4096;
    // What the reader lets the records of a drawing take in memory (objects,
    // groups, values), estimated as it makes them: this many bytes per byte of
    // the file, and never less than kMinRecordBudget. Drawings as programs
    // write them need 5 to 7 times their size, and even written as tersely as
    // possible (LF line ends, one-digit values) about 11 times; a file of
    // records with hardly a byte each ("0 X", "0 LINE", ...) needs 20 times
    // and more, and is refused.
    static constexpr OdUInt64 kRecordBytesPerFileByte = 16;
    static constexpr OdUInt64 kMinRecordBudget = OdUInt64(1) << 20;

    OdDbDatabase();
    ~OdDbDatabase() override;

    // Reads the drawing from the stream's position to its end, replacing what
    // the database held. A malformed drawing raises OdError eInvalidInput whose
    // description names the line ("Line 12: group code expected"); the
    // database is then left empty.
    void readFile(OdStreamBuf *stream);
    // Writes every record as DXF lines in lineForm() through the stream and clears the modified mark.
    // With `maxValueBytes`, a value longer than that raises OdError eInvalidInput, naming its group
    // and record, before the record is written.
    void writeFile(OdStreamBuf *stream, OdUInt32 maxValueBytes = 0);

    // The form of the lines the drawing was read in (the default form for a
    // database that read none).
    const OdDxfLineForm &lineForm() const { return m_lineForm; }
    // The encoding of the drawing's value texts, from its $ACADVER and
    // $DWGCODEPAGE as read (DbDxfCodePage.h); UTF-8 for a drawing that starts
    // with a UTF-8 byte-order mark. Reading a drawing whose code
    // page has no table reads it as Latin-1 and says so through the services'
    // warning, once.
    const OdDxfCodePage &codePage() const { return m_codePage; }

    OdString getFilename() const { return m_fileName; }
    void setFilename(const OdString &fileName) { m_fileName = fileName; }
    // Set when a record's groups were changed since the drawing was read or written.
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // Header variables: the groups after "9 $NAME" up to the next variable
    // (empty when the header has no such variable). `name` includes the '$';
    // a name line ending in CR CR LF names the variable too.
    OdDxfTagList headerVariable(const OdString &name) const;
    OdString acadVersion() const;  // $ACADVER
    int insUnits() const;          // $INSUNITS; 0 (unitless) without one
    OdString currentLayer() const; // $CLAYER; "0" without one
    // $EXTMIN and $EXTMAX; false, with the points left alone, when either is missing.
    bool extents(OdGePoint3d &minPoint, OdGePoint3d &maxPoint) const;

    int numLayers() const { return int(m_layers.size()); }
    OdDbLayerTableRecordPtr layerAt(int index) const;
    // The layer of that name (compared without case), or null.
    OdDbLayerTableRecordPtr findLayer(const OdString &name) const;
    int numLinetypes() const { return int(m_linetypes.size()); }
    OdDbLinetypeTableRecordPtr linetypeAt(int index) const;
    // The records of the STYLE table, the text styles.
    int numTextStyles() const { return int(m_textStyles.size()); }
    OdDbTextStyleTableRecordPtr textStyleAt(int index) const;
    // The entities of the ENTITIES section, in file order; the VERTEX, ATTRIB
    // and SEQEND records that belong to an entity are not entities of their own.
    int numEntities() const { return int(m_entities.size()); }
    OdDbEntityPtr entityAt(int index) const;
    // Every record of the file, in order (sections, tables and their ends included).
    int numRecords() const { return int(m_records.size()); }
    OdDbObjectPtr recordAt(int index) const;

    // Layouts (DbLayout.h). A drawing whose file has no model space record
    // linked to a "Model" LAYOUT gets both made up with default plot settings
    // the first time they are asked for; those two are not records of the
    // file (recordAt does not list them, writeFile does not write them) but
    // open by id like the others.
    // The block table record of the active layout: the model space.
    OdDbObjectId getActiveLayoutBTRId() const;
    // Every layout, the model layout first, then the others by tab order.
    OdArray<OdDbObjectId> layoutIds() const;
    // The named page setups: the PLOTSETTINGS records of the file.
    OdArray<OdDbObjectId> plotSettingsIds() const;
    // The plot-settings dictionary: the named page setup called `name`
    // (compared without case) among plotSettingsIds; null when there is none.
    OdDbObjectId findPlotSettings(const OdString &name) const;
    // Makes `settings` a record of the drawing with a new handle, placed at the
    // end of the OBJECTS section (made when the file has none), and marks the
    // drawing modified; OdDbPlotSettings::addToPlotSettingsDict checks first.
    OdDbObjectId addPlotSettings(OdDbPlotSettings *settings);

    // The services that made the database, or null; the services outlive the
    // databases they serve. Setting them gives the database a new undo store
    // from their newUndoController (none when they give none, or for null).
    OdDbHostAppServices *appServices() const { return m_services; }
    void setAppServices(OdDbHostAppServices *services);
    OdDbUndoController *undoController() const { return m_undo.get(); }
    // Restores the record changed last to its groups before that change and
    // marks the database modified; false, with nothing changed, when the
    // database has no undo store or no change is stored.
    bool undo();

    // The TABLE record named "LTYPE" (DbSymbolTable.h), and its records named
    // "ByLayer" and "ByBlock" (compared without case); null ids when missing.
    OdDbObjectId getLinetypeTableId() const;
    OdDbObjectId getLinetypeByLayerId() const;
    OdDbObjectId getLinetypeByBlockId() const;
    // The id of the record with that handle; null when the database has none.
    OdDbObjectId getOdDbObjectId(const OdDbHandle &handle) const;

    // The stub of the record handle `handle` (compared without case); the
    // database owns it and keeps it until the database is destroyed, whatever
    // it reads in the meantime.
    OdDbStub *stubOf(const OdString &handle) const;

private:
    friend class OdDbDxfReader;
    friend class OdDbObject;
    friend class OdDbObjectId;
    void clear();
    // The record of that handle (compared without case) among the file's and the made-up ones.
    OdDbObjectPtr objectByHandle(const OdString &handle) const;
    // Finds the model space and its layout, making them up when the file lacks them.
    void ensureModelLayout() const;
    // Stores the current groups of `record` as the newest undo record.
    void recordUndo(const OdDbObject &record);

    OdString m_fileName;
    bool m_modified = false;
    OdDxfLineForm m_lineForm;
    OdDxfCodePage m_codePage;
    OdDbHostAppServices *m_services = nullptr;
    OdDbUndoControllerPtr m_undo;
    std::vector<OdDbObjectPtr> m_records;
    OdDbObject *m_header = nullptr; // the HEADER section's record, among m_records
    std::vector<OdDbLayerTableRecord *> m_layers;
    std::vector<OdDbLinetypeTableRecord *> m_linetypes;
    std::vector<OdDbTextStyleTableRecord *> m_textStyles;
    std::vector<OdDbEntity *> m_entities;
    // The made-up model space record and layout (empty until asked for, or
    // when the file has its own) and the model space in use.
    mutable std::vector<OdDbObjectPtr> m_madeUp;
    mutable OdDbObjectPtr m_modelSpace;
    // Stubs by upper-case handle.
    mutable std::map<std::wstring, std::unique_ptr<OdDbStub>> m_stubs;
};
typedef OdSmartPtr<OdDbDatabase> OdDbDatabasePtr;
