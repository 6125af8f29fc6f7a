/*
 * Supplies the example host application's services. It creates classes by name from the class
 * dictionary, loading a module when needed, and serves as its own console progress meter. The
 * hatch pattern manager is made on first use and kept, while a new modeler geometry creator is
 * created from the service dictionary on each call. File reads go through the system services when
 * those can open the file, and otherwise through the platform's own read. Warning codes are turned
 * into text and passed to warning(group, text), which does nothing here.
 */
#include "ExHostAppServices.h"
#include "OdError.h"
#include "RxDynamicLinker.h"

OD_RX_DEFINE_ABSTRACT_MEMBERS(ExHostAppServices, OdDbHostAppServices2, L"ExHostAppServices")

OdHatchPatternManager::~OdHatchPatternManager() = default;
OdModelerGeometryCreator::~OdModelerGeometryCreator() = default;

namespace {

OdRxClass *classNamed(const OdString &name)
{
    OdRxObjectPtr entry = odrxClassDictionary()->getAt(name);
    return entry.get() && entry->isKindOf(OdRxClass::desc()) ? static_cast<OdRxClass *>(entry.get()) : nullptr;
}

} // namespace

OdRxObjectPtr createObjectByClassName(const OdString &className, const OdString &moduleName)
{
    // A class already registered is created at once. The module is loaded only when the class is
    // missing.
    if (OdRxClass *cls = classNamed(className))
        return cls->create();
    if (!moduleName.isEmpty()) {
        odrxDynamicLinker()->loadModule(moduleName, false);
        if (OdRxClass *cls = classNamed(className))
            return cls->create();
    }
    // Raised both when no module name is given and when the loaded module still does not register
    // the class.
    throw OdError(className + L" class was not found");
}

OdRxSystemServices *odSystemServices()
{
    return odrxSystemServices();
}

ExHostAppServices::ExHostAppServices() = default;

ExHostAppServices::~ExHostAppServices() = default;

OdDbHostAppProgressMeter *ExHostAppServices::progressMeter()
{
    // The services object is its own progress meter, so releaseProgressMeter() has nothing to
    // release.
    return this;
}

void ExHostAppServices::releaseProgressMeter(OdDbHostAppProgressMeter *)
{
}

void ExHostAppServices::warning(const char *, const OdString &)
{
}

OdResult ExHostAppServices::modelerGeometryCreator(OdRxObject *builder, int kind)
{
    OdRxObjectPtr service = odrxServiceDictionary()->getAt(OdString(L"OdModelerGeometryCreator"));
    // Returns eNoInterface when no such service is registered. An entry that is not a class, or a
    // class whose object is not an OdModelerGeometryCreator, raises an error instead.
    if (service.isNull())
        return eNoInterface;
    if (!service->isKindOf(OdRxClass::desc()))
        throw OdError_NotThatKindOfClass(service->isA(), OdRxClass::desc());
    OdRxObjectPtr object = static_cast<OdRxClass *>(service.get())->create();
    auto *creator = dynamic_cast<OdModelerGeometryCreator *>(object.get());
    if (!creator)
        throw OdError_NotThatKindOfClass();
    return creator->modelerGeometryCreator(builder, kind);
}

OdDbDatabasePtr ExHostAppServices::readFile(const OdString &fileName, bool allowCPConversion, bool partialLoad,
                                            OdFile::FileShareMode shareMode)
{
    OdRxSystemServices *services = odSystemServices();
    // The platform's own read checks the name and opens the file without system services.
    if (!services || fileName.isEmpty() || fileName.getLength() > kMaxFileNameLength)
        return OdDbHostAppServices::readFile(fileName, allowCPConversion, partialLoad, shareMode);
    OdStreamBufPtr stream = services->createFile(fileName, OdFile::kFileRead, shareMode, OdFile::kOpenExisting);
    if (stream.isNull())
        return OdDbHostAppServices::readFile(fileName, allowCPConversion, partialLoad, shareMode);
    // Reads from the stream just opened, which is read-only and opened only if the file already
    // exists.
    return readFile(stream.get(), allowCPConversion, partialLoad);
}

void ExHostAppServices::warning(const char *group, OdWarning code)
{
    // Turns the code into text and passes it to warning(group, text), which ignores it unless a
    // subclass overrides it.
    warning(group, odResultText(code));
}

void ExHostAppServices::warning(OdWarning code)
{
    warning(nullptr, odResultText(code));
}

void ExHostAppServices::warning(OdWarning code, const OdDbObjectId &objectId)
{
    warning(nullptr, code, objectId);
}

OdHatchPatternManager *ExHostAppServices::hatchPatternManager()
{
    // Created once, loading TD_DbEntities when the class is not yet registered, and kept for later
    // calls. setApplicationService() runs only at that point.
    if (m_hatchPatternManager.isNull()) {
        OdRxObjectPtr object = createObjectByClassName(OdString(L"OdHatchPatternManager"), OdString(L"TD_DbEntities"));
        auto *manager = dynamic_cast<OdHatchPatternManager *>(object.get());
        if (!manager)
            throw OdError_NotThatKindOfClass();
        m_hatchPatternManager = manager;
        m_hatchPatternManager->setApplicationService(this);
    }
    return m_hatchPatternManager.get();
}

void ExHostAppServices::startMeter(const OdString &displayString)
{
    if (!m_disableOutput)
        odPrintConsoleString(L"%ls------- Started %ls\n", m_prefix.c_str(), displayString.c_str());
}

void ExHostAppServices::stopMeter()
{
    if (!m_disableOutput)
        odPrintConsoleString(L"%ls------- Stopped\n", m_prefix.c_str());
}

void ExHostAppServices::stepMeter()
{
    ++m_meterCurrent;
    // With no positive limit set, steps are counted but nothing is printed.
    if (m_meterLimit <= 0)
        return;
    const double percent = double(m_meterCurrent) / m_meterLimit * 100;
    const double printed = double(m_meterOld) / m_meterLimit * 100;
    // Prints only when progress has risen more than 0.7 percent since the last printed line. With
    // a limit of 200, each step is 0.5 percent, so lines appear at steps 2, 4 and 6 showing 1.00%,
    // 2.00% and 3.00%.
    if (percent - printed > 0.7) {
        if (!m_disableOutput)
            odPrintConsoleString(L"%lsProgress: %2.2lf%%\n", m_prefix.c_str(), percent);
        // The mark moves even when output is disabled.
        m_meterOld = m_meterCurrent;
    }
}

void ExHostAppServices::setMeterLimit(int max)
{
    m_meterLimit = max;
    // Resets the counts, so each new limit starts progress from zero.
    m_meterCurrent = 0;
    m_meterOld = 0;
    if (!m_disableOutput)
        odPrintConsoleString(L"%lsMeter Limit: %d\n", m_prefix.c_str(), max);
}
