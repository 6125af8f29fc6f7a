#include "OdqServices.h"
#include "OdqServicesSearch.h"
#include "OdqStartup.h"
#include "ExAppServicesImpl.h"
#include "OdPropServicesInit.h"

#include <FileNameBytes.h>
#include <DbDatabase.h>
#include <DbDxfWriter.h>
#include <OdError.h>
#include <veskPlot.h>

#include <RxDynamicLinker.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

vesk_plot::PlotProgressHandler plotMeterHandler(OdDbHostAppServices *services)
{
    auto meter = std::make_shared<std::unique_ptr<OdDbMeterScope>>();
    return [services, meter](int done, int sheets) {
        if (done == 0)
            meter->reset(new OdDbMeterScope(services, OdString(L"Plotting"), sheets));
        else if (done < 0)
            meter->reset();
        else if (*meter)
            (*meter)->step();
    };
}

// The run-time class members written out: the object has two platform-object
// bases (the application services and the system services), so every cast
// names the base it goes through. Asked for the system services, it answers
// its system-services face.
OdRxClass *OdqServices::desc()
{
    static OdRxClass *c = odrxStaticClass(OdString(L"OdqServices"), ExHostAppServices::desc(), nullptr);
    return c;
}

OdRxClass *OdqServices::isA() const
{
    return OdqServices::desc();
}

OdRxObject *OdqServices::queryX(const OdRxClass *cls) const
{
    if (cls && OdRxSystemServices::desc()->isDerivedFrom(cls) && cls != OdRxObject::desc()) {
        OdRxObject *face = systemServicesFace();
        face->addRef();
        return face;
    }
    return odrxQueryX(static_cast<const OdDbHostAppServices *>(this), cls);
}

OdSmartPtr<OdqServices> OdqServices::cast(const OdRxObject *object)
{
    OdRxObject *found = object ? object->queryX(OdqServices::desc()) : nullptr;
    return OdSmartPtr<OdqServices>(
        found ? static_cast<OdqServices *>(static_cast<OdDbHostAppServices *>(found)) : nullptr, kOdRxObjAttach);
}

OdSmartPtr<OdqServices> OdqServices::createObject()
{
    return OdSmartPtr<OdqServices>();
}

OdqServices::OdqServices() = default;

OdqServices::~OdqServices()
{
    uninit();
}

OdRxSystemServices *OdqServices::systemServicesFace() const
{
    return const_cast<OdqServices *>(this);
}

OdqServices &odqServices()
{
    static OdStaticRxObject<OdqServices> services;
    return services;
}

void OdqServices::init()
{
    loadModuleSynonyms(moduleSynonyms);
    installPlatformHooks();
    if (applicationDir.isEmpty()) {
        applicationDir = QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).absolutePath());
        supportPaths = supportPathsFromArguments(QCoreApplication::arguments());
    }
    // Modules are searched in the program's folder, then in the folders of
    // "PathPrefix" in the section "Starter" of the start-up settings.
    if (moduleSearchPaths.isEmpty()) {
        const QString base = QDir::fromNativeSeparators(applicationDir);
        moduleSearchPaths.append(base);
        std::wstring prefix;
        if (startupIni().value(L"Starter", L"PathPrefix", prefix)) {
            for (const QString &folder : fileNameFromOd(prefix).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QString path = QDir::cleanPath(QDir(base).absoluteFilePath(QDir::fromNativeSeparators(folder)));
                if (!moduleSearchPaths.contains(path))
                    moduleSearchPaths.append(path);
            }
        }
    }
    if (systemCodePage() == CP_UNDEFINED)
        setSystemCodePage(CP_ANSI_1251);
    odInitialize(systemServicesFace());
    // A step that fails after the platform has started undoes what was
    // started, so that a later init begins from a clean platform.
    try {
        registerExAppServices();
        initPropServices();
        m_plotValidator = initVeskPlot(OdDbHostAppServices::plotSettingsValidator());
        vesk_plot::setPlotProgressHandler(plotMeterHandler(this));
    } catch (...) {
        runShutdownStep([] { uninitPropServices(); });
        runShutdownStep([] { unregisterExAppServices(); });
        runShutdownStep([] { odUninitialize(); });
        throw;
    }
    m_initialized = true;
}

void OdqServices::uninit()
{
    if (!m_initialized)
        return;
    m_initialized = false;
    // Runs from the application's destructor: every step catches its own
    // failure and the later steps still run.
    runShutdownStep([this] { m_plotValidator.release(); });
    runShutdownStep([this] { releaseHatchPatternManager(); });
    runShutdownStep([] { vesk_plot::setPlotProgressHandler(nullptr); });
    runShutdownStep([] { uninitVeskPlot(); });
    runShutdownStep([] { uninitPropServices(); });
    runShutdownStep([this] { saveRegSysVars(); });
    runShutdownStep([] { unregisterExAppServices(); });
    runShutdownStep([] { odUninitialize(); });
}

void OdqServices::runShutdownStep(const std::function<void()> &step)
{
    try {
        step();
    } catch (const OdError &error) {
        // The platform's texts are wide (wchar_t); Qt's "%ls" would read them as UTF-16.
        qWarning("Shut-down step failed: %s", qUtf8Printable(QString::fromWCharArray(error.description().c_str())));
    } catch (const std::exception &error) {
        qWarning("Shut-down step failed: %s", error.what());
    } catch (...) {
        qWarning("Shut-down step failed.");
    }
}

OdDbPlotSettingsValidator *OdqServices::plotSettingsValidator()
{
    // Once the services are shut down the plotting library stays released.
    if (m_plotValidator.isNull() && m_initialized)
        m_plotValidator = initVeskPlot(OdDbHostAppServices::plotSettingsValidator());
    return m_plotValidator.isNull() ? OdDbHostAppServices::plotSettingsValidator() : m_plotValidator.get();
}

OdDbDatabasePtr OdqServices::readFile(const OdString &fileName, bool allowCPConversion, bool partialLoad,
                                      OdFile::FileShareMode shareMode)
{
    struct NameKept
    {
        OdString previous = readingFileName;
        ~NameKept() { readingFileName = previous; }
    } kept;
    readingFileName = fileName;
    // The name as it is, however long: no "\\?\" long-path form is needed here.
    return ExHostAppServices::readFile(fileName, allowCPConversion, partialLoad, shareMode);
}

bool OdqServices::isInitialized() const
{
    return m_initialized;
}

bool OdqServices::writeWithFileName(OdRxObject *writer, OdRxObject *document, const OdString &fileName, int flags)
{
    OdDbFileWriterPtr fileWriter = OdDbFileWriter::cast(writer);
    if (fileWriter.isNull())
        return false;
    // The name searches look beside while the write lasts; the outer name
    // comes back however the write ends.
    struct NameKept
    {
        OdString previous = writingFileName;
        ~NameKept() { writingFileName = previous; }
    } kept;
    writingFileName = fileName;
    if (document && document->isKindOf(OdDbDatabase::desc()))
        writingFileName += L".dwg";
    return fileWriter->write(document, fileName, flags);
}
