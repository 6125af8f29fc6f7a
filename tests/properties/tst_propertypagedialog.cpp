// The property page dialog: page styles and button rows, the category tree of an attached model,
// the pages it builds, control reuse, refreshes that keep the category, and a second model.
#include "DialogKeys.h"
#include "ModelFixtures.h"
#include "OdqGridProxyModel.h"
#include "OdqPropControls.h"
#include "OdqPropertyModel.h"
#include "OdqPropertyPageDialog.h"

#include "TestApplication.h"

#include <IqPropControl.h>

#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <functional>
#include <memory>
#include "EventWait.h"

namespace {

// A property source: records writes and answers choice lists.
struct Source
{
    // Each write is recorded as "path=text" in call order, so tests can compare the whole list at
    // once and also see that no write happened.
    QStringList writes;
    // Runs at the start of every getValues call; noEventsRunInsideBuild uses it to refresh the
    // model while the dialog is still asking for choices.
    std::function<void()> onChoices;
    // Runs after the write is recorded; editThatAttachesAnotherModel uses it to attach another
    // model from inside the write.
    std::function<void()> onWrite;

    // Static so it can be passed as a plain callback; the context pointer is the Source that
    // makeModel hands to setCallbackContext. Returns true for every write.
    static bool setValue(void *context, const QString &path, const QString &text)
    {
        auto *source = static_cast<Source *>(context);
        source->writes << path + QLatin1Char('=') + text;
        if (source->onWrite)
            source->onWrite();
        return true;
    }
    // Ignores the path and answers the same two choices, "a" and "b", with one empty icon text per
    // value so both lists stay the same length. The hook runs before the lists are filled.
    static bool getValues(void *context, const QString &, QStringList &values, QStringList &iconTexts)
    {
        auto *source = static_cast<Source *>(context);
        if (source->onChoices)
            source->onChoices();
        values = QStringList{"a", "b"};
        iconTexts = QStringList{QString(), QString()};
        return true;
    }
};

// Sets the context and both callbacks before the XML is loaded, so the model has its source from
// the moment it holds properties.
std::shared_ptr<OdqPropertyModel> makeModel(const QStringList &lines, Source *source)
{
    std::shared_ptr<OdqPropertyModel> model = createPropertyModel();
    model->setCallbackContext(source);
    model->setSetValueCallback(&Source::setValue);
    model->setGetValuesCallback(&Source::getValues);
    const bool loaded = model->setXml(propertyXml(lines));
    // Q_ASSERT checks only in debug builds; Q_UNUSED keeps release builds from warning about the
    // otherwise unused variable.
    Q_ASSERT(loaded);
    Q_UNUSED(loaded);
    return model;
}

// One top item, two categories, a nested category inside the first.
const QStringList kCategories{
    "Top|Type=\"category\"",
    "Top/General|Type=\"category\"",
    "Top/General/Width|Value=\"5\"",
    "Top/General/Name|Value=\"abc\"",
    "Top/General/Advanced|Type=\"category\"",
    "Top/General/Advanced/Depth|Value=\"2\"",
    "Top/Display|Type=\"category\"",
    "Top/Display/Colour|Value=\"red\"",
};

QString pathOf(const QTreeWidgetItem *item)
{
    // Tree items keep their model path in column 0 under Qt::UserRole. A null item gives an empty
    // string, so a tree with no current item fails a comparison instead of crashing.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QTreeWidgetItem *treeItem(const OdqPropertyPageDialog &dialog, const QString &path)
{
    // Walks every item depth first and returns the first one whose path matches, or nullptr. Paths
    // are matched, not texts, because sibling texts can repeat.
    for (QTreeWidgetItemIterator it(dialog.categoryTree()); *it; ++it)
        if (pathOf(*it) == path)
            return *it;
    return nullptr;
}

// The tree as "path 'text'" lines, indented by depth.
QStringList treeLines(const OdqPropertyPageDialog &dialog)
{
    QStringList lines;
    for (QTreeWidgetItemIterator it(dialog.categoryTree()); *it; ++it) {
        // Depth is the number of ancestors: "Top/General/Advanced" has two, so it gets four
        // spaces, "    Top/General/Advanced 'Advanced'".
        int depth = 0;
        for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
            ++depth;
        lines << QString(depth * 2, QLatin1Char(' ')) + pathOf(*it) + " '" + (*it)->text(0) + "'";
    }
    return lines;
}

// The texts of the page's labels, in the order they were made.
QStringList pageLabels(const OdqPropertyPageDialog &dialog)
{
    QStringList texts;
    // Only direct children of the page box are counted, so text inside nested widgets such as a
    // radio button's own caption or a grid view never shows up as a label.
    for (QLabel *label : dialog.pageBox()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        texts << label->text();
    return texts;
}

// The names of the page box's editor controls; with `shownOnly`, those on the page now.
QStringList pageControls(const OdqPropertyPageDialog &dialog, bool shownOnly)
{
    QStringList names;
    // The search is recursive. getIqPropControl keeps only editor controls, and isVisibleTo the
    // page box, not isVisible, lets hidden but kept controls be told apart even while the dialog
    // is not shown.
    for (QWidget *widget : dialog.pageBox()->findChildren<QWidget *>())
        if (getIqPropControl(widget) && (!shownOnly || widget->isVisibleTo(dialog.pageBox())))
            names << widget->objectName();
    // Sorted, so the result does not depend on the order the controls were created in.
    names.sort();
    return names;
}

} // namespace

// QtTest runs these slots in declared order; cleanup runs after each test function, once per data
// row for data-driven tests.
class PropertyPageDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void pageStyles_data();
    void pageStyles();
    void buttonRows_data();
    void buttonRows();
    void statusLine();
    void placement_data();
    void placement();

    void categoryTreeAndFirstPage();
    void radioRow();
    void widePageTakesWidthFromTheTree();
    void gridCategory();
    void sameNamedSiblings();
    void expandedStatesReachModel();
    void propertyEditedWritesValue();

    void secondModelReplacesFirst();
    void editThatAttachesAnotherModel();
    void switchesReuseControls();
    void refreshKeepsCategory_data();
    void refreshKeepsCategory();
    void noEventsRunInsideBuild_data();
    void noEventsRunInsideBuild();
    void modelGoneEmptiesDialog();
    void endingDeliversEdits_data();
    void endingDeliversEdits();

private:
    // The cast holds because main constructs a TestApplication before any test runs.
    TestApplication *app() { return static_cast<TestApplication *>(qApp); }
};

void PropertyPageDialogTest::cleanup()
{
    // Only placement sets a main window; deleting a null pointer does nothing, so tests that never
    // set one are unaffected.
    delete app()->mainWindow.data();
}

// Style 0 behaves like style 1. Styles 1 to 4 put the tree left, right, above or below the page.
// Any larger value, checked here with 5 and 9, places nothing, and the splitter stays horizontal.
void PropertyPageDialogTest::pageStyles_data()
{
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("treeFirst");

    QTest::newRow("0 as 1") << 0u << true << int(Qt::Horizontal) << true;
    QTest::newRow("1 tree left") << 1u << true << int(Qt::Horizontal) << true;
    QTest::newRow("2 tree right") << 2u << true << int(Qt::Horizontal) << false;
    QTest::newRow("3 tree above") << 3u << true << int(Qt::Vertical) << true;
    QTest::newRow("4 tree below") << 4u << true << int(Qt::Vertical) << false;
    QTest::newRow("5 nothing") << 5u << false << int(Qt::Horizontal) << false;
    QTest::newRow("9 nothing") << 9u << false << int(Qt::Horizontal) << false;
}

void PropertyPageDialogTest::pageStyles()
{
    QFETCH(unsigned, style);
    QFETCH(bool, placed);
    QFETCH(int, orientation);
    QFETCH(bool, treeFirst);

    // The arguments are parent, window flags, page style and the standard buttons to offer.
    OdqPropertyPageDialog dialog(nullptr, Qt::WindowFlags(), style, QDialogButtonBox::Close);
    QSplitter *splitter = dialog.splitter();
    QCOMPARE(int(splitter->orientation()), orientation);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventWait));
    // With no placement, the splitter is empty, and neither the tree nor the page box is visible
    // even after the dialog is shown.
    if (!placed) {
        QCOMPARE(splitter->count(), 0);
        QVERIFY(!dialog.categoryTree()->isVisible());
        QVERIFY(!dialog.pageBox()->isVisible());
        return;
    }
    QCOMPARE(splitter->count(), 2);
    const int treeAt = treeFirst ? 0 : 1;
    QCOMPARE(splitter->widget(treeAt), dialog.categoryTree());
    // The page box sits inside the other splitter widget instead of being that widget, so ancestry
    // is checked rather than identity.
    QVERIFY(splitter->widget(1 - treeAt)->isAncestorOf(dialog.pageBox()));
    // The tree takes one third, the page two.
    const QList<int> sizes = splitter->sizes();
    const int tree = sizes.at(treeAt);
    const int page = sizes.at(1 - treeAt);
    // A 5% tolerance of the total: with a tree of 190 and a page of 410, |410 − 380| = 30, which
    // is within 600 / 20 = 30 and passes.
    QVERIFY2(qAbs(page - 2 * tree) <= (tree + page) / 20,
             qPrintable(QStringLiteral("tree %1, page %2").arg(tree).arg(page)));
}

void PropertyPageDialogTest::buttonRows_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("defaultText");
    // What clicking the last button of the row ends the dialog with.
    QTest::addColumn<int>("lastResult");

    QTest::newRow("close") << int(QDialogButtonBox::Close) << QStringList{"Close"} << "Close"
                           << int(QDialog::Accepted);
    QTest::newRow("ok and cancel") << int(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)
                                   << QStringList{"OK", "Cancel"} << "OK" << int(QDialog::Rejected);
    QTest::newRow("ok") << int(QDialogButtonBox::Ok) << QStringList{"OK"} << "OK" << int(QDialog::Accepted);
    QTest::newRow("cancel alone") << int(QDialogButtonBox::Cancel) << QStringList{"Cancel"} << "Cancel"
                                  << int(QDialog::Rejected);
    // A result of -1 is never checked, because the test returns before clicking when no button is
    // shown.
    QTest::newRow("none") << int(QDialogButtonBox::NoButton) << QStringList{} << QString() << -1;
    QTest::newRow("other buttons only") << int(QDialogButtonBox::Apply | QDialogButtonBox::Help) << QStringList{}
                                        << QString() << -1;
}

void PropertyPageDialogTest::buttonRows()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, texts);
    QFETCH(QString, defaultText);
    QFETCH(int, lastResult);

    OdqPropertyPageDialog dialog(nullptr, Qt::WindowFlags(), 1, QDialogButtonBox::StandardButtons(buttons));
    QStringList shown;
    QString defaults;
    // Default texts are joined, so two default buttons would give "OKCancel" and fail against a
    // single expected text.
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        shown << button->text();
        if (button->isDefault())
            defaults += button->text();
    }
    QCOMPARE(shown, texts);
    QCOMPARE(defaults, defaultText);
    // The status line comes with the buttons, left of them.
    QCOMPARE(dialog.statusLabel() != nullptr, !texts.isEmpty());
    if (texts.isEmpty())
        return;

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventWait));
    // The last button found is taken as the rightmost; the status label must end before that
    // button begins.
    QPushButton *last = dialog.findChildren<QPushButton *>().last();
    QVERIFY(dialog.statusLabel()->geometry().right() < last->geometry().left());
    QTest::mouseClick(last, Qt::LeftButton);
    // Close and Ok accept; Cancel, alone or after Ok, rejects. Either way the dialog hides.
    QCOMPARE(dialog.result(), lastResult);
    QVERIFY(!dialog.isVisible());
}

void PropertyPageDialogTest::statusLine()
{
    OdqPropertyPageDialog dialog(nullptr, Qt::WindowFlags(), 1, QDialogButtonBox::Close);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventWait));
    // A rejected value shows its message in the status label, and an accepted one hides the label
    // again.
    dialog.valueRejected(QModelIndex(), QStringLiteral("Out of range"));
    QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("Out of range"));
    QVERIFY(dialog.statusLabel()->isVisible());
    dialog.valueAccepted();
    QVERIFY(!dialog.statusLabel()->isVisible());

    // Without buttons there is no status label, and both calls must still do nothing harmful.
    OdqPropertyPageDialog bare(nullptr, Qt::WindowFlags(), 1, QDialogButtonBox::NoButton);
    bare.valueRejected(QModelIndex(), QStringLiteral("nowhere to show"));
    bare.valueAccepted();
    QVERIFY(!bare.statusLabel());
}

void PropertyPageDialogTest::placement_data()
{
    QTest::addColumn<bool>("withMainWindow");
    QTest::addColumn<QSize>("size");

    QTest::newRow("two thirds of the main window") << true << QSize(667, 467);
    QTest::newRow("no main window") << false << QSize(640, 480);
}

void PropertyPageDialogTest::placement()
{
    QFETCH(bool, withMainWindow);
    QFETCH(QSize, size);

    // Without a main window the dialog centres on the primary screen's available area.
    QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    if (withMainWindow) {
        app()->mainWindow = new QMainWindow;
        app()->mainWindow->setGeometry(100, 120, 1000, 700);
        // (500, 350) is the middle of the 1000×700 main window, mapped to screen coordinates.
        centre = app()->mainWindow->mapToGlobal(QPoint(500, 350));
    }
    OdqPropertyPageDialog dialog(nullptr, Qt::WindowFlags(), 1, QDialogButtonBox::Close);
    QCOMPARE(dialog.size(), size);
    // The top-left corner is the centre minus half the size with integer division: for 667×467
    // that is centre − (333, 233).
    QCOMPARE(dialog.pos(), centre - QPoint(size.width() / 2, size.height() / 2));

    // The dialog works all the same.
    Source source;
    auto model = makeModel(kCategories, &source);
    // setPageWidget takes any QObject; a property model still selects its first category here.
    dialog.setPageWidget(model.get());
    QCOMPARE(pathOf(dialog.categoryTree()->currentItem()), QStringLiteral("Top/General"));
}

void PropertyPageDialogTest::categoryTreeAndFirstPage()
{
    Source source;
    auto model = makeModel(kCategories, &source);
    OdqPropertyPageDialog dialog;
    // With no model attached there is no first page to select.
    QVERIFY(!dialog.selectFirstPage());
    dialog.setPageWidget(model.get());
    QCOMPARE(dialog.pageWidget(), model.get());

    // The top item has an empty text and stays expanded. The first page shown is its first child
    // category, not the top item itself.
    QCOMPARE(treeLines(dialog), QStringList({"Top ''", "  Top/General 'General'",
                                             "    Top/General/Advanced 'Advanced'", "  Top/Display 'Display'"}));
    QVERIFY(dialog.categoryTree()->topLevelItem(0)->isExpanded());
    QCOMPARE(pathOf(dialog.categoryTree()->currentItem()), QStringLiteral("Top/General"));
    QCOMPARE(dialog.currentCategory(), QModelIndex(model->indexOfPath("Top/General")));
    // The nested category is reached through the tree only.
    QCOMPARE(pageLabels(dialog), QStringList({"Width", "Name"}));
    // Control object names are the full property paths.
    QCOMPARE(pageControls(dialog, true), QStringList({"Top/General/Name", "Top/General/Width"}));
    auto *name = dialog.pageBox()->findChild<OdqPropControlLineEdit *>("Top/General/Name");
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("abc"));

    // Changing the current tree item rebuilds the page at once; the checks follow without
    // processing events.
    dialog.categoryTree()->setCurrentItem(treeItem(dialog, "Top/General/Advanced"));
    QCOMPARE(pageLabels(dialog), QStringList({"Depth"}));
    QCOMPARE(pageControls(dialog, true), QStringList({"Top/General/Advanced/Depth"}));
}

// A radio button carries its name: the row has no label beside it saying it again.
void PropertyPageDialogTest::radioRow()
{
    // Two radio rows and one plain row: only the plain row, Note, gets a label.
    Source source;
    auto model = makeModel({"Top|Type=\"category\"", "Top/Mode|Type=\"category\"",
                            "Top/Mode/Fast|Type=\"radio\" Value=\"true\"",
                            "Top/Mode/Slow|Type=\"radio\" Value=\"false\"", "Top/Mode/Note|Value=\"x\""},
                           &source);
    OdqPropertyPageDialog dialog;
    dialog.setPageWidget(model.get());
    QCOMPARE(pageLabels(dialog), QStringList({"Note"}));
    auto *radio = dialog.pageBox()->findChild<QRadioButton *>("Top/Mode/Fast");
    QVERIFY(radio);
    QCOMPARE(radio->text(), QStringLiteral("Fast"));
    // Value "true" makes the radio button start checked.
    QVERIFY(radio->isChecked());
}

// A page wider than its pane takes the width it lacks from the tree, which keeps its items whole.
void PropertyPageDialogTest::widePageTakesWidthFromTheTree()
{
    Source source;
    // Twenty-five W characters make a label wide enough that the page needs more than its first
    // share of the width.
    const QString name(25, QLatin1Char('W'));
    auto model = makeModel({"Top|Type=\"category\"", "Top/Wide|Type=\"category\"",
                            "Top/Wide/" + name + "|Value=\"x\""},
                           &source);
    OdqPropertyPageDialog dialog;
    // Sizing before attaching sets the width the page must fit into.
    dialog.resize(640, 480);
    dialog.setPageWidget(model.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventWait));
    // Processing events lets the splitter settle its sizes after the first show.
    QCoreApplication::processEvents();
    const int pageWidth = dialog.pageBox()->minimumSizeHint().width();
    // Wider than the two thirds of the dialog the page pane has at first.
    QVERIFY2(pageWidth > 2 * dialog.width() / 3, qPrintable(QString::number(pageWidth)));
    QTreeWidget *tree = dialog.categoryTree();
    // The tree is narrower than its first third, but its viewport still fits column 0 in full.
    QVERIFY(tree->width() < dialog.width() / 3);
    QVERIFY(tree->viewport()->width() >= static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(0));
    // The scroll area's viewport is at least as wide as the page's minimum, so the page needs no
    // horizontal scrolling.
    QVERIFY2(dialog.scrollArea()->viewport()->width() >= pageWidth,
             qPrintable(QStringLiteral("%1 < %2").arg(dialog.scrollArea()->viewport()->width()).arg(pageWidth)));
}

void PropertyPageDialogTest::gridCategory()
{
    Source source;
    // Top/G is a grid category whose rows R1 and R2 hold cells A and B. The rows are plain items,
    // not categories.
    auto model = makeModel({"Top|Type=\"category\"", "Top/General|Type=\"category\"", "Top/General/X|Value=\"1\"",
                            "Top/G|Type=\"grid\"", "Top/G/R1|", "Top/G/R1/A|Value=\"1\"", "Top/G/R1/B|Value=\"2\"",
                            "Top/G/R2|", "Top/G/R2/A|Value=\"3\"", "Top/G/R2/B|Value=\"4\""},
                           &source);
    OdqPropertyPageDialog dialog;
    dialog.setPageWidget(model.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventWait));
    // The grid's rows are no categories.
    QCOMPARE(treeLines(dialog), QStringList({"Top ''", "  Top/General 'General'", "  Top/G 'G'"}));

    dialog.categoryTree()->setCurrentItem(treeItem(dialog, "Top/G"));
    // A grid page has no labels, only one tree view named by the grid's path, with selection
    // turned off and an OdqGridProxyModel holding one row per grid row.
    QCOMPARE(pageLabels(dialog), QStringList());
    const QList<QTreeView *> views = dialog.pageBox()->findChildren<QTreeView *>();
    QCOMPARE(views.size(), 1);
    QTreeView *grid = views.first();
    QCOMPARE(grid->objectName(), QStringLiteral("Top/G"));
    QCOMPARE(grid->selectionMode(), QAbstractItemView::NoSelection);
    auto *proxy = qobject_cast<OdqGridProxyModel *>(grid->model());
    QVERIFY(proxy);
    QCOMPARE(proxy->rowCount(), 2);

    // Proxy cell (1, 1) is the second row and second column, that is R2/B. A click on it makes the
    // model's current index the column-1 sibling of Top/G/R2/B, while the view keeps nothing
    // selected.
    const QModelIndex cell = proxy->index(1, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
    const QModelIndex b2 = model->indexOfPath("Top/G/R2/B");
    QCOMPARE(model->currentIndex(), b2.sibling(b2.row(), 1));
    QVERIFY(grid->selectionModel()->selectedIndexes().isEmpty());

    // Back and forth: the same grid again.
    dialog.categoryTree()->setCurrentItem(treeItem(dialog, "Top/General"));
    // Moving away hides the grid without deleting it, and coming back shows that same view instead
    // of making a second one.
    QVERIFY(!grid->isVisibleTo(dialog.pageBox()));
    dialog.categoryTree()->setCurrentItem(treeItem(dialog, "Top/G"));
    QCOMPARE(dialog.pageBox()->findChildren<QTreeView *>().size(), 1);
    QVERIFY(grid->isVisibleTo(dialog.pageBox()));
}

void PropertyPageDialogTest::sameNamedSiblings()
{
    Source source;
    // VisibleName gives both categories the same text "Layer", so only their paths tell the tree
    // items apart.
    const QStringList lines{"Top|Type=\"category\"",
                            "Top/L1|Type=\"category\" VisibleName=\"Layer\"",
                            "Top/L1/X|Value=\"1\"",
                            "Top/L2|Type=\"category\" VisibleName=\"Layer\"",
                            "Top/L2/Y|Value=\"2\""};
    auto model = makeModel(lines, &source);
    OdqPropertyPageDialog dialog;
    dialog.setPageWidget(model.get());
    QCOMPARE(treeLines(dialog), QStringList({"Top ''", "  Top/L1 'Layer'", "  Top/L2 'Layer'"}));

    dialog.categoryTree()->setCurrentItem(treeItem(dialog, "Top/L2"));
    QCOMPARE(pageLabels(dialog), QStringList({"Y"}));
    // A refresh finds the second "Layer" again, not the first.
    emit model->layoutChanged();
    QCOMPARE(pathOf(dialog.categoryTree()->currentItem()), QStringLiteral("Top/L2"));
    QCOMPARE(pageLabels(dialog), QStringList({"Y"}));
}

void PropertyPageDialogTest::expandedStatesReachModel()
{
    Source source;
    auto model = makeModel(kCategories, &source);
    OdqPropertyPageDialog dialog;
    dialog.setPageWidget(model.get());
    // Expanding the top item on attach is also recorded in the model.
    QVERIFY(model->isExpandedPath("Top"));

    // The dialog's collapse and expand change both the tree item and the model's stored expanded
    // state for that path.
    dialog.collapse(model->indexOfPath("Top"));
    QVERIFY(!dialog.categoryTree()->topLevelItem(0)->isExpanded());
    QVERIFY(!model->isExpandedPath("Top"));
    dialog.expand(model->indexOfPath("Top/General"));
    QVERIFY(treeItem(dialog, "Top/General")->isExpanded());
    QVERIFY(model->isExpandedPath("Top/General"));
    // A path no tree item has changes nothing.
    dialog.expand(model->indexOfPath("Top/General/Width"));
    dialog.collapse(QModelIndex());
}

void PropertyPageDialogTest::propertyEditedWritesValue()
{
    Source source;
    auto model = makeModel(kCategories, &source);
    OdqPropertyPageDialog dialog;
    dialog.setPageWidget(model.get());
    auto *name = dialog.pageBox()->findChild<OdqPropControlLineEdit *>("Top/General/Name");
    QVERIFY(name);
    name->setText(QStringLiteral("xyz"));
    // Only the editor control leads to a write, recorded under the control's path. Null and a
    // widget that is no property control write nothing.
    dialog.propertyEdited(name);
    dialog.propertyEdited(nullptr);
    dialog.propertyEdited(dialog.categoryTree());
    QCOMPARE(source.writes, QStringList({"Top/General/Name=xyz"}));
}

void PropertyPageDialogTest::secondModelReplacesFirst()
{
    Source sourceA;
    Source sourceB;
    auto a = makeModel({"A|Type=\"category\"", "A/One|Type=\"category\"", "A/One/X|Value=\"1\"",
                        "A/Two|Type=\"category\"", "A/Two/Y|Value=\"2\""},
                       &sourceA);
    auto b = makeModel({"B|Type=\"category\"", "B/Three|Type=\"category\"", "B/Three/Z|Value=\"3\""}, &sourceB);
    OdqPropertyPageDialog dialog;
    dialog.setPageWidget(a.get());
    // Attaching b replaces a. Flushing deferred deletes lets a's controls, which are removed with
    // deleteLater, actually go before the controls are counted.
    dialog.setPageWidget(b.get());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(dialog.pageWidget(), b.get());
    QCOMPARE(treeLines(dialog), QStringList({"B ''", "  B/Three 'Three'"}));
    // The first model's controls went with it.
    QCOMPARE(pageControls(dialog, false), QStringList({"B/Three/Z"}));

    // The first model is no longer heard, nor told about the tree.
    QVERIFY(a->setXml(propertyXml({"A|Type=\"category\"", "A/One|Type=\"category\"", "A/One/X|Value=\"1\"",
                                   "A/Four|Type=\"category\"", "A/Four/W|Value=\"4\""})));
    emit a->layoutChanged();
    QCOMPARE(treeLines(dialog), QStringList({"B ''", "  B/Three 'Three'"}));
    QCOMPARE(pageLabels(dialog), QStringList({"Z"}));
    // Collapsing B's top item reaches only b; a keeps the expanded state it had while attached.
    dialog.categoryTree()->topLevelItem(0)->setExpanded(false);
    QVERIFY(!b->isExpandedPath("B"));
    QVERIFY(a->isExpandedPath("A"));

    // Something that is no property model detaches.
    QObject other;
    // A QObject that is no property model detaches the current model and empties the tree, leaving
    // no first page to select.
    dialog.setPageWidget(&other);
    QVERIFY(!dialog.pageWidget());
    QCOMPARE(dialog.categoryTree()->topLevelItemCount(), 0);
    QVERIFY(!dialog.selectFirstPage());
}

void PropertyPageDialogTest::editThatAttachesAnotherModel()
{
    // The services attach another source's model while this edit is still being reported.
    Source sourceA;
    Source sourceB;
    auto a = makeModel(kCategories, &sourceA);
    auto b = makeModel({"B|Type=\"category\"", "B/Three|Type=\"category\"", "B/Three/Z|Value=\"3\""}, &sourceB);
    OdqPropertyPageDialog dialog;
    dialog.setPageWidget(a.get());
    // The write of the first model attaches the second one from inside that write.
    sourceA.onWrite = [&]() { dialog.setPageWidget(b.get()); };
    QPointer<OdqPropControlLineEdit> name = dialog.pageBox()->findChild<OdqPropControlLineEdit *>("Top/General/Name");
    QVERIFY(name);
    name->setText(QStringLiteral("xyz"));
    // Emitting editingFinished directly stands in for the user leaving the field. The write can
    // arrive later, so the check waits for it.
    emit name->editingFinished();
    QTRY_COMPARE_WITH_TIMEOUT(sourceA.writes, QStringList({"Top/General/Name=xyz"}), kEventWait);
    // The edited control is removed with deleteLater; after the flush, the QPointer shows it is
    // gone and only B's control remains.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!name);
    QCOMPARE(dialog.pageWidget(), b.get());
    QCOMPARE(pageControls(dialog, false), QStringList({"B/Three/Z"}));
}

void PropertyPageDialogTest::switchesReuseControls()
{
    Source source;
    auto model = makeModel(kCategories, &source);
    OdqPropertyPageDialog dialog;
    dialog.setPageWidget(model.get());
    QTreeWidgetItem *general = treeItem(dialog, "Top/General");
    QTreeWidgetItem *display = treeItem(dialog, "Top/Display");
    // Twenty switches end on General: i = 19 is odd. Each category's controls are made once and
    // reused, so Colour exists but is hidden.
    for (int i = 0; i < 20; ++i)
        dialog.categoryTree()->setCurrentItem(i % 2 ? general : display);
    QCoreApplication::processEvents();
    QCOMPARE(pageControls(dialog, false), QStringList({"Top/Display/Colour", "Top/General/Name", "Top/General/Width"}));
    QCOMPARE(pageControls(dialog, true), QStringList({"Top/General/Name", "Top/General/Width"}));
    QCOMPARE(pageLabels(dialog), QStringList({"Width", "Name"}));
    // The layout count stays at three however often pages switch, so switching does not pile up
    // layouts.
    QCOMPARE(dialog.pageBox()->findChildren<QLayout *>().size(), 3);
}

void PropertyPageDialogTest::refreshKeepsCategory_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("layout change") << "layoutChanged";
    QTest::newRow("model reset") << "modelReset";
    QTest::newRow("category made anew") << "remade";
    QTest::newRow("page shown by its source") << "showPage";
    QTest::newRow("page shown by its source, tree collapsed") << "showPage collapsed";
}

void PropertyPageDialogTest::refreshKeepsCategory()
{
    QFETCH(QString, how);
    Source source;
    auto model = makeModel(kCategories, &source);
    OdqPropertyPageDialog dialog;
    dialog.setPageWidget(model.get());
    dialog.categoryTree()->setCurrentItem(treeItem(dialog, "Top/Display"));
    auto *colour = dialog.pageBox()->findChild<OdqPropControlLineEdit *>("Top/Display/Colour");
    QVERIFY(colour);

    QStringList refreshed = kCategories;
    // The refreshed XML changes only Colour from red to blue.
    refreshed.replaceInStrings("Value=\"red\"", "Value=\"blue\"");
    if (how == "remade") {
        // The first six lines stop after Advanced/Depth and so drop Display and Colour; loading
        // them first removes Display, and the full load makes it anew.
        QStringList without = kCategories.mid(0, 6);
        QVERIFY(model->setXml(propertyXml(without)));
    }
    QVERIFY(model->setXml(propertyXml(refreshed)));
    if (how == "layoutChanged" || how == "remade") {
        emit model->layoutChanged();
    } else if (how == "modelReset") {
        // The dialog's modelReset slot is called directly instead of emitting the model's signal.
        dialog.modelReset();
    } else {
        // A source's own widget in the dialog shows its page, which refreshes the tree and
        // expands its first top-level item again.
        if (how.endsWith("collapsed"))
            dialog.categoryTree()->topLevelItem(0)->setExpanded(false);
        // An owner widget placed inside the dialog lets the model's showPage reach this dialog.
        auto *owner = new QWidget;
        dialog.addWidget(owner);
        model->setOwnerView(owner);
        model->showPage(QStringLiteral("Top"), true);
    }
    // Lets any refresh that was queued rather than run at once finish before the checks.
    QCoreApplication::processEvents();

    QCOMPARE(pathOf(dialog.categoryTree()->currentItem()), QStringLiteral("Top/Display"));
    QCOMPARE(dialog.currentCategory(), QModelIndex(model->indexOfPath("Top/Display")));
    // The top item is expanded again even when it was collapsed before showPage.
    QVERIFY(dialog.categoryTree()->topLevelItem(0)->isExpanded());
    QCOMPARE(pageLabels(dialog), QStringList({"Colour"}));
    colour = dialog.pageBox()->findChild<OdqPropControlLineEdit *>("Top/Display/Colour");
    QVERIFY(colour);
    QCOMPARE(colour->text(), QStringLiteral("blue"));
    // The refreshed Colour control replaces the old one instead of sitting next to it.
    QCOMPARE(pageControls(dialog, false).count("Top/Display/Colour"), 1);

    // A category that is gone gives way to the first one.
    QVERIFY(model->setXml(propertyXml(kCategories.mid(0, 6))));
    emit model->layoutChanged();
    QCOMPARE(pathOf(dialog.categoryTree()->currentItem()), QStringLiteral("Top"));
}

void PropertyPageDialogTest::noEventsRunInsideBuild_data()
{
    QTest::addColumn<bool>("chooseDuringBuild");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("labels");

    // Without a choice during the build, the first category, General, stays shown with its Mode
    // and Size rows.
    QTest::newRow("refresh during the build") << false << "Top/General" << QStringList{"Mode", "Size"};
    QTest::newRow("category chosen during the build") << true << "Top/Display" << QStringList{"Colour"};
}

void PropertyPageDialogTest::noEventsRunInsideBuild()
{
    QFETCH(bool, chooseDuringBuild);
    QFETCH(QString, shown);
    QFETCH(QStringList, labels);
    Source source;
    auto model = makeModel({"Top|Type=\"category\"", "Top/General|Type=\"category\"",
                            "Top/General/Mode|Type=\"combo\" Value=\"a\"", "Top/General/Size|Value=\"1\"",
                            "Top/Display|Type=\"category\"", "Top/Display/Colour|Value=\"red\""},
                           &source);
    OdqPropertyPageDialog dialog;
    // depth counts nested getValues calls, and deepest records the maximum. timerRanInside notes
    // whether a queued timer fired while a getValues call was still running, which would mean the
    // build ran the event loop.
    int depth = 0;
    int deepest = 0;
    bool timerRanInside = false;
    bool timerRan = false;
    int refreshes = 0;
    source.onChoices = [&]() {
        ++depth;
        deepest = qMax(deepest, depth);
        // The source refreshes while the page asks for the choices, and has more work queued.
        if (refreshes++ == 0) {
            // A zero timer on the dialog stands for queued work. It must fire only after the build
            // has returned, seeing depth 0.
            QTimer::singleShot(0, &dialog, [&]() {
                timerRanInside = depth > 0;
                timerRan = true;
            });
            emit model->layoutChanged();
            // A category chosen in the middle of the build must win once the build has finished.
            if (chooseDuringBuild)
                dialog.categoryTree()->setCurrentItem(treeItem(dialog, "Top/Display"));
        }
        --depth;
    };
    dialog.setPageWidget(model.get());
    // The Mode combo asks for its choices while the first page is built, so the hook has run at
    // least once.
    QVERIFY(refreshes >= 1);
    // Waits until the queued timer has fired, so the checks below see the state after all queued
    // work.
    QTRY_VERIFY_WITH_TIMEOUT(timerRan, kEventWait);
    QCoreApplication::processEvents();
    QVERIFY(!timerRanInside);
    // Exactly one level means the refresh did not start a second page build while the first was
    // still asking for choices.
    QCOMPARE(deepest, 1);
    QCOMPARE(pathOf(dialog.categoryTree()->currentItem()), shown);
    QCOMPARE(dialog.currentCategory(), QModelIndex(model->indexOfPath(shown)));
    QCOMPARE(pageLabels(dialog), labels);
}

void PropertyPageDialogTest::modelGoneEmptiesDialog()
{
    Source source;
    auto model = makeModel(kCategories, &source);
    OdqPropertyPageDialog dialog;
    dialog.setPageWidget(model.get());
    // Releasing the test's reference; the checks expect the dialog to drop the model, its tree
    // items and its controls once deferred deletes run.
    model.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog.pageWidget());
    QCOMPARE(dialog.categoryTree()->topLevelItemCount(), 0);
    QCOMPARE(pageControls(dialog, false), QStringList());
    QVERIFY(!dialog.selectFirstPage());
}

void PropertyPageDialogTest::endingDeliversEdits_data()
{
    // The shared helper adds the columns control, typed, ending, writes and result, as fetched by
    // the test.
    addEndingColumns();

    const QString width = QStringLiteral("Top/General/Width");
    const QStringList wider{"Top/General/Width=60"};
    const int accepted = QDialog::Accepted;
    const int rejected = QDialog::Rejected;
    // Typing 60 into Width and ending at once must still deliver "Top/General/Width=60" before the
    // dialog is deleted.
    QTest::newRow("line edit, Return") << width << "60" << Ending::Return << wider << accepted;
    QTest::newRow("line edit, keypad Enter") << width << "60" << Ending::KeypadEnter << wider << accepted;
    QTest::newRow("line edit, quick click on Close") << width << "60" << Ending::ClickButton << wider << accepted;
    QTest::newRow("spin box, Return") << "Top/General/Count"
                                      << "7" << Ending::Return << QStringList{"Top/General/Count=7"} << accepted;
    QTest::newRow("spin box, quick click on Close") << "Top/General/Count"
                                                    << "7" << Ending::ClickButton
                                                    << QStringList{"Top/General/Count=7"} << accepted;
    // Escape leaves an edit that was never finished; one finished by Tab is kept.
    QTest::newRow("line edit, Escape") << width << "60" << Ending::Escape << QStringList() << rejected;
    QTest::newRow("line edit, Tab, Escape") << width << "60" << Ending::TabThenEscape << wider << rejected;
    // With nothing typed, Return accepts and nothing is written.
    QTest::newRow("untouched, Return") << width << QString() << Ending::Return << QStringList() << accepted;
}

// A person types into a control of the page and ends the dialog at once; the services delete
// the dialog as soon as it has ended, so an edit still waiting in the queue then is lost.
void PropertyPageDialogTest::endingDeliversEdits()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(Ending, ending);
    QFETCH(QStringList, writes);
    QFETCH(int, result);

    Source source;
    auto model = makeModel({"Top|Type=\"category\"", "Top/General|Type=\"category\"",
                            "Top/General/Width|Type=\"distance\" Value=\"5\"",
                            "Top/General/Count|Type=\"int\" Value=\"3\""},
                           &source);
    // Held in a unique_ptr so typeEndAndDelete can delete the dialog as soon as it ends, like the
    // services do.
    auto dialog = std::make_unique<OdqPropertyPageDialog>();
    dialog->setPageWidget(model.get());
    dialog->show();
    // The window must be active so typed keys reach the control.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get(), kEventWait));
    QWidget *edited = dialog->pageBox()->findChild<QWidget *>(control);
    QVERIFY(edited && edited->isVisible());
    QPushButton *close = nullptr;
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Close"))
            close = button;
    // Close must be the default button so that Return and keypad Enter end the dialog through it.
    QVERIFY(close && close->isDefault());

    // The helper returns the dialog's result, which is compared before the recorded writes.
    QCOMPARE(typeEndAndDelete(dialog, edited, typed, ending, close), result);
    QCOMPARE(source.writes, writes);
}

int main(int argc, char **argv)
{
    // TestApplication is built before the test object, so app() and qApp refer to it throughout
    // the run.
    TestApplication app(argc, argv);
    PropertyPageDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_propertypagedialog.moc"
