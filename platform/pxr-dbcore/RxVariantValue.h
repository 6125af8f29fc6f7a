// A platform object holding one value: a variant of the platform or an
// unsigned 32-bit number, which the variant itself does not carry.
#pragma once

#include "OdVariant.h"

class ODSDK_EXPORT OdRxVariantValue : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdRxVariantValue)
public:
    enum Type { kVariant, kUInt32 };

    OdRxVariantValue() = default;
    explicit OdRxVariantValue(const OdVariant &value) { setVariant(value); }
    explicit OdRxVariantValue(OdUInt32 value) { setUInt32(value); }

    Type type() const { return m_type; }
    // The variant held; an empty one while the value is an unsigned number.
    const OdVariant &variant() const { return m_variant; }
    // The unsigned number held; 0 while the value is a variant.
    OdUInt32 getUInt32() const { return m_uint32; }

    void setVariant(const OdVariant &value)
    {
        m_type = kVariant;
        m_variant = value;
        m_uint32 = 0;
    }
    void setUInt32(OdUInt32 value)
    {
        m_type = kUInt32;
        m_variant = OdVariant();
        m_uint32 = value;
    }

private:
    Type m_type = kVariant;
    OdVariant m_variant;
    OdUInt32 m_uint32 = 0;
};
typedef OdSmartPtr<OdRxVariantValue> OdRxVariantValuePtr;
