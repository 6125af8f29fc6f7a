// Builders that turn a page of the property model into labels and editor controls inside the
// model's owner view; controls are named by their property path and reused by later builds.
#pragma once

#include <Qt>

class OdqPropertyModel;
class QBoxLayout;
class QComboBox;
class QLabel;
class QModelIndex;
class QString;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

void buildItemWidgets(OdqPropertyModel *model, const QModelIndex &page, QBoxLayout *layout);
// The label of a row (column 0); null for kinds whose control carries the name, and for an empty name.
QLabel *createItemLabel(OdqPropertyModel *model, const QModelIndex &nameIndex);
// The editor control of a row (column 1), reused by name when one exists below `container`
// (null: the model's owner view); a new control is made as a child of `container`.
QWidget *createPropControl(OdqPropertyModel *model, const QModelIndex &valueIndex, QWidget *container = nullptr);
QTreeView *createGridView(OdqPropertyModel *model, const QModelIndex &index);
QTreeWidget *createTreeWidget(OdqPropertyModel *model, const QModelIndex &index);
void fillTreeWidgetItems(OdqPropertyModel *model, const QModelIndex &index, QTreeWidgetItem *parentItem);
QWidget *createFileDialogControl(OdqPropertyModel *model, const QModelIndex &index);
// "right", "left" or "center" in the text (checked in that order, any case); none otherwise.
Qt::Alignment alignmentFromText(const QString &text);
// Makes the entry showing `text` current, the last entry when none does.
void selectComboData(QComboBox *combo, const QString &text);
