// What a person does in the category tree of a property page dialog.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <QTreeWidget>

// Clicks the category `name` in the dialog's tree. False when the tree has no such category or
// the click did not make it current.
inline bool clickPageCategory(QDialog *dialog, const QString &name)
{
    auto *tree = dialog->findChild<QTreeWidget *>();
    const QList<QTreeWidgetItem *> items =
        tree ? tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive) : QList<QTreeWidgetItem *>();
    if (items.isEmpty())
        return false;
    tree->scrollToItem(items.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items.first()).center());
    QCoreApplication::processEvents();
    return tree->currentItem() == items.first();
}
