// A walk over a sequence of platform objects: the current object until the
// walk is done, then nothing.
#pragma once

#include "RxObject.h"

class ODSDK_EXPORT OdRxIterator : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdRxIterator)
public:
    // True when no object is left to visit.
    virtual bool done() = 0;
    // Steps to the next object; false when the walk is, or now becomes, done.
    virtual bool next() = 0;
    // The current object; raises OdError eIteratorDone when the walk is done.
    virtual OdRxObjectPtr object() const = 0;
};
typedef OdSmartPtr<OdRxIterator> OdRxIteratorPtr;
