// The property module "attrinspect.dll": the console command `properties`, which
// shows the current drawing's first entities in a property palette of the property services,
// and `propertypages`, which shows them in a page dialog followed by the drawing's layer
// table and a page of its settings. Values the drawing refuses are reported with the reason.
#include "DrawingPages.h"
#include "ValueTemplates.h"

#include <IqViewSystem.h>
#include <OdPropServices.h>

#include <DbDatabase.h>
#include <DbObjectId.h>
#include <EdCommand.h>
#include <OdError.h>
#include <RxModule.h>

#include <QApplication>
#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace {

const OdChar kGroup[] = L"ATTRINSPECT";
const int kMaxEntities = 10;
const OdChar kBasePath[] = L"Entities";

// The DXF names of a class and its ancestors up to the entity, the entity
// first ("AcDbEntity", "AcDbLine"): the names the property patterns go by.
OdStringArray dxfClassNames(const OdRxClass *cls)
{
    OdStringArray names;
    for (; cls; cls = cls->myParent()) {
        const OdString name = cls->name();
        names.insertAt(0, name.left(4) == OdString(L"OdDb") ? OdString(L"AcDb") + name.mid(4) : name);
        if (name == OdString(L"OdDbEntity"))
            break;
    }
    return names;
}

// The first entities of a drawing, each described and written through the
// services' object road (property patterns of the entity's class).
class DrawingEntitiesSource : public OdPropSource, public OdRxObject
{
public:
    DrawingEntitiesSource(OdPropServices *services, OdDbDatabase *database, bool pages = false)
        : m_services(services)
        , m_drawing(database)
        , m_templates(services, database)
    {
        if (pages)
            m_drawingPages.reset(new DrawingPages(services, database, OdString(kBasePath)));
        for (int i = 0; i < database->numEntities() && i < kMaxEntities; ++i) {
            OdDbEntityPtr entity = database->entityAt(i);
            Entry entry;
            entry.stub = entity->objectId().stub();
            // Under the palette's base path, so the palette shows one category per entity.
            entry.root = OdString(kBasePath) + L"/Entity " + entity->objectId().getHandle();
            entry.classNames = dxfClassNames(entity->isA());
            // The entity's own category row, named by its kind and handle ("Line 2A").
            OdString kind = entity->isA()->name();
            if (kind.left(4) == OdString(L"OdDb"))
                kind = kind.mid(4);
            entry.category = OdString(L"<Property Path=\"") + kBasePath + L"\" Name=\"Entity "
                             + entity->objectId().getHandle() + L"\" VisibleName=\"" + kind + L" "
                             + entity->objectId().getHandle() + L"\" Type=\"category\"/>";
            if (pages)
                entry.category += entitySummary(entry.root, kind, entity->objectId().getHandle());
            m_entries.push_back(entry);
        }
    }

    bool getXmlProps(OdString &xml) override
    {
        const int before = int(xml.getLength());
        for (const Entry &entry : m_entries)
            xml += entry.category + m_templates.evaluate(
                m_services->getXmlProps(entry.root, entry.stub, entry.classNames, kPropXmlPattern, m_drawing));
        if (m_drawingPages)
            xml += m_drawingPages->xml();
        return int(xml.getLength()) > before;
    }

    bool setValue(const OdString &path, const OdString &value, int &result) override
    {
        OdString error;
        const bool taken = writeValue(path, value, result, error);
        reportWrite(value, taken, error);
        return taken;
    }

    // Where the user hears why an edit was refused, and that a later one was taken.
    void setReports(std::function<void(const OdString &)> rejected, std::function<void()> accepted)
    {
        m_rejected = std::move(rejected);
        m_accepted = std::move(accepted);
    }

    bool getValues(const OdString &path, OdStringArray &values, OdStringArray &) override
    {
        if (m_drawingPages && m_drawingPages->owns(path))
            return m_drawingPages->choices(path, values);
        return m_templates.choices(path, values);
    }
    bool isApplicable(const OdString &) override { return !m_entries.empty(); }

private:
    // Writes one edited value: the drawing's own pages, or an entity through its property
    // patterns. False, with `error` saying why when there is something to say, when refused.
    bool writeValue(const OdString &path, const OdString &value, int &result, OdString &error)
    {
        result = 0;
        if (m_drawingPages && m_drawingPages->owns(path)) {
            const bool written = m_drawingPages->setValue(path, value, error);
            if (written)
                if (IqViewSystem *views = getIqViewSystem())
                    views->updateViews(m_drawing);
            return written;
        }
        for (const Entry &entry : m_entries) {
            const OdString prefix = entry.root + L"/";
            if (path.left(prefix.getLength()) != prefix)
                continue;
            const OdString inner = path.mid(prefix.getLength());
            OdString stored;
            if (!m_templates.storedValue(path, value, stored)) {
                error = OdString(L"Error : Invalid input.");
                return false;
            }
            error = m_services->setValueXmlProps(entry.stub, entry.classNames, inner, stored, OdString(), result,
                                                 kPropXmlPattern, m_drawing);
            // Dialogs do not redraw the drawing themselves (palettes do); the views show the change now.
            if (error.isEmpty())
                if (IqViewSystem *views = getIqViewSystem())
                    views->updateViews(m_drawing);
            return error.isEmpty();
        }
        return false;
    }

    void reportWrite(const OdString &value, bool taken, const OdString &error) const
    {
        // A category made current is no edit: nothing to report either way.
        if (value == OdString(L"<setCurrent>"))
            return;
        if (taken) {
            if (m_accepted)
                m_accepted();
        } else if (!error.isEmpty() && m_rejected) {
            m_rejected(error);
        }
    }

    // Read-only rows of an entity's own page in the page dialog, so that the first page
    // opened is not an empty one. Class names and handles hold no character to escape.
    static OdString entitySummary(const OdString &root, const OdString &kind, const OdString &handle)
    {
        return OdString(L"<Property Path=\"") + root + L"\" Name=\"Kind\" VisibleName=\"Type\" Value=\"" + kind
               + L"\" ReadOnly=\"true\"/><Property Path=\"" + root
               + L"\" Name=\"Handle\" VisibleName=\"Handle\" Value=\"" + handle + L"\" ReadOnly=\"true\"/>";
    }
    struct Entry
    {
        OdDbStub *stub = nullptr;
        OdString root;
        OdString category;
        OdStringArray classNames;
    };
    OdPropServices *m_services;
    OdDbDatabase *m_drawing;
    std::vector<Entry> m_entries;
    ValueTemplates m_templates;
    // The drawing's own pages, shown after the entities in a page dialog.
    std::unique_ptr<DrawingPages> m_drawingPages;
    std::function<void(const OdString &)> m_rejected;
    std::function<void()> m_accepted;
};

// The page dialogs now open, to tell the one a call opens from those opened before.
QSet<QWidget *> openPageDialogs()
{
    QSet<QWidget *> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("OdqPropertyPageDialog"))
            dialogs.insert(widget);
    return dialogs;
}

// The page dialog opened since `before` was taken; null when there is none.
QWidget *newPageDialog(const QSet<QWidget *> &before)
{
    for (QWidget *opened : openPageDialogs())
        if (!before.contains(opened))
            return opened;
    return nullptr;
}

// Shows refused edits where the user is looking: in the page dialog's status line, or on the
// command line under the palette.
void reportEditsTo(DrawingEntitiesSource *source, OdEdCommandContext *context, QWidget *pageDialog)
{
    if (pageDialog) {
        QPointer<QWidget> dialog(pageDialog);
        source->setReports(
            [dialog](const OdString &text) {
                if (dialog)
                    QMetaObject::invokeMethod(dialog.data(), "valueRejected", Qt::DirectConnection,
                                              Q_ARG(QModelIndex, QModelIndex()),
                                              Q_ARG(QString, QString::fromStdWString(text.c_str())));
            },
            [dialog]() {
                if (dialog)
                    QMetaObject::invokeMethod(dialog.data(), "valueAccepted", Qt::DirectConnection);
            });
        return;
    }
    OdEdUserIO *io = context ? context->userIO() : nullptr;
    if (io)
        source->setReports([io](const OdString &text) { io->putString(text); }, nullptr);
}

// `properties` shows the entities in a palette; `propertypages` in a page dialog, a tree
// of their categories beside the page of the category chosen.
class PropertiesCommand : public OdEdCommand
{
public:
    explicit PropertiesCommand(bool pages = false) : m_pages(pages) {}
    const OdString groupName() const override { return OdString(kGroup); }
    const OdString globalName() const override
    {
        return OdString(m_pages ? L"propertypages" : L"properties");
    }

    // What keeps the command from showing the entities is its error.
    void execute(OdEdCommandContext *context) override
    {
        OdPropServices *services = odPropServices();
        OdDbDatabasePtr drawing = OdDbDatabase::cast(context ? context->baseDatabase() : nullptr);
        if (!services)
            throw OdError(OdString(L"The property services are not available."));
        if (drawing.isNull() || drawing->numEntities() == 0)
            throw OdError(eNoDatabase, OdString(L"No drawing with entities is open."));
        // Each kind of dialog has its own title, and so its own remembered placement.
        const QSet<QWidget *> pageDialogsBefore = m_pages ? openPageDialogs() : QSet<QWidget *>();
        const OdString dialog = services->createDialog(OdString(m_pages ? L"Property Pages" : L"Properties"), nullptr,
                                                       false, m_pages ? 1 : 0, m_pages ? 0.7 : 0.4, 0.8);
        if (dialog.isEmpty())
            throw OdError(OdString(L"Property palettes are not available yet."));
        OdSmartPtr<DrawingEntitiesSource> source =
            OdRxObjectImpl<DrawingEntitiesSource>::createObject(services, drawing.get(), m_pages);
        reportEditsTo(source.get(), context, m_pages ? newPageDialog(pageDialogsBefore) : nullptr);
        const OdChar *style = m_pages ? L"" : L"type=palette";
        const bool added = services->addSource(dialog, source.get(), OdString(kBasePath), OdString(), style, L';');
        if (added) {
            // A page dialog shows its categories once a source is brought up to date in it.
            if (m_pages)
                services->updateSource(dialog, source.get(), OdString(L"*"), OdString(), OdString(L"Selection"));
            services->execDialog(dialog);
        }
        // The source lives until its dialog is gone.
        services->closeDialog(dialog);
        if (!added)
            throw OdError(OdString(L"The entities have no properties to show."));
    }

private:
    bool m_pages;
};

class PropertyPagesCommand : public PropertiesCommand
{
public:
    PropertyPagesCommand() : PropertiesCommand(true) {}
};

class AttrInspectModule : public OdRxModule
{
public:
    void initApp() override
    {
        m_command = OdRxObjectImpl<PropertiesCommand>::createObject();
        odedRegCmds()->addCommand(m_command.get());
        m_pagesCommand = OdSmartPtr<PropertiesCommand>(OdRxObjectImpl<PropertyPagesCommand>::createObject().get());
        odedRegCmds()->addCommand(m_pagesCommand.get());
    }
    void uninitApp() override
    {
        odedRegCmds()->removeGroup(OdString(kGroup));
        m_command.release();
        m_pagesCommand.release();
    }

private:
    OdSmartPtr<PropertiesCommand> m_command;
    OdSmartPtr<PropertiesCommand> m_pagesCommand;
};

} // namespace

OD_IMPLEMENT_MODULE(AttrInspectModule)
