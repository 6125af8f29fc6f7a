// What the property services need of the property views (the model, the property and page dialogs and
// the palettes), as one table of functions; the view code fills it in, null members mean not built.
#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <memory>

class QAbstractItemModel;
class QAbstractItemView;
class QDialog;
class QObject;
class QWidget;

// The model's callbacks; `context` is the source record that installed them.
typedef bool (*OdPropApplyCallback)(void *context);
typedef bool (*OdPropSetValueCallback)(void *context, const QString &path, const QString &text);
typedef bool (*OdPropGetValuesCallback)(void *context, const QString &path, QStringList &values,
                                        QStringList &iconTexts);

struct OdPropViewHooks
{
    // The property model of a source, its root item named `rootPath`.
    std::shared_ptr<QAbstractItemModel> (*createModel)(const QString &rootPath) = nullptr;
    void (*setModelCallbacks)(QAbstractItemModel *model, void *context, OdPropApplyCallback apply,
                              OdPropSetValueCallback setValue, OdPropGetValuesCallback getValues) = nullptr;
    // The widget that shows the model (held weakly by the model).
    void (*setOwnerView)(QAbstractItemModel *model, QObject *view) = nullptr;
    // Loads a source's XML document; false (reported by the model) when it does not parse.
    bool (*setXml)(QAbstractItemModel *model, const QString &xml, const QString &basePath, const QString &rootTag,
                   const QString &filterPath, const QString &filterValue, const QString &filterName) = nullptr;
    bool (*updateFromXml)(QAbstractItemModel *model, const QString &filterValue, const QString &filterName,
                          const QString &filterPath) = nullptr;
    // Shows the page of `path` in the model's owner view.
    void (*showPage)(QAbstractItemModel *model, const QString &path, bool force) = nullptr;

    // A property dialog (pageStyle 0) or a page dialog with a Close button.
    QDialog *(*createDialog)(QWidget *parent, unsigned pageStyle) = nullptr;
    // A new nested box layout into which the next widgets go; false when none could be made.
    bool (*pushLayout)(QDialog *dialog) = nullptr;
    bool (*popLayout)(QDialog *dialog) = nullptr;
    QWidget *(*addWidget)(QDialog *dialog, QWidget *widget, int stretch, Qt::Alignment alignment) = nullptr;
    bool (*removeWidget)(QDialog *dialog, QWidget *widget) = nullptr;
    // Page dialogs only: whether `dialog` is one, and the model whose categories it shows.
    bool (*isPageDialog)(QDialog *dialog) = nullptr;
    QObject *(*pageModel)(QDialog *dialog) = nullptr;
    void (*setPageModel)(QDialog *dialog, QObject *model) = nullptr;

    // A property palette made without parent: the styled one, or the plain one with `simple`.
    QAbstractItemView *(*createPalette)(bool simple) = nullptr;

    // Whether the dialogs and the model are built in (palettes may still be missing).
    bool dialogsAvailable() const;
    bool palettesAvailable() const { return dialogsAvailable() && createPalette; }
};

// The table in use. The view code fills it in once (defaultPropViewHooks);
// tests may replace it.
OdPropViewHooks &propViewHooks();
// The table as the application's own view code fills it (defined with the views).
OdPropViewHooks defaultPropViewHooks();
