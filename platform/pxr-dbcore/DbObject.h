// The records of a drawing database: every record keeps its DXF group list,
// and the kinds the platform knows (entities, layers, linetypes) read their
// properties from it through typed accessors.
#pragma once

#include "DbDxfTags.h"
#include "RxObject.h"

class OdDbDatabase;
class OdDbObjectId;

// One record of the drawing: the group list from its group 0 up to the next one.
class ODSDK_EXPORT OdDbObject : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdDbObject)
public:
    // The record's kind, the value of its group 0 ("LINE", "LAYER", "SECTION").
    OdString dxfName() const;
    // Group 5 (105 for a dimension style); empty without one.
    OdString handle() const;
    // The database that holds the record; null once that has gone.
    OdDbDatabase *database() const { return m_database; }
    // The record's id (DbObjectId.h): its database and handle; null without either.
    OdDbObjectId objectId() const;

    // An erased record stays in its database but opens by id only when asked
    // for erased records too. Erasing marks the database modified.
    bool isErased() const { return m_erased; }
    void erase(bool erasing = true);

    const OdDxfTagList &tags() const { return m_tags; }
    // Replaces the group list, stores the list it had in the database's undo
    // store and marks the database modified. The list must
    // keep the record's group 0 as its first tag (a record cannot change its
    // kind) and no value may hold an LF or a zero byte (the file would not
    // read back), else OdError eInvalidInput is raised and nothing changes.
    void setTags(const OdDxfTagList &tags);

    // The encoding of the record's value texts: its database's; for a record
    // of no drawing its own, UTF-8 unless it was given another (a copy of
    // plot settings takes the code page of what it copies, DbLayout.h; a
    // record its database lets go keeps the database's).
    OdDxfCodePage codePage() const;
    // Re-encodes the values of the groups that hold texts (strings, names)
    // from the code page `from` into `to`, escapes for what `to` lacks: how
    // groups move between records of different code pages (a copy that
    // belongs to no drawing holds UTF-8). A value with bytes that `from`
    // leaves undefined is left as it stands.
    static void recodeTexts(OdDxfTagList &tags, const OdDxfCodePage &from, const OdDxfCodePage &to);
    // The first value of `code` (as text in the record's code page), or the
    // fallback when the record has none.
    OdString stringValue(int code, const OdString &fallback = OdString()) const;
    double doubleValue(int code, double fallback = 0.0) const;
    int intValue(int code, int fallback = 0) const;

protected:
    friend class OdDbDatabase;
    friend class OdDbDxfReader;
    OdDxfTagList m_tags;
    OdDbDatabase *m_database = nullptr;
    bool m_erased = false;
    OdDxfCodePage m_ownCodePage; // while the record belongs to no database
};
typedef OdSmartPtr<OdDbObject> OdDbObjectPtr;

// A record of the ENTITIES section, with the properties all entities share.
class ODSDK_EXPORT OdDbEntity : public OdDbObject
{
    OD_RX_DECLARE_MEMBERS(OdDbEntity)
public:
    static const int kColorByBlock = 0;
    static const int kColorByLayer = 256;
    static const int kLineWeightByLayer = -1;

    // Group 8; "0" without one.
    OdString layer() const;
    // Group 62: 1..255 an index, 0 by block, 256 (also without one) by layer.
    int colorIndex() const;
    // Group 420 as 0xRRGGBB; -1 without a true colour.
    int trueColor() const;
    // Group 6; "BYLAYER" without one.
    OdString linetype() const;
    // Group 370 in hundredths of a millimetre, or -1 by layer, -2 by block, -3 default.
    int lineWeight() const;
};
typedef OdSmartPtr<OdDbEntity> OdDbEntityPtr;

class ODSDK_EXPORT OdDbLine : public OdDbEntity
{
    OD_RX_DECLARE_MEMBERS(OdDbLine)
public:
    OdGePoint3d startPoint() const; // 10/20/30
    OdGePoint3d endPoint() const;   // 11/21/31
};

class ODSDK_EXPORT OdDbCircle : public OdDbEntity
{
    OD_RX_DECLARE_MEMBERS(OdDbCircle)
public:
    OdGePoint3d center() const; // 10/20/30
    double radius() const;      // 40
};

class ODSDK_EXPORT OdDbArc : public OdDbCircle
{
    OD_RX_DECLARE_MEMBERS(OdDbArc)
public:
    // Groups 50 and 51, in degrees as the file has them.
    double startAngle() const;
    double endAngle() const;
};

class ODSDK_EXPORT OdDbText : public OdDbEntity
{
    OD_RX_DECLARE_MEMBERS(OdDbText)
public:
    OdGePoint3d position() const; // 10/20/30
    double height() const;        // 40
    OdString textString() const;  // 1
    double rotation() const;      // 50, degrees
};

// A light-weight polyline: its vertices are the 10/20 pairs in order, at the elevation of group 38.
class ODSDK_EXPORT OdDbPolyline : public OdDbEntity
{
    OD_RX_DECLARE_MEMBERS(OdDbPolyline)
public:
    int numVerts() const;
    // The vertex at `index` (0 <= index < numVerts()); raises OdError eInvalidInput otherwise.
    OdGePoint3d vertexAt(int index) const;
    bool isClosed() const; // bit 1 of group 70
};

// A record of a symbol table; its name is group 2.
class ODSDK_EXPORT OdDbSymbolTableRecord : public OdDbObject
{
    OD_RX_DECLARE_MEMBERS(OdDbSymbolTableRecord)
public:
    OdString getName() const;
};

class ODSDK_EXPORT OdDbLayerTableRecord : public OdDbSymbolTableRecord
{
    OD_RX_DECLARE_MEMBERS(OdDbLayerTableRecord)
public:
    // The colour index of group 62 without its sign (7 without one).
    int colorIndex() const;
    // A negative colour index switches the layer off.
    bool isOff() const;
    OdString linetype() const; // 6; "CONTINUOUS" without one
    int lineWeight() const;    // 370; -3 (default) without one
};
typedef OdSmartPtr<OdDbLayerTableRecord> OdDbLayerTableRecordPtr;

class ODSDK_EXPORT OdDbLinetypeTableRecord : public OdDbSymbolTableRecord
{
    OD_RX_DECLARE_MEMBERS(OdDbLinetypeTableRecord)
public:
    OdString description() const; // 3
};
typedef OdSmartPtr<OdDbLinetypeTableRecord> OdDbLinetypeTableRecordPtr;

class ODSDK_EXPORT OdDbTextStyleTableRecord : public OdDbSymbolTableRecord
{
    OD_RX_DECLARE_MEMBERS(OdDbTextStyleTableRecord)
public:
    // Group 41, the width factor of the style's characters; 1 without one.
    double xScale() const;
};
typedef OdSmartPtr<OdDbTextStyleTableRecord> OdDbTextStyleTableRecordPtr;
