// A tagged value of the platform: nothing, text, boolean, integers, a double
// or an object pointer.
#pragma once

#include "RxObject.h"

// Holds one value at a time: the type tag picks which of the four storage fields is meaningful,
// and bool and every integer kind share the 64-bit m_int.
class ODSDK_EXPORT OdVariant
{
public:
    enum Type { kVoid, kString, kBool, kInt8, kInt16, kInt32, kInt64, kDouble, kRxObjectPtr };

    OdVariant() = default;
    OdVariant(const OdString &v) { setString(v); }
    OdVariant(const OdChar *v) { setString(OdString(v)); }
    // Narrow text has no one encoding here and would otherwise become a bool:
    // convert it to OdString first.
    OdVariant(const char *) = delete;
    OdVariant(bool v) { setBool(v); }
    OdVariant(OdInt8 v) { setInt8(v); }
    OdVariant(OdInt16 v) { setInt16(v); }
    OdVariant(OdInt32 v) { setInt32(v); }
    OdVariant(OdInt64 v) { setInt64(v); }
    OdVariant(double v) { setDouble(v); }
    OdVariant(OdRxObject *v) { setRxObjectPtr(v); }

    Type varType() const { return m_type; }
    bool isEmpty() const { return m_type == kVoid; }

    const OdString &getString() const { return m_string; }
    // Any nonzero stored integer reads as true.
    bool getBool() const { return m_int != 0; }
    // The narrower getters cast m_int down, so they are exact only for the kind that was set.
    OdInt8 getInt8() const { return OdInt8(m_int); }
    OdInt16 getInt16() const { return OdInt16(m_int); }
    OdInt32 getInt32() const { return OdInt32(m_int); }
    OdInt64 getInt64() const { return m_int; }
    double getDouble() const { return m_double; }
    OdRxObject *getRxObjectPtr() const { return m_object.get(); }

    // Every setter first calls reset, which clears the fields of the previous type: getInt32 after
    // setDouble(2.5) answers 0.
    OdVariant &setString(const OdString &v) { reset(kString); m_string = v; return *this; }
    OdVariant &setBool(bool v) { reset(kBool); m_int = v ? 1 : 0; return *this; }
    OdVariant &setInt8(OdInt8 v) { reset(kInt8); m_int = v; return *this; }
    OdVariant &setInt16(OdInt16 v) { reset(kInt16); m_int = v; return *this; }
    OdVariant &setInt32(OdInt32 v) { reset(kInt32); m_int = v; return *this; }
    OdVariant &setInt64(OdInt64 v) { reset(kInt64); m_int = v; return *this; }
    OdVariant &setDouble(double v) { reset(kDouble); m_double = v; return *this; }
    OdVariant &setRxObjectPtr(OdRxObject *v) { reset(kRxObjectPtr); m_object = v; return *this; }

    bool operator==(const OdVariant &o) const;
    bool operator!=(const OdVariant &o) const { return !(*this == o); }

private:
    // Sets the tag before the value is stored, and clears the string and the numbers so no stale
    // value survives a change of type.
    void reset(Type t)
    {
        m_type = t;
        m_string.empty();
        m_int = 0;
        m_double = 0.0;
        m_object.release();
    }

    // kVoid by default, so a default-constructed variant is empty and equal only to another empty
    // one.
    Type m_type = kVoid;
    OdString m_string;
    OdInt64 m_int = 0;
    double m_double = 0.0;
    OdRxObjectPtr m_object;
};
