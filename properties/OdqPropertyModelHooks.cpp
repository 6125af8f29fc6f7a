// The property model's entries of the property services' view table.
#include "OdPropViewHooks.h"
#include "OdqPropertyModel.h"

namespace {

// Null for a null model or for any model that is not an OdqPropertyModel, which lets each hook
// below skip models of another kind.
OdqPropertyModel *propertyModel(QAbstractItemModel *model)
{
    return qobject_cast<OdqPropertyModel *>(model);
}

} // namespace

// Fills the hook table with lambdas that forward to OdqPropertyModel; every hook except
// createModel first casts the model it is handed.
void setPropertyModelHooks(OdPropViewHooks &hooks)
{
    hooks.createModel = [](const QString &rootPath) -> std::shared_ptr<QAbstractItemModel> {
        return createPropertyModel(rootPath);
    };
    // A model of another type gets nothing set: neither the context nor any of the three
    // callbacks.
    hooks.setModelCallbacks = [](QAbstractItemModel *model, void *context, OdPropApplyCallback apply,
                                 OdPropSetValueCallback setValue, OdPropGetValuesCallback getValues) {
        if (OdqPropertyModel *propertyModel = ::propertyModel(model)) {
            propertyModel->setCallbackContext(context);
            propertyModel->setApplyCallback(apply);
            propertyModel->setSetValueCallback(setValue);
            propertyModel->setGetValuesCallback(getValues);
        }
    };
    hooks.setOwnerView = [](QAbstractItemModel *model, QObject *view) {
        if (OdqPropertyModel *propertyModel = ::propertyModel(model))
            propertyModel->setOwnerView(view);
    };
    // Reports false for a model of another type, otherwise whatever the model's own setXml
    // returns.
    hooks.setXml = [](QAbstractItemModel *model, const QString &xml, const QString &basePath, const QString &rootTag,
                      const QString &filterPath, const QString &filterValue, const QString &filterName) {
        OdqPropertyModel *propertyModel = ::propertyModel(model);
        return propertyModel && propertyModel->setXml(xml, basePath, rootTag, filterPath, filterValue, filterName);
    };
    // Same rule as setXml: false unless the model is an OdqPropertyModel and its own update
    // reports success.
    hooks.updateFromXml = [](QAbstractItemModel *model, const QString &filterValue, const QString &filterName,
                             const QString &filterPath) {
        OdqPropertyModel *propertyModel = ::propertyModel(model);
        return propertyModel && propertyModel->updateFromXml(filterValue, filterName, filterPath);
    };
}
