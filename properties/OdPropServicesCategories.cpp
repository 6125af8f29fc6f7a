// Sort order of property categories: weights read from prop_categories.ini (the
// user's, else the resource), handed out per database kind, written at close.
//
// File format, one entry a line: "<key>: <weight>". The key is a category
// ("Geometry"), a kind prefix and a category ("dgn:General"), or a bare kind
// prefix ("dwg"), whose weight is the one the next new category of that kind
// gets. The last ':' separates key and weight; lines beginning with '/', ':'
// or ';' are comments; lines without a key are skipped; a weight that is no
// number counts as 0; a later line for a key replaces the earlier one.
#include "OdPropServicesImpl.h"
#include "OdPropServicesText.h"
#include "OdqValueTexts.h"

#include <DbDatabaseModule.h>
#include <OdError.h>
#include <RxDynamicLinker.h>

#include <StatusJournal.h>
#include <WholeFile.h>

#include <QDir>
#include <QFile>

namespace {

const float kFirstWeight = 10.0f;
const float kWeightStep = 10.0f;

QString categoryFolder()
{
    return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/Odq/prop"));
}

// The database module of the database's kind; none for drawings and for
// databases of no known kind.
OdString moduleForDatabase(OdRxObject *database)
{
    switch (databaseKind(database)) {
    case kDwfDatabase:
        return OdString(L"TD_DwfDb.tx");
    case kDgnDatabase:
        return OdString(L"TD_DgnDb.tx");
    case kPrcDatabase:
        return OdString(L"TD_PrcDb.tx");
    case kIfcDatabase:
        return OdString(L"TD_IfcDb.tx");
    case kBimDatabase:
        return OdString(L"TD_BimDb.tx");
    case kStepDatabase:
        return OdString(L"TD_StepDb.tx");
    default:
        return OdString();
    }
}

// The short database-type name that the module of the database's kind reports.
QString kindPrefix(OdRxObject *database)
{
    const OdString moduleName = moduleForDatabase(database);
    if (moduleName.isEmpty())
        return QString();
    try {
        OdRxModulePtr module = odrxDynamicLinker()->loadModule(moduleName, true);
        OdDbDatabaseModulePtr databaseModule = OdDbDatabaseModule::cast(module.get());
        return databaseModule.isNull() ? QString() : propToQString(databaseModule->kindName(true));
    } catch (const OdError &) {
        // A module that cannot be loaded counts as none.
        return QString();
    }
}

} // namespace

bool OdStringOrdinalLess::operator()(const OdString &a, const OdString &b) const
{
    return compareOrdinal(a, b) < 0;
}

void OdPropServicesImpl::loadCategoryOrder()
{
    if (!m_categoryOrder.empty())
        return;
    QString fileName;
    const QString folder = categoryFolder();
    if (QDir(folder).exists())
        fileName = QDir::toNativeSeparators(folder + QStringLiteral("/prop_categories.ini"));
    if (fileName.isEmpty() || !QFile::exists(fileName))
        fileName = QStringLiteral(":/prop_categories.ini");
    // Only a regular file of bounded size is read: a pipe or a device in its place must not
    // hold or flood the start.
    QByteArray bytes;
    QString error;
    if (!readWholeFile(fileName, &bytes, &error)) {
        qWarning("%s", qPrintable(error));
    } else {
        const QString text = QString::fromUtf8(bytes).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (QString line : text.split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('/')) || line.startsWith(QLatin1Char(':'))
                || line.startsWith(QLatin1Char(';')))
                continue;
            const int colon = line.lastIndexOf(QLatin1Char(':'));
            if (colon <= 0)
                continue;
            const QString key = line.left(colon).trimmed();
            if (key.isEmpty())
                continue;
            bool ok = false;
            const float weight = line.mid(colon + 1).trimmed().toFloat(&ok);
            m_categoryOrder[propToOdString(key)] = ok ? weight : 0.0f;
        }
    }
    if (m_categoryOrder.find(OdString(L"dwg")) == m_categoryOrder.end())
        m_categoryOrder[OdString(L"dwg")] = kFirstWeight;
}

bool OdPropServicesImpl::categoryOrder(OdRxObject *database, const OdString &category, float &weight)
{
    try {
        const QString prefix = kindPrefix(database);
        if (!prefix.isEmpty() && m_categoryOrder.find(propToOdString(prefix)) == m_categoryOrder.end())
            m_categoryOrder[propToOdString(prefix)] = kFirstWeight;
        const OdString key = prefix.isEmpty() ? category : propToOdString(prefix + QLatin1Char(':')) + category;
        auto found = m_categoryOrder.find(key);
        if (found != m_categoryOrder.end()) {
            weight = found->second;
            return true;
        }
        const OdString counterKey = prefix.isEmpty() ? OdString(L"dwg") : propToOdString(prefix);
        float &counter = m_categoryOrder[counterKey];
        weight = counter;
        counter += kWeightStep;
        m_categoryOrder[key] = weight;
        return true;
    } catch (const OdError &) {
        return false;
    }
}

void OdPropServicesImpl::saveCategoryOrder()
{
    const QString folder = categoryFolder();
    if (!QDir(folder).exists())
        return;
    // Written whole into a temporary file and then put in place: a failed
    // write leaves the previous file as it was, and the user is told.
    const QString fileName = QDir::toNativeSeparators(folder + QStringLiteral("/prop_categories.txt"));
    QString text;
    for (const auto &entry : m_categoryOrder)
        text += propToQString(entry.first) + QStringLiteral(": ") + QString::number(entry.second, 'g', 6) + QLatin1Char('\n');
    QString error;
    if (!writeWholeFile(fileName, text.toUtf8(), &error))
        reportFileFailure(QObject::tr("The category order is not saved to \"%1\": %2").arg(fileName, error));
}

OdPropServicesImpl::OdPropServicesImpl()
{
    loadCategoryOrder();
}

OdPropServicesImpl::~OdPropServicesImpl()
{
    // Runs when the library is unloaded, after the application has gone: no
    // Qt object may be touched. Dialogs still open then (the services were
    // never withdrawn) are left as they are.
    if (!m_dialogs.empty()) {
        static auto *abandoned = new decltype(m_dialogs)();
        abandoned->swap(m_dialogs);
    }
}
