// Stand-ins for the property views the services open: a model that records what
// it is fed, dialogs with a box layout, and plain tree views as palettes.
#pragma once

#include <OdPropViewHooks.h>

#include <QBoxLayout>
#include <QDialog>
#include <QPointer>
#include <QStandardItemModel>
#include <QTreeView>

// The model createModel hands out. Every hook downcasts the model it gets with fakeModel, so only
// models made by createModel may be passed to them.
class FakePropModel : public QStandardItemModel
{
public:
    QString rootPath;
    void *context = nullptr;
    // Stored by setModelCallbacks. edit calls setValue unchecked, so setModelCallbacks must run
    // first with a non-null setValue.
    OdPropApplyCallback apply = nullptr;
    OdPropSetValueCallback setValue = nullptr;
    OdPropGetValuesCallback getValues = nullptr;
    QPointer<QObject> ownerView;
    QString xml;
    QStringList filters; // "value|name|path" of every load or filter
    // Counts showPage calls; lastForce keeps the force flag of the latest one.
    int pages = 0;
    bool lastForce = false;
    // When true, setXml answers false and changes neither xml nor filters. A later updateFromXml
    // then answers false while xml is still empty.
    bool refuseXml = false;

    // An edit as a view makes it: the source's callback, then apply on true.
    bool edit(const QString &path, const QString &text)
    {
        // A refused value ends the edit before apply runs.
        if (!setValue(context, path, text))
            return false;
        // With no apply callback the edit counts as done; otherwise apply's answer decides.
        return !apply || apply(context);
    }
};

// `layouts` is a stack whose first entry is the dialog's vertical layout. pushLayout nests a
// horizontal layout in the top entry, and addWidget and removeWidget act on the top.
class FakePropDialog : public QDialog
{
public:
    FakePropDialog(QWidget *parent, unsigned pageStyle)
        : QDialog(parent)
        , pageStyle(pageStyle)
    {
        // The root entry, which popLayout never removes.
        layouts << new QVBoxLayout(this);
    }
    unsigned pageStyle;
    QList<QPointer<QBoxLayout>> layouts;
    // A QPointer, so pageModel reads null once the object given to setPageModel is destroyed.
    QPointer<QObject> pageModel;
};

inline FakePropModel *fakeModel(QAbstractItemModel *model)
{
    // Unchecked cast: a model of another class would be misread.
    return static_cast<FakePropModel *>(model);
}

inline OdPropViewHooks fakePropViewHooks()
{
    OdPropViewHooks hooks;
    hooks.createModel = [](const QString &rootPath) {
        auto model = std::make_shared<FakePropModel>();
        model->rootPath = rootPath;
        // Handed out as the base class; the object stays a FakePropModel, which is what lets the
        // hooks downcast it.
        return std::shared_ptr<QAbstractItemModel>(model);
    };
    hooks.setModelCallbacks = [](QAbstractItemModel *model, void *context, OdPropApplyCallback apply,
                                 OdPropSetValueCallback setValue, OdPropGetValuesCallback getValues) {
        fakeModel(model)->context = context;
        fakeModel(model)->apply = apply;
        fakeModel(model)->setValue = setValue;
        fakeModel(model)->getValues = getValues;
    };
    hooks.setOwnerView = [](QAbstractItemModel *model, QObject *view) { fakeModel(model)->ownerView = view; };
    // The two unnamed strings are ignored.
    hooks.setXml = [](QAbstractItemModel *model, const QString &xml, const QString &, const QString &,
                      const QString &path, const QString &value, const QString &name) {
        if (fakeModel(model)->refuseXml)
            return false;
        fakeModel(model)->xml = xml;
        // For example, value "1", name "Color" and path "Entity" record "1|Color|Entity".
        fakeModel(model)->filters << value + QLatin1Char('|') + name + QLatin1Char('|') + path;
        return true;
    };
    hooks.updateFromXml = [](QAbstractItemModel *model, const QString &value, const QString &name,
                             const QString &path) {
        fakeModel(model)->filters << value + QLatin1Char('|') + name + QLatin1Char('|') + path;
        // Answers true only once setXml has stored non-empty XML.
        return !fakeModel(model)->xml.isEmpty();
    };
    hooks.showPage = [](QAbstractItemModel *model, const QString &, bool force) {
        ++fakeModel(model)->pages;
        fakeModel(model)->lastForce = force;
    };
    hooks.createDialog = [](QWidget *parent, unsigned pageStyle) -> QDialog * {
        return new FakePropDialog(parent, pageStyle);
    };
    hooks.pushLayout = [](QDialog *dialog) {
        auto *fake = static_cast<FakePropDialog *>(dialog);
        auto *layout = new QHBoxLayout;
        fake->layouts.last()->addLayout(layout);
        fake->layouts << layout;
        return true;
    };
    hooks.popLayout = [](QDialog *dialog) {
        auto *fake = static_cast<FakePropDialog *>(dialog);
        // Refuses to pop the root, so the stack keeps at least one entry and last() in addWidget
        // stays valid.
        if (fake->layouts.size() < 2)
            return false;
        // The popped layout stays nested in its parent; only later widgets go to the outer layout.
        fake->layouts.removeLast();
        return true;
    };
    hooks.addWidget = [](QDialog *dialog, QWidget *widget, int stretch, Qt::Alignment alignment) -> QWidget * {
        static_cast<FakePropDialog *>(dialog)->layouts.last()->addWidget(widget, stretch, alignment);
        return widget;
    };
    hooks.removeWidget = [](QDialog *dialog, QWidget *widget) {
        static_cast<FakePropDialog *>(dialog)->layouts.last()->removeWidget(widget);
        return true;
    };
    // Any nonzero page style makes a page dialog.
    hooks.isPageDialog = [](QDialog *dialog) { return static_cast<FakePropDialog *>(dialog)->pageStyle != 0; };
    hooks.pageModel = [](QDialog *dialog) -> QObject * { return static_cast<FakePropDialog *>(dialog)->pageModel; };
    hooks.setPageModel = [](QDialog *dialog, QObject *model) {
        static_cast<FakePropDialog *>(dialog)->pageModel = model;
    };
    hooks.createPalette = [](bool simple) -> QAbstractItemView * {
        auto *view = new QTreeView;
        // The object name tells which value of `simple` built the palette.
        view->setObjectName(simple ? QStringLiteral("plain palette") : QStringLiteral("styled palette"));
        return view;
    };
    return hooks;
}
