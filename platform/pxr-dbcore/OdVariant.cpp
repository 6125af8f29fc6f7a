/*
 * Equality first needs the same type, then compares only that type's field. Objects are compared
 * by pointer identity, and bool and every integer kind through m_int.
 */
#include "OdVariant.h"

bool OdVariant::operator==(const OdVariant &o) const
{
    if (m_type != o.m_type)
        return false;
    switch (m_type) {
    case kVoid: return true;
    case kString: return m_string == o.m_string;
    case kDouble: return m_double == o.m_double;
    case kRxObjectPtr: return m_object.get() == o.m_object.get();
    default: return m_int == o.m_int;
    }
}
