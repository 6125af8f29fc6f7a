// Sources of the property services: factories, sources shown in dialogs and
// filtered, and the describe, list and write calls made on behalf of other modules.
#include "OdPropServicesImpl.h"
#include "OdPropServicesText.h"
#include "OdPropViewHooks.h"
#include "OdqPropDialogData.h"

#include <DbObjectId.h>

#include <QAbstractItemView>
#include <QDialog>
#include <QGroupBox>
#include <QObject>
#include <QRegularExpression>

namespace {

// Factory name used whenever the flags ask for kPropCdaBased and useCdaSource agrees.
const OdChar kCdaSourceName[] = L"CdaBased";

// What a style text asks for.
struct SourceView
{
    QWidget *view = nullptr;
    bool isTree = false;
    Qt::Alignment alignment;
};

// Replaces the view made so far: a later part wins, the earlier view is dropped.
void takeView(SourceView &made, QWidget *view, bool isTree)
{
    delete made.view;
    made.view = view;
    made.isTree = isTree;
}

// The style is split on the separator, and each part is matched after lowering it and removing all
// whitespace, so "Type = Palette" counts. A title keeps the case and inner spaces of the raw part.
// Unknown parts are ignored. Example: "type=simplepalette|alignment=top" with '|' gives a simple
// palette aligned to the top.
SourceView viewForStyle(const QString &style, QChar separator)
{
    SourceView made;
    const OdPropViewHooks &views = propViewHooks();
    for (const QString &part : style.split(separator, Qt::SkipEmptyParts)) {
        QString folded = part.toLower();
        folded.remove(QRegularExpression(QStringLiteral("\\s")));
        if (folded.startsWith(QLatin1String("type="))) {
            const QString type = folded.mid(5);
            // A palette is made only when the hook exists and returns one; a type containing
            // "simple" asks for the simple kind.
            if (type.contains(QLatin1String("palette")) && views.createPalette) {
                QAbstractItemView *palette = views.createPalette(type.contains(QLatin1String("simple")));
                if (palette) {
                    palette->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
                    palette->setFrameStyle(5);
                    takeView(made, palette, true);
                }
            }
        } else if (folded.startsWith(QLatin1String("title="))) {
            auto *box = new QGroupBox;
            // The title is the text after the first '=' of the raw part, trimmed. For example,
            // "Title = Layer Data " gives "Layer Data".
            const QString title = part.mid(part.indexOf(QLatin1Char('=')) + 1).trimmed();
            if (!title.isEmpty())
                box->setTitle(QObject::tr(title.toUtf8().constData()));
            takeView(made, box, false);
        } else if (folded.startsWith(QLatin1String("alignment="))) {
            const QString where = folded.mid(10);
            static const struct
            {
                const char *word;
                Qt::Alignment flag;
            } alignments[] = {{"left", Qt::AlignLeft},
                              {"right", Qt::AlignRight},
                              {"top", Qt::AlignTop},
                              {"bottom", Qt::AlignBottom},
                              {"center", Qt::AlignCenter}};
            // Only the first listed word found counts within one part. For example,
            // "alignment=topleft" gives AlignLeft alone. Separate alignment parts are OR-ed
            // together.
            for (const auto &entry : alignments) {
                if (where.contains(QLatin1String(entry.word))) {
                    made.alignment |= entry.flag;
                    break;
                }
            }
        }
    }
    return made;
}

} // namespace

// Registering a name again replaces its factory.
void OdPropServicesImpl::registerSourceFactory(const OdString &name, OdPropSourceFactory factory)
{
    m_factories[name] = factory;
}

void OdPropServicesImpl::unregisterSourceFactory(const OdString &name)
{
    // The entry stays: hasSourceFactory still knows the name.
    m_factories[name] = nullptr;
}

// Also true for an unregistered name, since its entry remains with a null factory.
bool OdPropServicesImpl::hasSourceFactory(const OdString &name)
{
    return m_factories.find(name) != m_factories.end();
}

// The holder is released first, so a failure always leaves it empty and an earlier source held
// there is dropped. A factory result that is no OdPropSource is discarded. Without a database, one
// is derived from the object id.
OdPropSource *OdPropServicesImpl::makeSource(const OdString &name, OdDbStub *objectId, OdRxObject *database,
                                             int flags, OdRxObjectPtr &holder)
{
    holder.release();
    auto it = m_factories.find(name);
    if (it == m_factories.end() || !it->second)
        return nullptr;
    holder = it->second();
    auto *source = dynamic_cast<OdPropSource *>(holder.get());
    if (!source) {
        holder.release();
        return nullptr;
    }
    source->m_objectId = objectId;
    source->m_database = (objectId && !database) ? baseDatabaseBy(objectId) : database;
    source->setFlags(flags);
    return source;
}

OdRxObjectPtr OdPropServicesImpl::createSource(const OdString &name, OdDbStub *objectId, OdRxObject *database)
{
    OdRxObjectPtr holder;
    // Built with the flags of the last describe, list or write call.
    makeSource(name, objectId, database, m_collectFlags, holder);
    return holder;
}

bool OdPropServicesImpl::checkSource(OdRxObject *database, OdDbStub *objectId, const OdString &name)
{
    OdRxObjectPtr holder;
    // Always built as a registered source, whatever the current collect flags are.
    OdPropSource *source = makeSource(name, objectId, database, kPropRegisteredSource, holder);
    return source && source->isApplicable(name);
}

// Example: CdaBased and RegisteredSource set, an object id given, and a factory for the last name
// gives false, so the registered route is used. The same flags without an object id give true.
bool OdPropServicesImpl::useCdaSource(OdDbStub *objectId, const OdStringArray &names, int flags)
{
    if (!(flags & kPropCdaBased))
        return false;
    // An object whose own class has a registered source is described by it instead.
    return !(objectId && (flags & kPropRegisteredSource) && !names.isEmpty() && hasSourceFactory(names.last()));
}

// Gives an empty result for an empty root path or no names. The CDA source alone answers when
// chosen. Otherwise each non-empty name is described by its registered source, else by its class
// pattern, and the texts are concatenated. One of the two routes must be enabled.
OdString OdPropServicesImpl::getXmlProps(const OdString &rootPath, OdDbStub *objectId, const OdStringArray &names,
                                         int flags, OdRxObject *database)
{
    if (rootPath.isEmpty() || names.isEmpty())
        return OdString();
    m_collectFlags = flags;
    OdRxObjectPtr holder;
    if (useCdaSource(objectId, names, flags)) {
        OdString xml;
        if (OdPropSource *source = makeSource(OdString(kCdaSourceName), objectId, database, flags, holder))
            source->getXmlProps(xml);
        return xml;
    }
    // The pattern route needs an object id, because the data list is fetched through it.
    const bool byPattern = (flags & kPropXmlPattern) && objectId;
    if (!(flags & kPropRegisteredSource) && !byPattern)
        return OdString();
    OdString xml;
    // One walk serves all names, so the object's data list is fetched at most once.
    OdPropPatternWalk patterns(*this, objectId);
    for (const OdString &name : names) {
        if (name.isEmpty())
            continue;
        if (flags & kPropRegisteredSource) {
            if (OdPropSource *source = makeSource(name, objectId, database, flags, holder)) {
                source->getXmlProps(xml);
                continue;
            }
        }
        if (byPattern)
            xml += patterns.describe(rootPath, name);
    }
    return xml;
}

// The first source whose getValues succeeds wins. A failing CDA source falls through to the
// registered sources, and there is no pattern route for values.
bool OdPropServicesImpl::getValuesXmlProps(OdDbStub *objectId, const OdStringArray &names, const OdString &path,
                                           OdStringArray &values, OdStringArray &iconTexts, int flags,
                                           OdRxObject *database)
{
    m_collectFlags = flags;
    OdRxObjectPtr holder;
    if (useCdaSource(objectId, names, flags)) {
        OdPropSource *source = makeSource(OdString(kCdaSourceName), objectId, database, flags, holder);
        if (source && source->getValues(path, values, iconTexts))
            return true;
    }
    if (flags & kPropRegisteredSource) {
        for (const OdString &name : names) {
            OdPropSource *source = makeSource(name, objectId, database, flags, holder);
            if (source && source->getValues(path, values, iconTexts))
                return true;
        }
    }
    return false;
}

// Empty on success, error text otherwise. When the CDA factory yields a source, its answer is
// final. Without one, the registered and pattern routes are tried.
OdString OdPropServicesImpl::setValueXmlProps(OdDbStub *objectId, const OdStringArray &names, const OdString &path,
                                              const OdString &value, const OdString &alternativeCode,
                                              int &resultFlags, int flags, OdRxObject *database)
{
    if (names.isEmpty() || path.isEmpty())
        return propToOdString(QObject::tr("Invalid params of OdPropServices::setValueXmlProps."));
    m_collectFlags = flags;
    OdRxObjectPtr holder;
    if (useCdaSource(objectId, names, flags)) {
        if (OdPropSource *source = makeSource(OdString(kCdaSourceName), objectId, database, flags, holder)) {
            // Its answer is final; a value it did not take is a failure, whatever the result bits say.
            if (source->setValue(path, value, resultFlags))
                return OdString();
            return OdString(L"Failed to set Non-Com baset property ") + path;
        }
    }
    const bool byPattern = (flags & kPropXmlPattern) && objectId;
    if ((flags & kPropRegisteredSource) || byPattern) {
        OdPropPatternWalk patterns(*this, objectId);
        for (const OdString &name : names) {
            // A registered source that refuses the value moves on to the next name without trying
            // that name's pattern.
            if (flags & kPropRegisteredSource) {
                if (OdPropSource *source = makeSource(name, objectId, database, flags, holder)) {
                    if (source->setValue(path, value, resultFlags))
                        return OdString();
                    continue;
                }
            }
            OdString error;
            // write returns false when the pattern does not own the path, and then the next name
            // is tried.
            if (byPattern && patterns.write(name, path, value, alternativeCode, error))
                return error;
        }
    }
    // Nothing took the value: that is no success.
    return propToOdString(QObject::tr("OdPropServices::setValueXmlProps error : path to set value was not found."));
}

// The view comes from the style, or is a plain child widget of the dialog, and the source is
// wrapped in a record owning its model. The record joins the dialog's sources only when its first
// refresh succeeds and the view still exists. On failure the view is removed and deleted. QPointer
// guards notice a dialog or view deleted while the source runs.
bool OdPropServicesImpl::addSource(const OdString &dialogName, OdPropSource *source, const OdString &basePath,
                                   const OdString &rootTag, const OdChar *style, OdChar separator)
{
    auto it = m_dialogs.find(dialogName);
    if (it == m_dialogs.end() || !it->second || !it->second->dialog() || !source)
        return false;
    // Held while the source is asked: it may close the dialog from inside.
    std::shared_ptr<OdqPropDialogData> dialogRecord = it->second;
    QPointer<QDialog> dialog = dialogRecord->dialog();
    const OdPropViewHooks &views = propViewHooks();
    SourceView made;
    if (style)
        made = viewForStyle(propToQString(OdString(style)), QChar(ushort(separator)));
    if (!made.view) {
        made.view = new QWidget(dialog);
        made.isTree = false;
    }
    QPointer<QWidget> view = made.view;
    auto record = std::make_shared<OdqPropSourceData>(source, basePath, rootTag, dialogRecord.get(), made.isTree);
    // Without a model the view is deleted and the new record is simply let go.
    if (!record->model()) {
        delete view.data();
        return false;
    }
    views.setOwnerView(record->model(), view);
    views.addWidget(dialog, view, 0, made.alignment);
    // Only a palette sets isTree, which is what makes the cast to an item view hold.
    if (made.isTree)
        static_cast<QAbstractItemView *>(view.data())->setModel(record->model());
    if (record->refresh(false) && view) {
        dialogRecord->sources.append(record);
        return true;
    }
    if (dialog && view)
        views.removeWidget(dialog, view);
    delete view.data();
    return false;
}

// Works on a copy of the sources list, so changes during showPath do not disturb the loop. A null
// source means every record. For a page dialog, the page model follows each shown record, so the
// last one shown wins. True when at least one record was shown.
bool OdPropServicesImpl::updateSource(const OdString &dialogName, OdPropSource *source, const OdString &filterValue,
                                      const OdString &filterName, const OdString &filterPath)
{
    auto it = m_dialogs.find(dialogName);
    if (it == m_dialogs.end() || !it->second || it->second->sources.isEmpty())
        return false;
    std::shared_ptr<OdqPropDialogData> dialogRecord = it->second;
    const OdPropViewHooks &views = propViewHooks();
    const QList<std::shared_ptr<OdqPropSourceData>> records = dialogRecord->sources;
    bool shown = false;
    for (const std::shared_ptr<OdqPropSourceData> &record : records) {
        if (source && record->source() != source)
            continue;
        if (!record->showPath(filterValue, filterName, filterPath))
            continue;
        shown = true;
        QDialog *dialog = dialogRecord->dialog();
        if (dialog && views.isPageDialog(dialog) && views.pageModel(dialog) != record->model())
            views.setPageModel(dialog, record->model());
    }
    return shown;
}
