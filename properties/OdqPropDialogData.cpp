/*
 * Connects property sources to item models. Each source record builds its model through the view
 * hooks, registers the static callbacks with itself as context, and refills the model from the
 * source's XML on refresh. An edit in the model goes back to the source through setValueCallback.
 * The source's result code can then close the dialog or refresh one or all of the dialog's
 * sources. Records sit as shared_ptrs in the dialog record's list. Loops copy that list, and the
 * edit path holds its own shared_ptr, so records survive a source that re-enters and changes the
 * list.
 */
#include "OdqPropDialogData.h"
#include "OdPropServicesText.h"

#include <QAbstractItemModel>
#include <QDialog>

namespace {

// A depth counter rather than a flag, so nested EditScopes unwind to zero only when the outermost
// one ends.
int editDepth = 0;

// Marks a source's setValue as running, on every path out of it.
class EditScope
{
public:
    EditScope() { ++editDepth; }
    ~EditScope() { --editDepth; }
    EditScope(const EditScope &) = delete;
    EditScope &operator=(const EditScope &) = delete;
};

} // namespace

OdqPropDialogData::OdqPropDialogData(QDialog *dialog, bool embedded)
    : m_dialog(dialog)
    , m_embedded(embedded)
{
}

OdqPropDialogData::~OdqPropDialogData()
{
    // The models go first; their views are children of the dialog and go with it.
    sources.clear();
    // The QPointer is null when Qt has already deleted the dialog, and deleting null does nothing.
    delete m_dialog.data();
}

void OdqPropDialogData::refresh(const QString &, const QString &)
{
    // Iterates a copy because a refresh may call back into the source and change the list.
    const QList<std::shared_ptr<OdqPropSourceData>> current = sources;
    for (const std::shared_ptr<OdqPropSourceData> &record : current) {
        // Clearing the value filter makes the refresh show the whole source again.
        record->filterValue.clear();
        record->refresh(false);
    }
}

OdqPropSourceData::OdqPropSourceData(OdPropSource *source, const OdString &basePath, const OdString &rootTag,
                                     OdqPropDialogData *dialog, bool isPaletteView)
    : basePath(propToQString(basePath))
    , rootTag(propToQString(rootTag))
    , m_source(source)
    , m_sourceObject(dynamic_cast<OdRxObject *>(source))
    , m_dialog(dialog)
{
    // Falls back to the same root tag that propXmlDocument uses.
    if (this->rootTag.isEmpty())
        this->rootTag = QStringLiteral("Properties");
    const OdPropViewHooks &views = propViewHooks();
    if (views.createModel)
        m_model = views.createModel(isPaletteView ? this->basePath : QString());
    if (m_model && views.setModelCallbacks)
        views.setModelCallbacks(m_model.get(), this, applyCallback, setValueCallback, getValuesCallback);
}

OdqPropSourceData::~OdqPropSourceData() = default;

bool OdqPropSourceData::refresh(bool force)
{
    if (!m_source || !m_model)
        return false;
    // The source may close the dialog from inside: what is used below stays alive.
    std::shared_ptr<QAbstractItemModel> model = m_model;
    OdString xml;
    if (!m_source->getXmlProps(xml))
        return false;
    const OdPropViewHooks &views = propViewHooks();
    const bool loaded = views.setXml(model.get(), propXmlDocument(propToQString(xml), rootTag), basePath, rootTag,
                                     filterPath, filterValue, filterName);
    // The page is shown even when the XML failed to load; the result still reports the failure.
    views.showPage(model.get(), basePath, force);
    return loaded;
}

bool OdqPropSourceData::showPath(const OdString &newFilterValue, const OdString &newFilterName,
                                 const OdString &newFilterPath)
{
    filterValue = propToQString(newFilterValue);
    // "*" stands for no value filter at all.
    if (filterValue == QLatin1String("*"))
        filterValue.clear();
    // An empty name keeps the previous filter name.
    if (!newFilterName.isEmpty())
        filterName = propToQString(newFilterName);
    const QString path = propToQString(newFilterPath);
    // A path under the base path is not stored, and filterPath keeps its old value. For example,
    // with base "A", "A/B" is ignored.
    if (!path.isEmpty() && !path.startsWith(basePath))
        filterPath = path;
    // Without any stored filter path there is nothing to update.
    if (filterPath.isEmpty() || !m_model)
        return false;
    const OdPropViewHooks &views = propViewHooks();
    if (!views.updateFromXml(m_model.get(), filterValue, filterName, filterPath))
        return false;
    views.showPage(m_model.get(), basePath, true);
    return true;
}

bool OdqPropSourceData::applyCallback(void *context)
{
    return context && static_cast<OdqPropSourceData *>(context)->refresh(false);
}

bool OdqPropSourceData::setValueCallback(void *context, const QString &path, const QString &text)
{
    auto *record = static_cast<OdqPropSourceData *>(context);
    if (!record || !record->m_source)
        return false;
    // The source may close the dialog or refresh its sources from inside; what
    // the model's edit still uses is deleted only after it returns.
    std::shared_ptr<OdqPropSourceData> self = record->shared_from_this();
    const EditScope scope;
    int result = 0;
    if (!self->m_source->setValue(propToOdString(path), propToOdString(text), result))
        return false;
    // The result packs a force bit with an action code. For example, RefreshAll|Force gives force
    // true and action RefreshAll.
    const bool force = result & kPropResultForce;
    const int action = result & ~kPropResultForce;
    // Taken after setValue, so a dialog the source deleted reads as null here.
    QPointer<OdqPropDialogData> dialogData = self->m_dialog;
    QDialog *dialog = dialogData ? dialogData->dialog() : nullptr;
    switch (action) {
    case kPropResultAccept:
        if (dialog)
            dialog->accept();
        return false;
    case kPropResultReject:
        if (dialog)
            dialog->reject();
        return false;
    case kPropResultRefreshSource:
    case kPropResultRefreshAll:
        // A single-source refresh passes this source; refresh-all passes null. The model gets
        // false when the refresh succeeded, and true when there is no dialog or the refresh
        // failed.
        if (dialog
            && refreshSources(dialogData, action == kPropResultRefreshSource ? self->m_source : nullptr, force))
            return false;
        return true;
    default:
        return true;
    }
}

bool OdqPropSourceData::getValuesCallback(void *context, const QString &path, QStringList &values,
                                          QStringList &iconTexts)
{
    auto *record = static_cast<OdqPropSourceData *>(context);
    if (!record || !record->m_source)
        return false;
    OdStringArray sourceValues;
    OdStringArray sourceIcons;
    if (!record->m_source->getValues(propToOdString(path), sourceValues, sourceIcons))
        return false;
    // Appends to the caller's lists without clearing them first.
    for (const OdString &value : sourceValues)
        values << propToQString(value);
    for (const OdString &icon : sourceIcons)
        iconTexts << propToQString(icon);
    return true;
}

bool OdqPropSourceData::editInProgress()
{
    return editDepth > 0;
}

bool refreshSources(OdqPropDialogData *dialog, OdPropSource *source, bool force)
{
    if (!dialog)
        return false;
    // A copy: a callback may add or remove records while the loop runs.
    const QList<std::shared_ptr<OdqPropSourceData>> records = dialog->sources;
    if (!source) {
        bool all = true;
        for (const std::shared_ptr<OdqPropSourceData> &record : records) {
            record->filterValue.clear();
            // Refresh comes before the &&, so a failed record does not stop later ones. With
            // results false then true, both run and the function returns false.
            all = record->refresh(force) && all;
        }
        return all;
    }
    for (const std::shared_ptr<OdqPropSourceData> &record : records) {
        // Only the first record showing the source is refreshed.
        if (record->source() == source) {
            record->filterValue.clear();
            return record->refresh(force);
        }
    }
    return false;
}

QString propXmlDocument(const QString &xml, const QString &rootTag)
{
    const QString tag = rootTag.isEmpty() ? QStringLiteral("Properties") : rootTag;
    QString document;
    // A declaration is added only when the XML has none.
    if (!xml.contains(QLatin1String("<?xml ")))
        document = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n");
    // Wraps the XML when no "<tag>" is present. For example, "<a/>" becomes the declaration, then
    // "<Properties>\n<a/></Properties>\n".
    if (!xml.contains(QLatin1Char('<') + tag + QLatin1Char('>')))
        document += QLatin1Char('<') + tag + QStringLiteral(">\n") + xml + QStringLiteral("</") + tag
                    + QStringLiteral(">\n");
    else
        document += xml;
    return document;
}
