// The application's own property views in the property services' view table: the model,
// the property and page dialogs and the palettes.
#include "OdPropViewHooks.h"
#include "OdqPropertyDialog.h"
#include "OdqPropertyModel.h"

#include <QDialogButtonBox>

OdPropViewHooks defaultPropViewHooks()
{
    OdPropViewHooks hooks;
    setPropertyModelHooks(hooks);
    hooks.showPage = [](QAbstractItemModel *model, const QString &path, bool force) {
        if (auto *propertyModel = qobject_cast<OdqPropertyModel *>(model))
            propertyModel->showPage(path, force);
    };
    hooks.createDialog = [](QWidget *parent, unsigned) -> QDialog * { return new OdqPropertyDialog(parent); };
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
    hooks.isPageDialog = [](QDialog *) { return false; };
    hooks.pageModel = [](QDialog *) -> QObject * { return nullptr; };
    hooks.setPageModel = [](QDialog *, QObject *) {};
    return hooks;
}
