// The data list of a record: a chain of typed groups (OdResBuf) as the
// platform's entity queries hand it out, with the value type of each group code.
#pragma once

#include "DbHandle.h"
#include "DbObjectId.h"

#include <string>
#include <vector>

// The value type that a DXF group code carries.
class ODSDK_EXPORT OdDxfCode
{
public:
    enum Type {
        Unknown = 0,
        Name = 1,
        String = 2,
        Bool = 3,
        Integer8 = 4,
        Integer16 = 5,
        Integer32 = 6,
        Double = 7,
        Angle = 8,
        Point = 9,
        BinaryChunk = 10,
        LayerName = 11,
        Handle = 12,
        ObjectId = 13,
        SoftPointerId = 14,
        HardPointerId = 15,
        SoftOwnershipId = 16,
        HardOwnershipId = 17,
        Integer64 = 18
    };
    // The type of `code`; Unknown for codes outside -5..1071 and for unused ones.
    static Type _getType(int code);
    // Whether the type holds the handle of another record.
    static bool isObjectId(Type type) { return type >= ObjectId && type <= HardOwnershipId; }
    // The type of `code` with the five id types folded into ObjectId: how the value is held.
    static Type valueKind(int code)
    {
        const Type type = _getType(code);
        return isObjectId(type) ? ObjectId : type;
    }
};

class OdResBuf;
typedef OdSmartPtr<OdResBuf> OdResBufPtr;

// One group of a data list: its code, its value of the code's type and the
// next group. A point group holds x, y and (for three-dimensional points) z.
class ODSDK_EXPORT OdResBuf : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdResBuf)
public:
    // A new group of `code` with a zero or empty value.
    static OdResBufPtr newRb(int code);

    int restype() const { return m_code; }
    void setRestype(int code);

    OdResBufPtr next() const { return m_next; }
    // Links `next` after this group (null ends the list here); answers it.
    OdResBuf *setNext(OdResBuf *next);
    // The last group of the list that starts here.
    OdResBufPtr last() const;

    OdString getString() const { return m_string; }
    void setString(const OdString &text);
    bool getBool() const { return m_integer != 0; }
    void setBool(bool value) { setInteger(value ? 1 : 0); }
    OdInt8 getInt8() const { return OdInt8(m_integer); }
    OdInt16 getInt16() const { return OdInt16(m_integer); }
    OdInt32 getInt32() const { return OdInt32(m_integer); }
    OdInt64 getInt64() const { return m_integer; }
    void setInt8(OdInt8 value) { setInteger(value); }
    void setInt16(OdInt16 value) { setInteger(value); }
    void setInt32(OdInt32 value) { setInteger(value); }
    void setInt64(OdInt64 value) { setInteger(value); }
    double getDouble() const { return m_double; }
    void setDouble(double value);
    OdGePoint3d getPoint3d() const { return m_point; }
    // Sets the point; a group read with two coordinates keeps writing two.
    void setPoint3d(const OdGePoint3d &point);
    // Whether the point has a z coordinate of its own (a new group has).
    bool is3d() const { return m_pointDims == 3; }
    // The record an id group names, in the database the group was read from
    // (or `database` when the group has none yet).
    OdDbObjectId getObjectId(OdDbDatabase *database = nullptr) const;
    void setObjectId(const OdDbObjectId &id);
    OdDbHandle getHandle() const { return m_handle; }
    // Sets the handle of an id group, keeping its database.
    void setHandle(const OdDbHandle &handle);

private:
    friend ODSDK_EXPORT OdResBufPtr oddbEntGet(const OdDbObject *object, const OdString &appName);
    friend ODSDK_EXPORT OdResult oddbEntMod(OdDbObject *object, const OdResBuf *list);
    void setInteger(OdInt64 value);

    int m_code = 0;
    OdResBufPtr m_next;
    OdString m_string;
    OdInt64 m_integer = 0;
    double m_double = 0.0;
    OdGePoint3d m_point;
    int m_pointDims = 3;
    OdDbDatabase *m_database = nullptr;
    OdDbHandle m_handle;
    // The groups the value was read from (one, three for a point), written
    // back as they stood (value text and line form) while the value is
    // unchanged; empty once set.
    OdDxfTagList m_raw;
};

// The data list of `object`: the entity name (-1, the object's own id), then
// its groups in order, each point's coordinates joined into one point group;
// texts are decoded in the object's code page (OdDbObject::codePage).
// Extended data (from the first 1001 group on) is left out unless `appName`
// is given, in which case the extended data of that application (all of it
// for "*") follows. Null for a null object.
ODSDK_EXPORT OdResBufPtr oddbEntGet(const OdDbObject *object, const OdString &appName = OdString());
// Writes the groups of `list` (without the list-only codes below 0) into
// `object` through OdDbObject::setTags, so that the change is recorded for undo.
// A group left unchanged writes the value text it was read from; a changed
// text is encoded in the object's code page (its line breaks as escapes).
// The list must keep the object's kind (group 0) and handle; a value longer
// than the file allows or a group of unknown type is refused (eInvalidInput)
// and nothing changes. Extended data the object has
// stays when the list brings none. eNullObjectPointer for a null object or list.
ODSDK_EXPORT OdResult oddbEntMod(OdDbObject *object, const OdResBuf *list);
