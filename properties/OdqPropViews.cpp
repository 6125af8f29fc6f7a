// The application's own property views in the property services' view table: the model,
// the property and page dialogs and the palettes.
#include "OdPropViewHooks.h"
#include "OdqPropertyDialog.h"
#include "OdqPropertyModel.h"
#include "OdqPropertyPageDialog.h"
#include "OdqPropPaletteView.h"
#include "OdqStyledPropPaletteView.h"

#include <QDialogButtonBox>

// The property model's own hooks are set first, then the view hooks. Each dialog hook casts its
// dialog and returns false or null, and does nothing, when the dialog is not of the class it
// serves.
OdPropViewHooks defaultPropViewHooks()
{
    OdPropViewHooks hooks;
    setPropertyModelHooks(hooks);
    // showPage only acts on a property model; any other model is left as it is.
    hooks.showPage = [](QAbstractItemModel *model, const QString &path, bool force) {
        if (auto *propertyModel = qobject_cast<OdqPropertyModel *>(model))
            propertyModel->showPage(path, force);
    };
    // Page style 0 gives the plain property dialog. Any other style gives a page dialog with that
    // style and a Close button.
    hooks.createDialog = [](QWidget *parent, unsigned pageStyle) -> QDialog * {
        if (pageStyle == 0)
            return new OdqPropertyDialog(parent);
        return new OdqPropertyPageDialog(parent, Qt::WindowFlags(), pageStyle, QDialogButtonBox::Close);
    };
    hooks.pushLayout = [](QDialog *dialog) {
        auto *propertyDialog = qobject_cast<OdqPropertyDialog *>(dialog);
        return propertyDialog && propertyDialog->pushLayout(nullptr, 0);
    };
    hooks.popLayout = [](QDialog *dialog) {
        auto *propertyDialog = qobject_cast<OdqPropertyDialog *>(dialog);
        return propertyDialog && propertyDialog->popLayout();
    };
    hooks.addWidget = [](QDialog *dialog, QWidget *widget, int stretch, Qt::Alignment alignment) -> QWidget * {
        auto *propertyDialog = qobject_cast<OdqPropertyDialog *>(dialog);
        return propertyDialog ? propertyDialog->addWidget(widget, stretch, alignment) : nullptr;
    };
    hooks.removeWidget = [](QDialog *dialog, QWidget *widget) {
        auto *propertyDialog = qobject_cast<OdqPropertyDialog *>(dialog);
        return propertyDialog && propertyDialog->removeWidget(widget);
    };
    // Reports only whether the dialog is a page dialog; pageModel and setPageModel rely on the
    // same cast.
    hooks.isPageDialog = [](QDialog *dialog) { return qobject_cast<OdqPropertyPageDialog *>(dialog) != nullptr; };
    hooks.pageModel = [](QDialog *dialog) -> QObject * {
        auto *pageDialog = qobject_cast<OdqPropertyPageDialog *>(dialog);
        return pageDialog ? pageDialog->pageWidget() : nullptr;
    };
    hooks.setPageModel = [](QDialog *dialog, QObject *model) {
        if (auto *pageDialog = qobject_cast<OdqPropertyPageDialog *>(dialog))
            pageDialog->setPageWidget(model);
    };
    // A simple palette is the plain framed tree; otherwise the styled one is used.
    hooks.createPalette = [](bool simple) -> QAbstractItemView * {
        if (simple)
            return new OdqPropPaletteView;
        return new OdqStyledPropPaletteView;
    };
    return hooks;
}
