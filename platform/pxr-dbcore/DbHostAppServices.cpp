/*
 * Registers runtime type information for the service classes and builds a warning about one object
 * from a code's text and the object's handle. It also runs OdDbMeterScope, which starts the
 * services' meter when made, counts steps against a limit and stops and releases the meter when
 * destroyed.
 */
#include "DbHostAppServices.h"
#include "DbObjectId.h"

OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbBaseHostAppServices, OdRxObject, L"OdDbBaseHostAppServices")
OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbHostAppServices, OdDbBaseHostAppServices, L"OdDbHostAppServices")
OD_RX_DEFINE_ABSTRACT_MEMBERS(OdDbHostAppServices2, OdDbHostAppServices, L"OdDbHostAppServices2")

void OdDbHostAppServices::warning(const char *group, OdWarning code, const OdDbObjectId &objectId)
{
    warning(group, odResultText(code) + L" (object " + objectId.getHandle() + L")");
}

OdDbMeterScope::OdDbMeterScope(OdDbHostAppServices *services, const OdString &text, int limit)
    : m_services(services)
    , m_meter(services ? services->progressMeter() : nullptr)
{
    if (!m_meter)
        return;
    m_meter->startMeter(text);
    if (limit > 0)
        setLimit(limit);
}

OdDbMeterScope::~OdDbMeterScope()
{
    if (!m_meter)
        return;
    // A meter that throws while it stops must not end the program from a destructor.
    try {
        m_meter->stopMeter();
    } catch (...) {
    }
    // The meter is released even when stopMeter threw.
    m_services->releaseProgressMeter(m_meter);
}

void OdDbMeterScope::setLimit(int limit)
{
    m_limit = limit > 0 ? limit : 0;
    m_steps = 0;
    if (m_meter)
        m_meter->setMeterLimit(m_limit);
}

void OdDbMeterScope::step()
{
    // A limit of 0 counts as 100 steps, as the meter reads it; steps beyond it are dropped.
    const int limit = m_limit ? m_limit : 100;
    if (m_steps >= limit)
        return;
    ++m_steps;
    if (m_meter)
        m_meter->stepMeter();
}

void OdDbMeterScope::advanceTo(OdUInt64 done, OdUInt64 total)
{
    if (total == 0)
        return;
    const OdUInt64 limit = OdUInt64(m_limit ? m_limit : 100);
    // For example, 30 of 120 units with limit 0 gives 30 / 120 * 100 = 25 steps. When done reaches
    // total, the target is the full limit, so rounding never leaves the meter short.
    const OdUInt64 target = done >= total ? limit : OdUInt64(double(done) / double(total) * double(limit));
    while (OdUInt64(m_steps) < target && OdUInt64(m_steps) < limit)
        step();
}
