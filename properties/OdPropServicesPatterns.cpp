// The road through property patterns for objects that no registered source
// describes: the pattern of each class name filled from the object's data list.
#include "OdPropServicesImpl.h"

#include <OdqXmlUtils.h>

// What one call keeps between its class names (the object's data list).
struct OdPropPatternWalk::Data
{
};

OdPropPatternWalk::OdPropPatternWalk(OdPropServicesImpl &services, OdDbStub *objectId)
    : m_services(services)
    , m_objectId(objectId)
    , d(new Data)
{
}

OdPropPatternWalk::~OdPropPatternWalk() = default;

// Object data lists are not read yet: no class has a pattern, every class is
// described by nothing and every write goes on with the next name.
std::shared_ptr<OdqXmlUtils> OdPropServicesImpl::loadPropPattern(const QString &)
{
    return nullptr;
}

OdString OdPropPatternWalk::describe(const OdString &, const OdString &)
{
    return OdString();
}

bool OdPropPatternWalk::write(const OdString &, const OdString &, const OdString &, const OdString &, OdString &)
{
    return false;
}
