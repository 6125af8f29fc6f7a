#include "ExAppServices.h"

// The classes are made at run time by the application that registers the
// services: while none is registered, desc() answers null.
OdRxClass *ExAppServices::desc()
{
    const OdRxObjectPtr found = odrxClassDictionary()->getAt(OdString(L"ExAppServices"));
    if (found.isNull() || !found->isKindOf(OdRxClass::desc()))
        return nullptr;
    // The class dictionary keeps the class alive.
    return static_cast<OdRxClass *>(found.get());
}

OdRxClass *ExAppServices::isA() const
{
    OdRxClass *cls = desc();
    return cls ? cls : OdRxObject::desc();
}

OdRxObject *ExAppServices::queryX(const OdRxClass *cls) const
{
    return odrxQueryX(this, cls);
}

OdSmartPtr<ExAppServices> ExAppServices::cast(const OdRxObject *object)
{
    OdRxClass *cls = desc();
    OdRxObject *found = object && cls ? object->queryX(cls) : nullptr;
    return OdSmartPtr<ExAppServices>(static_cast<ExAppServices *>(found), kOdRxObjAttach);
}

OdSmartPtr<ExAppServices> ExAppServices::createObject()
{
    return OdSmartPtr<ExAppServices>();
}
