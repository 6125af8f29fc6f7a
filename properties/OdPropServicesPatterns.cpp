// The road through property patterns for objects that no registered source
// describes: the pattern of each class name filled from the object's data list.
#include "OdPropPatterns.h"
#include "OdPropServicesImpl.h"
#include "OdPropServicesText.h"

#include <OdqXmlUtils.h>

#include <QObject>

// What one call keeps between its class names: the object's data list,
// fetched on first need; a write changes it in place.
struct OdPropPatternWalk::Data
{
    bool fetched = false;
    OdResBufPtr list;
};

OdPropPatternWalk::OdPropPatternWalk(OdPropServicesImpl &services, OdDbStub *objectId)
    : m_services(services)
    , m_objectId(objectId)
    , d(new Data)
{
}

OdPropPatternWalk::~OdPropPatternWalk() = default;

std::shared_ptr<OdqXmlUtils> OdPropServicesImpl::loadPropPattern(const QString &className)
{
    return loadPropPatternFile(m_patternCache, className);
}

OdString OdPropPatternWalk::describe(const OdString &rootPath, const OdString &className)
{
    std::shared_ptr<OdqXmlUtils> pattern = m_services.loadPropPattern(propToQString(className));
    if (!pattern)
        return OdString();
    if (!d->fetched) {
        d->list = entGetByStub(m_objectId);
        d->fetched = true;
    }
    if (d->list.isNull())
        return OdString();
    ResBufCursor cursor(d->list);
    if (!cursor.setClass(propToQString(className)))
        return OdString();
    return propToOdString(patternPropXml(rootPath, *pattern, cursor));
}

bool OdPropPatternWalk::write(const OdString &className, const OdString &path, const OdString &value,
                              const OdString &alternativeCode, OdString &error)
{
    std::shared_ptr<OdqXmlUtils> pattern = m_services.loadPropPattern(propToQString(className));
    if (!pattern)
        return false;
    if (!d->fetched) {
        d->list = entGetByStub(m_objectId);
        d->fetched = true;
    }
    if (d->list.isNull()) {
        error = propToOdString(QObject::tr("Invalid params of OdPropServices::setValueXmlProps."));
        return true;
    }
    ResBufCursor cursor(d->list);
    if (!cursor.setClass(propToQString(className)))
        return false;
    QString text;
    if (!applyPatternValue(*pattern, cursor, propToQString(path), propToQString(value),
                           propToQString(alternativeCode), text))
        return false;
    // Written back only when every check passed.
    if (text.isEmpty())
        text = entModByStub(m_objectId, d->list.get());
    error = propToOdString(text);
    return true;
}
