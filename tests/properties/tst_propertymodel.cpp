// The property model: its tree built and refilled from property XML, the item-model contract,
// edits sent back as path and text, "<setCurrent>" calls, the option helpers and the grid proxy.
#include "ModelFixtures.h"
#include "OdPropViewHooks.h"
#include "OdqGridProxyModel.h"
#include "OdqPropertyModel.h"

#include "FakeConsole.h"
#include "TestApplication.h"

#include <IqPropControl.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeWidgetItem>
#include <QtTest>

#include <functional>

namespace {

// What the model sends to its source, and what the source answers.
struct Source
{
    // Every setValue call appends "path=text" here in call order, so a test can compare the whole
    // sequence of writes the model made, including "<setCurrent>" requests.
    QStringList calls;
    // Returned by setValue: false makes the model treat the write as refused by the source, which
    // the tests expect to stop the following apply call.
    bool setAnswer = true;
    // Returned by apply: false lets a test check that setData reports failure even after the
    // source accepted the text.
    bool applyAnswer = true;
    // Counts apply calls, so a test can tell whether the model went on to apply after a write.
    int applies = 0;
    // The list getValues hands to the model; leaving it empty makes getValues answer false.
    QStringList choices;
    // Runs after the write is recorded and before setValue returns, so a test can drop the model
    // or delete its dialog while the model is still inside its own call.
    std::function<void(const QString &path, const QString &text)> onSet;

    // Static so it can be passed as a plain function pointer; the model hands back the context it
    // was given, which install sets to this Source.
    static bool apply(void *context)
    {
        auto *source = static_cast<Source *>(context);
        ++source->applies;
        return source->applyAnswer;
    }
    // Records the write first and only then runs onSet, so a call is logged even when the hook
    // destroys the caller.
    static bool setValue(void *context, const QString &path, const QString &text)
    {
        auto *source = static_cast<Source *>(context);
        source->calls << path + QLatin1Char('=') + text;
        if (source->onSet)
            source->onSet(path, text);
        return source->setAnswer;
    }
    // Gives one empty icon text per value so both lists keep the same length; with no choices it
    // answers false, which the model takes as "the source has no list".
    static bool getValues(void *context, const QString &, QStringList &values, QStringList &iconTexts)
    {
        auto *source = static_cast<Source *>(context);
        values = source->choices;
        iconTexts.clear();
        for (int i = 0; i < values.size(); ++i)
            iconTexts << QString();
        return !values.isEmpty();
    }

    // Connects all three callbacks to this Source in one step; setData tests call it after a first
    // write attempt to show that nothing can be written before it.
    void install(OdqPropertyModel &model)
    {
        model.setCallbackContext(this);
        model.setApplyCallback(apply);
        model.setSetValueCallback(setValue);
        model.setGetValuesCallback(getValues);
    }
};

// The paths of the tree in display order, each indented by its depth, with the
// children of inline rows (image rows) marked.
QStringList treeOf(const OdqPropertyModel &model, const QModelIndex &parent = QModelIndex(), int depth = 0)
{
    // Collects paths depth-first, each row followed by its whole subtree, so the list reads in
    // display order.
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Two spaces per level before the full path: for "A/B/C" filled alone the lines are "A", "
        // A/B", "    A/B/C".
        lines << QString(depth * 2, QLatin1Char(' ')) + indexPath(&model, index);
        // Recursion ends at rows with no children, because rowCount of such a row is zero.
        lines += treeOf(model, index, depth + 1);
    }
    return lines;
}

// Reads column 1 of the row named by path; for an unknown path the index is invalid, its sibling
// is invalid too and the result is an empty string.
QString valueAt(const OdqPropertyModel &model, const QString &path, int role = Qt::DisplayRole)
{
    const QModelIndex index = model.indexOfPath(path);
    return index.sibling(index.row(), 1).data(role).toString();
}

} // namespace

// Each private slot is a QtTest case and each _data slot feeds rows to the case of the same name;
// init and cleanup run around every one of them.
class PropertyModelTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each case: clears what the fakes recorded and registers them under their
    // interface ids, so model code that asks the application for these services finds the fakes.
    void init();
    // Runs after each case, unregistering all three fakes so no case sees another's registrations,
    // including the one that unregisters the properties service itself.
    void cleanup();

    void buildsTree_data();
    void buildsTree();
    void hiddenFollowsApplicationVariable();
    void badXmlKeepsTree();
    void refillKeepsPlaces();
    void refillWithChangedValueReportsIt();
    void refillRemovesOnlyGonePaths();
    void prefixSiblingSurvives_data();
    void prefixSiblingSurvives();
    void deepPathIsRefused();
    void valueIsDecodedOnce();
    void paletteCategoryImageRow();
    void contractOnFixtureTree();

    void setData_data();
    void setData();
    void editAfterPaletteUpdatesViews();
    void propEditedUsesRole_data();
    void propEditedUsesRole();
    void modelReleasedDuringEditLivesToTheEnd();

    void flags_data();
    void flags();
    void dataRoles_data();
    void dataRoles();
    void options_data();
    void options();
    void valueList_data();
    void valueList();
    void columnSubText_data();
    void columnSubText();
    void indexHelpers();

    void setCurrentIsQueued();
    void setCurrentWhoseCallbackClosesTheDialog();
    void expandedStates();
    void servicesReachTheModelThroughTheirTable();

    void gridRowsAndColumns_data();
    void gridRowsAndColumns();
    void gridFollowsRefills();
    void gridRebuildsOncePerRefill_data();
    void gridRebuildsOncePerRefill();
    void gridFollowsSingleChanges();
    void gridSignals();

private:
    // The cast holds because main constructs a TestApplication before the tests run.
    TestApplication *app() { return static_cast<TestApplication *>(qApp); }
    // Shared by all cases; its showHidden flag decides whether hidden properties appear.
    FakeAppProps m_props;
    // Collects what the model prints and holds the current object the model reads when it asks the
    // views to update.
    FakeConsole m_console;
    // Records each object the views were asked to update for.
    FakeViewSystem m_views;
};

void PropertyModelTest::init()
{
    // Reset because hiddenFollowsApplicationVariable turns it on.
    m_props.showHidden = false;
    m_console.printed.clear();
    m_views.updated.clear();
    app()->registerObject(QStringLiteral(IqAppProps_iid), &m_props);
    app()->registerObject(QStringLiteral(IqConsole_iid), &m_console);
    app()->registerObject(QStringLiteral(IqViewSystem_iid), &m_views);
}

void PropertyModelTest::cleanup()
{
    app()->unregisterObject(QStringLiteral(IqAppProps_iid), nullptr);
    app()->unregisterObject(QStringLiteral(IqConsole_iid), nullptr);
    app()->unregisterObject(QStringLiteral(IqViewSystem_iid), nullptr);
}

// Each input line is "path|attributes", turned into property XML by propertyXml; the expected tree
// uses the same indented paths as treeOf.
void PropertyModelTest::buildsTree_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("tree");

    // Only the leaf is given, so the model has to create A and A/B itself to hang it on.
    QTest::newRow("missing ancestors") << QStringList{"A/B/C|Value=\"1\""} << QStringList{"A", "  A/B", "    A/B/C"};
    // Rows keep document order rather than being sorted: A/Y comes before A/X.
    QTest::newRow("document order") << QStringList{"A|", "A/Y|", "A/X|", "B|"}
                                    << QStringList{"A", "  A/Y", "  A/X", "B"};
    // Skip drops the row while its siblings stay.
    QTest::newRow("skipped") << QStringList{"A|", "A/X|Skip=\"true\"", "A/Y|"} << QStringList{"A", "  A/Y"};
    // A/B/X keeps its full path but is shown one level up, as a sibling of A/B under A, placed
    // right after it.
    QTest::newRow("inline with parent") << QStringList{"A|", "A/B|", "A/B/X|InlineWithParent=\"true\"", "A/C|"}
                                        << QStringList{"A", "  A/B", "  A/B/X", "  A/C"};
    // A row inline under an inline parent moves up as well, so A/B/X/Y also ends up directly under
    // A.
    QTest::newRow("inline under an inline parent")
        << QStringList{"A|", "A/B|", "A/B/X|InlineWithParent=\"1\"", "A/B/X/Y|InlineWithParent=\"1\""}
        << QStringList{"A", "  A/B", "  A/B/X", "  A/B/X/Y"};
    // At the top there is no parent row to join, so the inline row stays where it is.
    QTest::newRow("inline below the root stays") << QStringList{"A|InlineWithParent=\"true\"", "B|"}
                                                 << QStringList{"A", "B"};
}

// The tester is attached before filling, so every insertion made by setXml is checked against the
// item-model rules.
void PropertyModelTest::buildsTree()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, tree);
    OdqPropertyModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.setXml(propertyXml(lines)));
    QCOMPARE(treeOf(model), tree);
    // The extra checks apply only to the row that has made-up ancestors.
    if (QTest::currentDataTag() == QByteArray("missing ancestors")) {
        const QModelIndex a = model.indexOfPath("A/B");
        // A made-up ancestor gets this type code and no display text, while the leaf below it
        // still carries its value.
        QCOMPARE(itemTypeCode(a), 5000);
        QCOMPARE(a.data().toString(), QString());
        QCOMPARE(valueAt(model, "A/B/C"), QStringLiteral("1"));
    }
}

// One XML is filled three times with different application settings: first hidden rows are off,
// then on, then the settings service is gone.
void PropertyModelTest::hiddenFollowsApplicationVariable()
{
    // A/S is both skipped and hidden, so showing hidden rows never brings it back: Skip wins.
    const QString xml = propertyXml({"A|", "A/H|Hidden=\"true\"", "A/S|Skip=\"1\" Hidden=\"true\""});
    OdqPropertyModel model;
    QVERIFY(model.setXml(xml));
    QCOMPARE(treeOf(model), QStringList({"A"}));
    m_props.showHidden = true;
    QVERIFY(model.setXml(xml));
    // With showHidden on only A/H appears.
    QCOMPARE(treeOf(model), QStringList({"A", "  A/H"}));
    // Without application variables hidden properties stay hidden.
    app()->unregisterObject(QStringLiteral(IqAppProps_iid), nullptr);
    QVERIFY(model.setXml(xml));
    QCOMPARE(treeOf(model), QStringList({"A"}));
}

// A failed parse has to leave the previous tree in place and report itself once on the console.
void PropertyModelTest::badXmlKeepsTree()
{
    OdqPropertyModel model;
    // With no XML set yet, a refill has nothing to read and fails.
    QVERIFY(!model.updateFromXml());
    QVERIFY(model.setXml(propertyXml({"A|", "A/B|"})));
    // Truncated XML is refused.
    QVERIFY(!model.setXml(QStringLiteral("<Properties><Property")));
    QCOMPARE(treeOf(model), QStringList({"A", "  A/B"}));
    // Exactly one message, naming the line where parsing stopped.
    QCOMPARE(m_console.printed.size(), 1);
    QVERIFY(m_console.printed.first().contains(QLatin1String("line")));
}

void PropertyModelTest::refillKeepsPlaces()
{
    // Only the leaf has an element: its ancestors stay as they are on a refill.
    const QString xml = propertyXml({"A/B/C|Value=\"1\" Step=\"2\"", "A/B/D|Value=\"2\"", "E|"});
    OdqPropertyModel model;
    QVERIFY(model.setXml(xml));
    // A persistent index proves the refill reuses the item instead of replacing it.
    const QPersistentModelIndex c = model.indexOfPath("A/B/C");
    // Marks A/B as expanded through the model's slot so the flag can be checked after the refill.
    model.expanded(model.indexOfPath("A/B"));

    // The tester and spies are attached after the first fill, so only the refill is observed.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Same XML again: no row, data or reset signal may come out of it.
    QVERIFY(model.setXml(xml));
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(reset.count(), 0);
    QVERIFY(c.isValid());
    QCOMPARE(QModelIndex(c), model.indexOfPath("A/B/C"));
    QVERIFY(indexIsExpanded(model.indexOfPath("A/B")));
    // Attributes that are not standard names are kept as extras: Step="2" becomes ";step=2;", with
    // the name in lower case between ';' separators.
    QCOMPARE(model.itemOfIndex(c)->extrasText(), QStringLiteral(";step=2;"));
}

// A refill in which only one value differs should report that row alone.
void PropertyModelTest::refillWithChangedValueReportsIt()
{
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml({"A|", "A/X|Value=\"1\"", "A/Y|Value=\"2\""})));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setXml(propertyXml({"A|", "A/X|Value=\"1\"", "A/Y|Value=\"3\""})));
    // Exactly one dataChanged, although X was refilled too.
    QCOMPARE(changed.count(), 1);
    const QModelIndex y = model.indexOfPath("A/Y");
    // The range spans the row from the name column to the value column of A/Y.
    QCOMPARE(changed.first().at(0).toModelIndex(), y);
    QCOMPARE(changed.first().at(1).toModelIndex(), y.sibling(y.row(), 1));
    QCOMPARE(valueAt(model, "A/Y"), QStringLiteral("3"));
}

// A/X and its child A/X/Q leave, A/Z arrives; the spy counts the removals.
void PropertyModelTest::refillRemovesOnlyGonePaths()
{
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml({"A|", "A/X|", "A/X/Q|", "A/Y|", "B|"})));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QVERIFY(model.setXml(propertyXml({"A|", "A/Y|", "A/Z|", "B|"})));
    // One rowsRemoved: the subtree goes with its row in a single removal rather than child first.
    QCOMPARE(removed.count(), 1);
    // A new path takes its place after the sibling placed before it in the document.
    QCOMPARE(treeOf(model), QStringList({"A", "  A/Y", "  A/Z", "B"}));
    // The gone child is no longer found by path either.
    QVERIFY(!model.indexOfPath("A/X/Q").isValid());
}

// Each row list holds A/B and A/BC with children, in the two possible orders.
void PropertyModelTest::prefixSiblingSurvives_data()
{
    QTest::addColumn<QStringList>("lines");
    // Removing A/B forgets A/B and its subtree only. With A/BC placed first it is indexed before
    // A/B goes, so a removal that matched by prefix would forget it too.
    QTest::newRow("shorter first") << QStringList{"A|", "A/B|", "A/B/X|", "A/BC|", "A/BC/Y|"};
    QTest::newRow("longer first") << QStringList{"A|", "A/BC|", "A/BC/Y|", "A/B|", "A/B/X|"};
}

// Both orders are refilled without A/B and must end with A/BC and its child intact.
void PropertyModelTest::prefixSiblingSurvives()
{
    QFETCH(QStringList, lines);
    OdqPropertyModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.setXml(propertyXml(lines)));
    // The refill drops A/B and its child A/B/X.
    QVERIFY(model.setXml(propertyXml({"A|", "A/BC|", "A/BC/Y|"})));
    QCOMPARE(treeOf(model), QStringList({"A", "  A/BC", "    A/BC/Y"}));
    QVERIFY(model.indexOfPath("A/BC/Y").isValid());
    QVERIFY(!model.indexOfPath("A/B").isValid());
    QVERIFY(!model.indexOfPath("A/B/X").isValid());
    // A further refill finds the indexed items instead of making second ones.
    QVERIFY(model.setXml(propertyXml({"A|", "A/BC|", "A/BC/Y|"})));
    QCOMPARE(treeOf(model), QStringList({"A", "  A/BC", "    A/BC/Y"}));

    // Taken out directly, the same holds.
    QVERIFY(model.setXml(propertyXml(lines)));
    // removeItem takes the row and its subtree out without a refill.
    QVERIFY(model.removeItem(model.itemOfIndex(model.indexOfPath("A/B"))));
    QVERIFY(!model.indexOfPath("A/B/X").isValid());
    // The sibling still shows its own last path segment, "BC".
    QCOMPARE(model.indexOfPath("A/BC").data().toString(), QStringLiteral("BC"));
    QVERIFY(model.indexOfPath("A/BC/Y").isValid());
}

// A path deeper than maxPathDepth is dropped as a whole line, while shorter paths in the same XML
// still load.
void PropertyModelTest::deepPathIsRefused()
{
    QString deep = QStringLiteral("A");
    // A plus 9999 "/s" segments gives a path of 10000 segments.
    for (int i = 1; i < 10000; ++i)
        deep += QStringLiteral("/s");
    OdqPropertyModel model;
    // A/Near shares the top segment with the refused path and still loads under A.
    QVERIFY(model.setXml(propertyXml({deep + "|Value=\"1\"", "A/Near|Value=\"2\""})));
    QCOMPARE(treeOf(model), QStringList({"A", "  A/Near"}));

    // The deepest path still shown, and all of it freed with the model.
    QString allowed = QStringLiteral("A");
    // A plus maxPathDepth - 1 "/s" segments is exactly maxPathDepth segments, the deepest that is
    // kept.
    for (int i = 1; i < OdqPropertyModel::maxPathDepth; ++i)
        allowed += QStringLiteral("/s");
    // Allocated on the heap and deleted explicitly, so the teardown of the deepest allowed chain
    // runs inside this test function.
    auto *bounded = new OdqPropertyModel;
    QVERIFY(bounded->setXml(propertyXml({allowed + "|Value=\"1\""})));
    QCOMPARE(valueAt(*bounded, allowed), QStringLiteral("1"));
    // indexDepth counts top-level rows as 0, so a path of maxPathDepth segments sits at depth
    // maxPathDepth - 1.
    QCOMPARE(indexDepth(bounded->indexOfPath(allowed)), OdqPropertyModel::maxPathDepth - 1);
    delete bounded;
}

// The XML attribute "a&amp;lt;b" is decoded once by the XML parser to "a&lt;b"; a second decoding
// would give "a<b".
void PropertyModelTest::valueIsDecodedOnce()
{
    Source source;
    OdqPropertyModel model;
    source.install(model);
    QVERIFY(model.setXml(propertyXml({"T|Value=\"a&amp;lt;b\""})));
    const QModelIndex value = model.indexOfPath("T").sibling(0, 1);
    // The stored text is the once-decoded form.
    QCOMPARE(value.data().toString(), QStringLiteral("a&lt;b"));
    // Writing that same text counts as no change, so the source gets no call; this confirms the
    // stored text equals "a&lt;b".
    QVERIFY(model.setData(value, QStringLiteral("a&lt;b")));
    QCOMPARE(source.calls, QStringList());
}

void PropertyModelTest::paletteCategoryImageRow()
{
    const QString xml = propertyXml({"Ent|Type=\"category\"", "Ent/General|Type=\"category\" Image=\":/a.png\"",
                                     "Ent/General/Color|Value=\"1\""});
    OdqPropPaletteView palette;
    // The model's root is "Ent", so the rows shown are the children of Ent rather than Ent itself.
    OdqPropertyModel model(QStringLiteral("Ent"));
    // Owned by a palette view, the model makes its root a palette and adds image rows for
    // categories that carry a picture.
    model.setOwnerView(&palette);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.setXml(xml));
    QCOMPARE(model.rootItem()->type(), int(kPropTypePalette));
    // The image row gets the category path with "_image" appended and comes after the real
    // children.
    QCOMPARE(treeOf(model), QStringList({"Ent/General", "  Ent/General/Color", "  Ent/General_image"}));
    const QModelIndex general = model.indexOfPath("Ent/General");
    QString picture;
    // inlineItemText hands back the Image attribute of the category.
    QVERIFY(inlineItemText(general, picture));
    QCOMPARE(picture, QStringLiteral(":/a.png"));
    // The second child of the category is the added image row.
    QCOMPARE(itemTypeCode(model.index(1, 0, general)), int(kPropTypeImage));
    // UserRole on the category reads 2 while the image row is shown; once hidden it reads 0.
    QCOMPARE(general.data(Qt::UserRole).toInt(), 2);

    // Hiding it is announced as rows and as a layout change; a refill keeps it hidden.
    QSignalSpy layout(&model, SIGNAL(layoutChanged()));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // setData with UserRole and an empty value flips the image row: this call hides it, the one
    // below shows it again.
    QVERIFY(model.setData(general, QVariant(), Qt::UserRole));
    QCOMPARE(layout.count(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(general.data(Qt::UserRole).toInt(), 0);
    // A refill does not bring back a hidden image row.
    QVERIFY(model.setXml(xml));
    QCOMPARE(treeOf(model), QStringList({"Ent/General", "  Ent/General/Color"}));
    QVERIFY(model.setData(general, QVariant(), Qt::UserRole));
    QCOMPARE(treeOf(model), QStringList({"Ent/General", "  Ent/General/Color", "  Ent/General_image"}));

    // Without the picture the row goes.
    QVERIFY(model.setXml(propertyXml({"Ent|Type=\"category\"", "Ent/General|Type=\"category\"",
                                      "Ent/General/Color|Value=\"1\""})));
    // Once the category has no Image attribute, the image row is gone.
    QCOMPARE(treeOf(model), QStringList({"Ent/General", "  Ent/General/Color"}));
    // The index is reused: the refill keeps the category at the same place, and it now reports no
    // inline picture.
    QVERIFY(!inlineItemText(general, picture));
}

// Mixed row types under the tester, then a refill that removes rows and changes a type while the
// tester is still attached.
void PropertyModelTest::contractOnFixtureTree()
{
    OdqPropertyModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.setXml(propertyXml({"A|Type=\"category\"", "A/B|Type=\"bool\" Value=\"true\"",
                                      "A/C|Type=\"category\"", "A/C/D|Value=\"x\"", "A/C/E|Type=\"colorref\" Value=\"0xff\"",
                                      "F|Type=\"tree\"", "F/G|Image=\":/g.png\""})));
    // The model has two columns, so column 2 is invalid.
    QVERIFY(!model.index(0, 2).isValid());
    // Only column 0 has children; an index under the value column is invalid.
    QVERIFY(!model.index(0, 0, model.index(0, 1)).isValid());
    QCOMPARE(model.rowCount(model.index(0, 1)), 0);
    // Top-level rows have no parent row: the root is not a row of its own.
    QCOMPARE(model.parent(model.indexOfPath("A")), QModelIndex());
    QCOMPARE(model.parent(model.indexOfPath("A/C/D")), model.indexOfPath("A/C"));
    // Drops A/B and A/C/D and turns A/C/E from a color into plain text; the tester checks each
    // resulting change.
    QVERIFY(model.setXml(propertyXml({"A|Type=\"category\"", "A/C|Type=\"category\"", "A/C/E|Value=\"1\""})));
}

// Each row gives the item type, the value written, the role used, the source's two answers, the
// expected setData result, the writes sent and the apply count.
void PropertyModelTest::setData_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("setAnswer");
    QTest::addColumn<bool>("applyAnswer");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("applies");

    // The prefix Source records for the edited row A/X.
    const QString path = QStringLiteral("A/X=");
    // Writing the current text sends nothing and still reports success.
    QTest::newRow("same text sends nothing") << "string" << QVariant("old") << int(Qt::EditRole) << true << true << true
                                             << QStringList() << 0;
    QTest::newRow("new text") << "string" << QVariant("new") << int(Qt::EditRole) << true << true << true
                              << QStringList{path + "new"} << 1;
    // The source refuses the write: setData fails and apply is not called.
    QTest::newRow("refused by the source") << "string" << QVariant("new") << int(Qt::EditRole) << false << true
                                           << false << QStringList{path + "new"} << 0;
    // The write is sent and accepted, but apply refuses, so setData fails.
    QTest::newRow("refused by apply") << "string" << QVariant("new") << int(Qt::EditRole) << true << false << false
                                      << QStringList{path + "new"} << 1;
    // For a bool, a check state is turned into text: Checked is sent as "true", Unchecked as
    // "false".
    QTest::newRow("checked") << "bool" << QVariant(int(Qt::Checked)) << int(Qt::CheckStateRole) << true << true
                             << true << QStringList{path + "true"} << 1;
    QTest::newRow("unchecked") << "bool" << QVariant(int(Qt::Unchecked)) << int(Qt::CheckStateRole) << true << true
                               << true << QStringList{path + "false"} << 1;
}

void PropertyModelTest::setData()
{
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(int, role);
    QFETCH(bool, setAnswer);
    QFETCH(bool, applyAnswer);
    QFETCH(bool, answer);
    QFETCH(QStringList, calls);
    QFETCH(int, applies);

    Source source;
    source.setAnswer = setAnswer;
    source.applyAnswer = applyAnswer;
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml({"A|", QStringLiteral("A/X|Type=\"%1\" Value=\"old\"").arg(type)})));
    const QModelIndex cell = model.indexOfPath("A/X").sibling(0, 1);
    // Without a set-value callback nothing can be written.
    QCOMPARE(model.setData(cell, QStringLiteral("other")), false);
    source.install(model);
    // The answer comes from the source's callbacks, not from the model's own data.
    QCOMPARE(model.setData(cell, value, role), answer);
    QCOMPARE(source.calls, calls);
    QCOMPARE(source.applies, applies);
    // The model never changes a text by itself.
    QCOMPARE(model.itemOfIndex(cell)->columnText(1), QStringLiteral("old"));
    // An invalid index is refused.
    QVERIFY(!model.setData(QModelIndex(), QStringLiteral("x")));
    // Not a palette: the views are not asked to update.
    QVERIFY(m_views.updated.isEmpty());
}

// With a palette owner, a successful edit asks the views to update the console's current object; a
// refused edit does not.
void PropertyModelTest::editAfterPaletteUpdatesViews()
{
    // Any object pointer serves as the console's current object here.
    OdRxObject *drawing = odrxSysRegistry();
    m_console.current = drawing;
    Source source;
    OdqPropPaletteView palette;
    OdqPropertyModel model;
    model.setOwnerView(&palette);
    source.install(model);
    QVERIFY(model.setXml(propertyXml({"A|", "A/X|Value=\"1\""})));
    QVERIFY(model.setData(model.indexOfPath("A/X").sibling(0, 1), QStringLiteral("2")));
    // One update, for the object the console reported as current.
    QCOMPARE(m_views.updated, QList<OdRxObject *>({drawing}));
    source.setAnswer = false;
    // The refused write leaves the update count at one.
    QVERIFY(!model.setData(model.indexOfPath("A/X").sibling(0, 1), QStringLiteral("3")));
    QCOMPARE(m_views.updated.size(), 1);
    // Cleared because init does not reset the console's current object.
    m_console.current = nullptr;
}

namespace {

// A control as the page builder makes them: a widget that answers the control interface.
class FakeControl : public QWidget, public IqPropControl
{
public:
    // Persistent, so the stored index stays valid while the model changes.
    QPersistentModelIndex bound;
    // The value a view would show; propEdited reads it back through value().
    QVariant shown;

    // Answers the control interface id with the interface pointer, so a lookup by that id through
    // the meta-object finds the control; a plain QWidget answers nothing for it.
    void *qt_metacast(const char *name) override
    {
        if (name && !strcmp(name, IqPropControl_iid))
            return static_cast<IqPropControl *>(this);
        return QWidget::qt_metacast(name);
    }
    QModelIndex index() const override { return bound; }
    void setIndex(const QModelIndex &index) override { bound = index; }
    QVariant value() const override { return shown; }
    void setValue(const QVariant &value) override { shown = value; }
    // Empty because the test calls propEdited by hand instead of through an edit signal.
    void connectEditSignal() override {}
};

} // namespace

// The sent text depends on the item type: bool and radio read the value as a check state, other
// types send it as text.
void PropertyModelTest::propEditedUsesRole_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("sent");

    // 2 is Qt::Checked, sent as "true".
    QTest::newRow("bool by check state") << "bool" << QVariant(2) << "true";
    // 0 is Qt::Unchecked, sent as "false".
    QTest::newRow("radio by check state") << "radio" << QVariant(0) << "false";
    // For a string the same 2 is sent as "2".
    QTest::newRow("text as it is") << "string" << QVariant(2) << "2";
}

void PropertyModelTest::propEditedUsesRole()
{
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(QString, sent);
    Source source;
    OdqPropertyModel model;
    source.install(model);
    QVERIFY(model.setXml(propertyXml({QStringLiteral("X|Type=\"%1\" Value=\"old\"").arg(type)})));
    FakeControl control;
    control.setIndex(model.indexOfPath("X").sibling(0, 1));
    control.setValue(value);
    // Only this call reaches the source; the plain widget and null below are ignored, so exactly
    // one write is expected.
    model.propEdited(&control);
    QWidget plain;
    model.propEdited(&plain);
    model.propEdited(nullptr);
    QCOMPARE(source.calls, QStringList{"X=" + sent});
}

// The source drops the last reference to the model during setValue; the model has to outlive that
// call and go away only later.
void PropertyModelTest::modelReleasedDuringEditLivesToTheEnd()
{
    Source source;
    // createPropertyModel hands out shared ownership; this shared_ptr is the only owner.
    std::shared_ptr<OdqPropertyModel> model = createPropertyModel();
    // QPointer turns null once the model object is destroyed.
    QPointer<OdqPropertyModel> watch = model.get();
    source.install(*model);
    QVERIFY(model->setXml(propertyXml({"X|Value=\"1\""})));
    // The source closes its dialog, which drops the only reference, and refills nothing.
    source.onSet = [&model](const QString &, const QString &) { model.reset(); };
    // Taken before the call because the shared_ptr is reset while setData runs.
    OdqPropertyModel *raw = watch.data();
    QVERIFY(raw->setData(raw->indexOfPath("X").sibling(0, 1), QStringLiteral("2")));
    // Still alive right after the call that dropped its owner.
    QVERIFY(watch);
    // The model disappears only once deferred deletions are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watch);
}

// Each row gives the item's attributes, the column asked about and the flags expected for it.
void PropertyModelTest::flags_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("flags");

    // Every row has at least selectable and enabled.
    const int base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    QTest::newRow("value editable") << "Value=\"1\"" << 1 << (base | Qt::ItemIsEditable);
    QTest::newRow("name not editable") << "Value=\"1\"" << 0 << base;
    // Read-only and disabled items both lose editable but stay selectable and enabled.
    QTest::newRow("read-only") << "ReadOnly=\"true\"" << 1 << base;
    QTest::newRow("disabled") << "Enabled=\"false\"" << 1 << base;
    // A bool value cell is checkable instead of editable.
    QTest::newRow("bool checkable") << "Type=\"bool\"" << 1 << (base | Qt::ItemIsUserCheckable);
    QTest::newRow("bool name not checkable") << "Type=\"bool\"" << 0 << base;
    QTest::newRow("read-only bool") << "Type=\"bool\" ReadOnly=\"1\"" << 1 << base;
    // An image value cell is neither editable nor checkable.
    QTest::newRow("image") << "Type=\"image\"" << 1 << base;
}

void PropertyModelTest::flags()
{
    QFETCH(QString, attributes);
    QFETCH(int, column);
    QFETCH(int, flags);
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml({"A|", "A/X|" + attributes})));
    QCOMPARE(int(model.flags(model.indexOfPath("A/X").sibling(0, column))), flags);
    // A has no attributes, and its name cell gets only the base flags.
    QCOMPARE(int(model.flags(model.indexOfPath("A"))), int(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    // An invalid index has no flags.
    QCOMPARE(int(model.flags(QModelIndex())), int(Qt::NoItemFlags));
}

// Each row gives the attributes of A/X, a role, and what column 1 answers for it.
void PropertyModelTest::dataRoles_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("answer");

    QTest::newRow("display text") << "Value=\"v\"" << int(Qt::DisplayRole) << QVariant("v");
    QTest::newRow("display varies") << "Value=\"*VARIES*\"" << int(Qt::DisplayRole) << QVariant("*VARIES*");
    // bool and colorref value cells show no display text.
    QTest::newRow("bool shows no text") << "Type=\"bool\" Value=\"true\"" << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("colorref shows no text") << "Type=\"colorref\" Value=\"0x0000ff\"" << int(Qt::DisplayRole)
                                            << QVariant();
    // A pictured bool still shows "*VARIES*" as text.
    QTest::newRow("pictured bool varies") << "Type=\"boolpictured\" Value=\"*VARIES*\"" << int(Qt::DisplayRole)
                                          << QVariant("*VARIES*");
    // "True" counts as checked regardless of case.
    QTest::newRow("checked") << "Type=\"bool\" Value=\"True\"" << int(Qt::CheckStateRole) << QVariant(Qt::Checked);
    QTest::newRow("unchecked") << "Type=\"radio\" Value=\"0\"" << int(Qt::CheckStateRole) << QVariant(Qt::Unchecked);
    // "*VARIES*" on a bool reads as partly checked.
    QTest::newRow("partly checked") << "Type=\"bool\" Value=\"*VARIES*\"" << int(Qt::CheckStateRole)
                                    << QVariant(Qt::PartiallyChecked);
    // A plain text item has no check state, even with the text "true".
    QTest::newRow("no check state for text") << "Value=\"true\"" << int(Qt::CheckStateRole) << QVariant();
    QTest::newRow("tool tip") << "Comment=\"help\"" << int(Qt::ToolTipRole) << QVariant("help");
    QTest::newRow("what's this") << "Comment=\"help\"" << int(Qt::WhatsThisRole) << QVariant("help");
    // Worked case: 0x00ff8000 read with the lowest byte as red gives red 0x00, green 0x80 and blue
    // 0xff.
    QTest::newRow("colorref background") << "Type=\"colorref\" Value=\"0x00ff8000\"" << int(Qt::BackgroundRole)
                                         << QVariant(QColor(0x00, 0x80, 0xff));
    // An ordinary value cell has a white background.
    QTest::newRow("white background") << "Value=\"1\"" << int(Qt::BackgroundRole) << QVariant(QColor(Qt::white));
    QTest::newRow("odcolor user text") << "Type=\"odcolor\" Value=\"red\"" << int(Qt::UserRole) << QVariant("red");
    // A pictured bool with "1" gives true under UserRole.
    QTest::newRow("pictured bool user") << "Type=\"boolpictured\" Value=\"1\"" << int(Qt::UserRole) << QVariant(true);
    QTest::newRow("image decoration") << "Type=\"image\" Value=\":/p.png\"" << int(Qt::DecorationRole)
                                      << QVariant(":/p.png");
    // A picture file that does not exist gives no decoration.
    QTest::newRow("missing picture") << "Image=\"/no/such.png\"" << int(Qt::DecorationRole) << QVariant();
}

void PropertyModelTest::dataRoles()
{
    QFETCH(QString, attributes);
    QFETCH(int, role);
    QFETCH(QVariant, answer);
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml({"A|", "A/X|" + attributes})));
    QCOMPARE(model.indexOfPath("A/X").sibling(0, 1).data(role), answer);
    // A row that is only a parent, A here, has a gray background.
    QCOMPARE(model.indexOfPath("A").data(Qt::BackgroundRole), QVariant(QColor(Qt::gray)));
    QCOMPARE(model.headerData(1, Qt::Horizontal), QVariant("Value"));
    // The vertical header answers "Name" for section 0.
    QCOMPARE(model.headerData(0, Qt::Vertical), QVariant("Name"));
}

// Each row gives the attributes, the option name asked for, the text expected and whether it
// should be found.
void PropertyModelTest::options_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("found");

    // Names match regardless of case: "STEP" finds Step.
    QTest::newRow("found in any case") << "Step=\"0.5\"" << "STEP" << "0.5" << true;
    // Only whole names match: "min" does not find XMin.
    QTest::newRow("min is not xmin") << "XMin=\"1\"" << "min" << "" << false;
    // Standard attribute names such as Comment are not options.
    QTest::newRow("standard names are no options") << "Comment=\"c\"" << "comment" << "" << false;
    // The text comes back as written, leading separator included.
    QTest::newRow("separator kept") << "Values=\";a;b\"" << "values" << ";a;b" << true;
}

void PropertyModelTest::options()
{
    QFETCH(QString, attributes);
    QFETCH(QString, name);
    QFETCH(QString, option);
    QFETCH(bool, found);
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml({"X|" + attributes})));
    const QModelIndex index = model.indexOfPath("X");
    // Preset to the opposite of the expected value, so the check proves itemOption writes the
    // flag.
    bool wasFound = !found;
    QCOMPARE(itemOption(model.itemOfIndex(index), name, QString(), &wasFound), option);
    QCOMPARE(wasFound, found);
}

// Each row gives the attributes of X, the expected answer and the expected values.
void PropertyModelTest::valueList_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("values");

    // The first character is the separator, and an empty entry in the middle is kept: "|a||c"
    // gives a, "" and c.
    QTest::newRow("empty middle kept") << "Values=\"|a||c\"" << true << QStringList{"a", "", "c"};
    // With ';' as separator, the ':' inside "a:b" stays part of the entry.
    QTest::newRow("merged list with ';'") << "Values=\";x;a:b\"" << true << QStringList{"x", "a:b"};
    // A varying current value is put in front of the listed values.
    QTest::newRow("varies first") << "Values=\":1:2\" Value=\"*VARIES*\"" << true
                                  << QStringList{"*VARIES*", "1", "2"};
    // Without a Values attribute, the list comes from the source callback.
    QTest::newRow("from the source") << "" << true << QStringList{"s1", "s2"};
}

void PropertyModelTest::valueList()
{
    QFETCH(QString, attributes);
    QFETCH(bool, answer);
    QFETCH(QStringList, values);
    Source source;
    // What the source answers for an item without its own list.
    source.choices = QStringList{"s1", "s2"};
    OdqPropertyModel model;
    source.install(model);
    QVERIFY(model.setXml(propertyXml({"X|" + attributes})));
    QStringList got, icons;
    QCOMPARE(itemValueList(model.indexOfPath("X"), got, icons), answer);
    QCOMPARE(got, values);
    // With the callback removed, only items with their own Values still produce a list.
    model.setGetValuesCallback(nullptr);
    QCOMPARE(itemValueList(model.indexOfPath("X"), got, icons), !attributes.isEmpty());
}

// Each row gives an Image attribute, the item value and the picture expected for the value column.
void PropertyModelTest::columnSubText_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("subText");

    // A single picture is used whatever the value is.
    QTest::newRow("plain picture") << ":/img/a.png" << "x" << ":/img/a.png";
    // A ':'-led list of value=picture pairs picks the entry named by the value: "on" gives
    // ":/img/on.png".
    QTest::newRow("picture by value") << ":on=:/img/on.png:off=:/img/off.png" << "on" << ":/img/on.png";
    QTest::newRow("last entry") << ":on=:/img/on.png:off=:/img/off.png" << "off" << ":/img/off.png";
    // A value with no entry gives no picture.
    QTest::newRow("value without picture") << ":on=:/img/on.png" << "maybe" << "";
}

void PropertyModelTest::columnSubText()
{
    QFETCH(QString, image);
    QFETCH(QString, value);
    QFETCH(QString, subText);
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml({QStringLiteral("X|Image=\"%1\" Value=\"%2\"").arg(image, value)})));
    const OdqPropertyItem *item = model.itemOfIndex(model.indexOfPath("X"));
    QCOMPARE(item->columnSubText(1), subText);
    // Only the value column has a picture; column 0 and an out-of-range column give none.
    QCOMPARE(item->columnSubText(0), QString());
    QCOMPARE(item->columnSubText(5), QString());
}

// The model's root is "R", so R/A and R/C are the top-level rows.
void PropertyModelTest::indexHelpers()
{
    OdqPropertyModel model(QStringLiteral("R"));
    QVERIFY(model.setXml(propertyXml({"R/A|", "R/A/B|Value=\"1\" Min=\"2.5\" Count=\"7\" Bad=\"x\"",
                                      "R/C|Enabled=\"false\""})));
    const QModelIndex b = model.indexOfPath("R/A/B");
    QCOMPARE(indexDepth(model.indexOfPath("R/A")), 0);
    QCOMPARE(indexDepth(b), 1);
    // An invalid index has depth -1 and stands for the root in the next two calls.
    QCOMPARE(indexDepth(QModelIndex()), -1);
    // The path of the invalid index is the root path "R".
    QCOMPARE(indexPath(&model, QModelIndex()), QStringLiteral("R"));
    // An invalid index gives this type code.
    QCOMPARE(itemTypeCode(QModelIndex()), 5005);
    QVERIFY(indexHasNoChildren(b));
    QVERIFY(!indexHasNoChildren(model.indexOfPath("R/A")));
    QVERIFY(!indexIsEnabled(model.indexOfPath("R/C")));
    // A disabled row counts as read-only.
    QVERIFY(indexIsReadOnly(model.indexOfPath("R/C")));
    QVERIFY(!indexIsReadOnly(b));
    // Option values are parsed as numbers: "2.5" gives 2.5.
    QCOMPARE(itemOptionDouble(b, "min", 0.0), 2.5);
    QCOMPARE(itemOptionInt(b, "count", 0), 7);
    // "x" is no number, so the default -1 is returned.
    QCOMPARE(itemOptionInt(b, "bad", -1), -1);
    // A missing option also gives the default.
    QCOMPARE(itemOptionInt(b, "none", -2), -2);
    QCOMPARE(itemRow(model.itemOfIndex(b)), 0);
    // The root item counts as row 0.
    QCOMPARE(itemRow(model.rootItem()), 0);
    QVERIFY(!model.indexOfPath("R/none").isValid());
}

// Changes of the current row are sent to the source as "<setCurrent>" writes, and only once posted
// events are delivered.
void PropertyModelTest::setCurrentIsQueued()
{
    Source source;
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml({"G|", "G/Row1|", "G/Row1/Cell|Value=\"1\""})));
    QTreeWidgetItem treeItem;
    // The tree item carries the path in UserRole of column 0.
    treeItem.setData(0, Qt::UserRole, QStringLiteral("G/Row1"));

    // Without a callback nothing happens at all.
    model.currentTreeItemChanged(&treeItem);
    QVERIFY(!model.currentIndex().isValid());

    source.install(model);
    // The current index is set at once; the call to the source is posted.
    model.currentTreeItemChanged(&treeItem);
    // A null item is ignored and leaves the current index as it is.
    model.currentTreeItemChanged(nullptr);
    QCOMPARE(QModelIndex(model.currentIndex()), model.indexOfPath("G/Row1"));
    // A grid cell sends for its row: the cell G/Row1/Cell sends "<setCurrent>" for G/Row1.
    model.currentGridRowChanged(model.indexOfPath("G/Row1/Cell").sibling(0, 1));
    // Nothing reaches the source before the posted events run.
    QCOMPARE(source.calls, QStringList());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(source.calls, QStringList({"G/Row1=<setCurrent>", "G/Row1=<setCurrent>"}));
    // Each accepted "<setCurrent>" is followed by an apply.
    QCOMPARE(source.applies, 2);

    source.setAnswer = false;
    // Passed G/Row1 itself, the grid change sends for its parent, G.
    model.currentGridRowChanged(model.indexOfPath("G/Row1"));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(source.calls.last(), QStringLiteral("G=<setCurrent>"));
    // The source refused, so no further apply.
    QCOMPARE(source.applies, 2);
}

void PropertyModelTest::setCurrentWhoseCallbackClosesTheDialog()
{
    // The dialog holds the model and the tree that reported the change.
    Source source;
    // The dialog owns the tree, and deleting the dialog deletes the model's last owner through the
    // destroyed connection below.
    auto *dialog = new QWidget;
    auto *tree = new QTreeWidget(dialog);
    auto *treeItem = new QTreeWidgetItem(tree, QStringList{"Row"});
    treeItem->setData(0, Qt::UserRole, QStringLiteral("G/Row1"));
    // The shared_ptr lives on the heap so the dialog's destruction can delete it.
    auto *holder = new std::shared_ptr<OdqPropertyModel>(createPropertyModel());
    QPointer<OdqPropertyModel> model = holder->get();
    source.install(*model);
    QVERIFY(model->setXml(propertyXml({"G|", "G/Row1|Value=\"1\""})));
    QObject::connect(tree, &QTreeWidget::currentItemChanged, model.data(), &OdqPropertyModel::currentTreeItemChanged);
    QObject::connect(dialog, &QObject::destroyed, [holder] { delete holder; });
    // The source's write deletes the dialog, and with it the tree and the model's owner, while the
    // model is still in its queued call.
    source.onSet = [dialog](const QString &, const QString &) { delete dialog; };

    // Makes the tree emit currentItemChanged into the model, which posts the call.
    tree->setCurrentItem(treeItem);
    QCOMPARE(source.calls, QStringList());
    QCoreApplication::sendPostedEvents();
    // One write, for the tree item's path.
    QCOMPARE(source.calls, QStringList({"G/Row1=<setCurrent>"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The model is gone only after deferred deletions run.
    QVERIFY(!model);
}

void PropertyModelTest::expandedStates()
{
    OdqPropPaletteView palette;
    OdqPropertyModel model(QStringLiteral("P"));
    model.setOwnerView(&palette);
    QVERIFY(model.setXml(propertyXml({"P|Type=\"category\"", "P/A|Type=\"category\"", "P/A/X|", "P/A/S|",
                                      "P/A/S/Y|", "P/B|Type=\"category\"", "P/B/Z|"})));
    // The view needs the model before expanding can be restored.
    palette.setModel(&model);
    // Expand and collapse of the view are reported to the model, which records them.
    connect(&palette, &QTreeView::expanded, &model, &OdqPropertyModel::expanded);
    connect(&palette, &QTreeView::collapsed, &model, &OdqPropertyModel::collapsed);

    // First fill: the top-level categories open, nothing below them.
    model.restoreExpandedState();
    QVERIFY(palette.isExpanded(model.indexOfPath("P/A")));
    QVERIFY(palette.isExpanded(model.indexOfPath("P/B")));
    QVERIFY(!palette.isExpanded(model.indexOfPath("P/A/S")));

    // Both user changes reach the model through the connections.
    palette.collapse(model.indexOfPath("P/B"));
    palette.expand(model.indexOfPath("P/A/S"));
    QVERIFY(!indexIsExpanded(model.indexOfPath("P/B")));
    QVERIFY(indexIsExpanded(model.indexOfPath("P/A/S")));

    // A later fill puts back what the user left in a view that forgot it.
    {
        // Signals are blocked so collapseAll is not recorded; the model keeps what the user left.
        const QSignalBlocker quiet(&palette);
        palette.collapseAll();
    }
    // The recorded state comes back: A and A/S open, B closed as the user left it.
    model.restoreExpandedState();
    QVERIFY(palette.isExpanded(model.indexOfPath("P/A")));
    QVERIFY(palette.isExpanded(model.indexOfPath("P/A/S")));
    QVERIFY(!palette.isExpanded(model.indexOfPath("P/B")));
}

// The hooks table filled by setPropertyModelHooks reaches the model with no direct call to its
// methods, except for the check at the end.
void PropertyModelTest::servicesReachTheModelThroughTheirTable()
{
    OdPropViewHooks hooks;
    setPropertyModelHooks(hooks);
    std::shared_ptr<QAbstractItemModel> made = hooks.createModel(QStringLiteral("R"));
    auto *model = qobject_cast<OdqPropertyModel *>(made.get());
    QVERIFY(model);
    // The caller of createModel is its only owner.
    QCOMPARE(made.use_count(), 1L);
    QCOMPARE(model->rootItem()->path(), QStringLiteral("R"));

    Source source;
    // Does the same as Source::install, through the table.
    hooks.setModelCallbacks(model, &source, Source::apply, Source::setValue, Source::getValues);
    OdqPropPaletteView palette;
    hooks.setOwnerView(model, &palette);
    QCOMPARE(model->ownerView(), &palette);
    // The remaining arguments are passed empty here.
    QVERIFY(hooks.setXml(model, propertyXml({"R/X|Value=\"1\""}), "R", "Properties", QString(), QString(), QString()));
    // Bad XML is refused through the table too.
    QVERIFY(!hooks.setXml(model, QStringLiteral("<Properties"), "R", "Properties", QString(), QString(), QString()));
    // A refill after a good fill succeeds, unlike the one in badXmlKeepsTree made before any fill.
    QVERIFY(hooks.updateFromXml(model, QString(), QString(), QString()));
    // The callbacks set through the table are the ones setData uses.
    QVERIFY(model->setData(model->indexOfPath("R/X").sibling(0, 1), QStringLiteral("2")));
    QCOMPARE(source.calls, QStringList({"R/X=2"}));

    QStandardItemModel other;
    // A model that is not a property model is refused.
    QVERIFY(!hooks.setXml(&other, propertyXml({"X|"}), QString(), QString(), QString(), QString(), QString()));
}

namespace {

// The grid's cells, a row a line with the cells parted by spaces.
QStringList gridRowsOf(const OdqGridProxyModel &grid)
{
    // Reads every cell's display text, row by row.
    QStringList shown;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid.columnCount(); ++column)
            cells << grid.index(row, column).data().toString();
        // Cells are joined with single spaces, so one row reads like "a1 b1 c1".
        shown << cells.join(QLatin1Char(' '));
    }
    return shown;
}

} // namespace

// Each row gives the property lines, the expected column names and the expected rows of the grid
// G.
void PropertyModelTest::gridRowsAndColumns_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("rows");

    // Value templates: a.arg(2) gives Value="a2".
    const QString a = QStringLiteral("|Value=\"a%1\""), b = QStringLiteral("|Value=\"b%1\""),
                  c = QStringLiteral("|Value=\"c%1\"");
    // The grid G with rows R1 to R3, each holding the leaves A, B and C.
    QStringList three{"G|Type=\"grid\""};
    for (int i = 1; i <= 3; ++i)
        three << QStringLiteral("G/R%1|").arg(i) << QStringLiteral("G/R%1/A").arg(i) + a.arg(i)
              << QStringLiteral("G/R%1/B").arg(i) + b.arg(i) << QStringLiteral("G/R%1/C").arg(i) + c.arg(i);
    // Columns come from the leaf names, one row per group.
    QTest::newRow("three groups") << three << QStringList{"A", "B", "C"} << QStringList{"a1 b1 c1", "a2 b2 c2", "a3 b3 c3"};

    // Adds the group Part with a single leaf A under R3.
    QStringList incomplete = three;
    incomplete << "G/R3/Part|" << "G/R3/Part/A|Value=\"p\"";
    // The incomplete group's leaf joins its enclosing row, which then holds two A.
    QTest::newRow("incomplete group") << incomplete << QStringList{"A", "B", "C"} << QStringList{"a1 b1 c1", "a2 b2 c2"};

    // Tree and palette groups under the grid make no rows.
    QStringList trees = three;
    trees << "G/T|Type=\"tree\"" << "G/T/D|" << "G/P|Type=\"palette\"" << "G/P/E|";
    QTest::newRow("trees and palettes left out") << trees << QStringList{"A", "B", "C"}
                                                 << QStringList{"a1 b1 c1", "a2 b2 c2", "a3 b3 c3"};

    // R1 has two leaves shown as "A", one through VisibleName, so it gives no row; R2 alone sets
    // the columns A and B.
    QStringList repeated{"G|Type=\"grid\"", "G/R1|", "G/R1/A|Value=\"1\"", "G/R1/A2|VisibleName=\"A\" Value=\"2\"",
                         "G/R2|", "G/R2/A|Value=\"3\"", "G/R2/B|Value=\"4\""};
    QTest::newRow("one leaf per column") << repeated << QStringList{"A", "B"} << QStringList{"3 4"};

    // Complete rows inside a group that is no row themselves are rows of the grid.
    QStringList nested{"G|Type=\"grid\"", "G/Set|", "G/Set/R1|", "G/Set/R1/A|Value=\"1\"", "G/Set/R1/B|Value=\"2\"",
                       "G/Set/R2|", "G/Set/R2/A|Value=\"3\"", "G/Set/R2/B|Value=\"4\""};
    QTest::newRow("rows of a group") << nested << QStringList{"A", "B"} << QStringList{"1 2", "3 4"};
}

// The grid is built from the property model and then pointed at the row G.
void PropertyModelTest::gridRowsAndColumns()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, rows);
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml(lines)));
    OdqGridProxyModel grid(nullptr, &model);
    // Before a source index is set, the grid is empty.
    QCOMPARE(grid.rowCount(), 0);
    QCOMPARE(grid.columnCount(), 0);
    // Attached before setSourceIndex, so the tester checks the change into rows and columns.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Builds the columns and rows from G's subtree.
    grid.setSourceIndex(model.indexOfPath("G"));
    QCOMPARE(grid.columnNames(), columns);
    QCOMPARE(gridRowsOf(grid), rows);
    // Each column header is the matching column name.
    for (int column = 0; column < columns.size(); ++column)
        QCOMPARE(grid.headerData(column, Qt::Horizontal).toString(), columns.at(column));
}

// The grid keeps up with refills of the property model, with its layout changes and with edits
// made through it.
void PropertyModelTest::gridFollowsRefills()
{
    const QStringList base{"G|Type=\"grid\"", "G/R1|", "G/R1/A|Value=\"1\"", "G/R1/B|Value=\"2\""};
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml(base)));
    OdqGridProxyModel grid(nullptr, &model);
    grid.setSourceIndex(model.indexOfPath("G"));
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    // Only B's value changes.
    QVERIFY(model.setXml(propertyXml({"G|Type=\"grid\"", "G/R1|", "G/R1/A|Value=\"1\"", "G/R1/B|Value=\"5\""})));
    // At least one dataChanged; gridRebuildsOncePerRefill pins the exact count.
    QVERIFY(changed.count() >= 1);
    QCOMPARE(grid.index(0, 1).data().toString(), QStringLiteral("5"));

    // A second group R2 adds a second grid row.
    QVERIFY(model.setXml(propertyXml(base + QStringList{"G/R2|", "G/R2/A|Value=\"3\"", "G/R2/B|Value=\"4\""})));
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.index(1, 0).data().toString(), QStringLiteral("3"));

    // Back to the base list, so R2 goes.
    QVERIFY(model.setXml(propertyXml(base)));
    QCOMPARE(grid.rowCount(), 1);

    // A layout change of the source rebuilds too.
    QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);
    // Emitted by hand to show that a source layout change rebuilds the grid.
    emit model.layoutChanged();
    QCOMPARE(reset.count(), 1);

    // Edits go through the property model.
    Source source;
    source.install(model);
    // Grid cell (0, 0) maps to the value of G/R1/A, and the write goes through the model's
    // set-value callback.
    QVERIFY(grid.setData(grid.index(0, 0), QStringLiteral("9")));
    QCOMPARE(source.calls, QStringList({"G/R1/A=9"}));
    // A grid cell has the same flags as the property value cell it maps to.
    QCOMPARE(grid.flags(grid.index(0, 0)), model.flags(model.indexOfPath("G/R1/A").sibling(0, 1)));
}

namespace {

// The grid "G" with a row R<i> of the cells A, B and C for each value prefix given.
QStringList gridLines(const QStringList &rowValues, const QString &nameOfA = QString())
{
    // The grid row G comes first, then the rows.
    QStringList lines{"G|Type=\"grid\""};
    for (int i = 0; i < rowValues.size(); ++i) {
        // Rows are numbered from 1: R1, R2, and so on.
        const QString row = QStringLiteral("G/R%1").arg(i + 1);
        lines << row + "|";
        for (const char *cell : {"A", "B", "C"}) {
            // Each value is the row's prefix and the cell name: prefix "1" gives "1A", "1B" and
            // "1C".
            QString line = row + "/" + cell + "|Value=\"" + rowValues.at(i) + cell + "\"";
            // Only A is renamed, and only when a name is given.
            if (!nameOfA.isEmpty() && QLatin1String(cell) == QLatin1String("A"))
                line += " VisibleName=\"" + nameOfA + "\"";
            lines << line;
        }
    }
    return lines;
}

} // namespace

// A refill of the property model rebuilds the grid once however many rows come or go,
// and a refill that changes only values tells the grid's views once.
void PropertyModelTest::gridRebuildsOncePerRefill_data()
{
    // Each row gives the lines before and after the refill, the expected columns and rows, and how
    // many resets and dataChanged signals the grid sends.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("resets");
    QTest::addColumn<int>("changes");
    const QStringList all{"A", "B", "C"};
    // Rows added: one reset and no dataChanged.
    QTest::newRow("rows added") << gridLines({"1"}) << gridLines({"1", "2", "3"}) << all
                                << QStringList{"1A 1B 1C", "2A 2B 2C", "3A 3B 3C"} << 1 << 0;
    QTest::newRow("rows removed") << gridLines({"1", "2", "3"}) << gridLines({"1"}) << all
                                  << QStringList{"1A 1B 1C"} << 1 << 0;
    // Only values change: no reset and a single dataChanged for the whole refill.
    QTest::newRow("every value changed") << gridLines({"1", "2", "3"}) << gridLines({"7", "8", "9"}) << all
                                         << QStringList{"7A 7B 7C", "8A 8B 8C", "9A 9B 9C"} << 0 << 1;
    // Same lines: no signal at all.
    QTest::newRow("nothing changed") << gridLines({"1", "2"}) << gridLines({"1", "2"}) << all
                                     << QStringList{"1A 1B 1C", "2A 2B 2C"} << 0 << 0;
    // A column renamed through VisibleName needs a reset.
    QTest::newRow("a column renamed") << gridLines({"1", "2"}) << gridLines({"1", "2"}, "Z")
                                      << QStringList{"Z", "B", "C"} << QStringList{"1A 1B 1C", "2A 2B 2C"} << 1 << 0;
    // New rows together with new values: the reset covers both, with no dataChanged.
    QTest::newRow("rows and values at once") << gridLines({"1", "2"}) << gridLines({"5", "6", "7"}) << all
                                             << QStringList{"5A 5B 5C", "6A 6B 6C", "7A 7B 7C"} << 1 << 0;
    // The grid row G itself goes: one reset and an empty grid.
    QTest::newRow("the grid itself gone") << gridLines({"1", "2"}) << QStringList{"H|"} << QStringList{}
                                          << QStringList{} << 1 << 0;
}

void PropertyModelTest::gridRebuildsOncePerRefill()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, rows);
    QFETCH(int, resets);
    QFETCH(int, changes);
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml(before)));
    OdqGridProxyModel grid(nullptr, &model);
    grid.setSourceIndex(model.indexOfPath("G"));
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Spies attached after setup, so only the refill is counted.
    QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setXml(propertyXml(after)));
    QCOMPARE(reset.count(), resets);
    QCOMPARE(changed.count(), changes);
    QCOMPARE(grid.columnNames(), columns);
    QCOMPARE(gridRowsOf(grid), rows);
}

// Outside a refill: a row made or removed rebuilds at once; one changed value tells its one cell,
// a renamed leaf renames its column.
void PropertyModelTest::gridFollowsSingleChanges()
{
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml(gridLines({"1", "2"}))));
    OdqGridProxyModel grid(nullptr, &model);
    grid.setSourceIndex(model.indexOfPath("G"));
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);

    // The item is changed directly and the model's signal emitted by hand, as for an edit outside
    // a refill.
    OdqPropertyItem *b = model.itemOfIndex(model.indexOfPath("G/R2/B"));
    QVERIFY(b);
    QStringList texts = b->columnTexts();
    // Column 1 holds the value text.
    texts[1] = QStringLiteral("new");
    b->setColumnTexts(texts);
    const QModelIndex bName = model.indexOfPath("G/R2/B");
    // The range spans the whole row of G/R2/B, from the name to the value.
    emit model.dataChanged(bName, bName.sibling(bName.row(), model.columnCount() - 1));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(changed.count(), 1);
    // A value change of one leaf marks just its cell: row 1, column 1.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), grid.index(1, 1));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), grid.index(1, 1));
    QCOMPARE(gridRowsOf(grid), (QStringList{"1A 1B 1C", "2A new 2C"}));

    // Removing R1 outside a refill resets the grid at once.
    QVERIFY(model.removeItem(model.itemOfIndex(model.indexOfPath("G/R1"))));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(gridRowsOf(grid), (QStringList{"2A new 2C"}));

    // A leaf renamed on its own is no single cell any more: its column takes the new name.
    OdqPropertyItem *a = model.itemOfIndex(model.indexOfPath("G/R2/A"));
    QVERIFY(a);
    texts = a->columnTexts();
    // Column 0 holds the name text.
    texts[0] = QStringLiteral("Z");
    a->setColumnTexts(texts);
    const QModelIndex aName = model.indexOfPath("G/R2/A");
    // The signal spans the whole row, name and value.
    emit model.dataChanged(aName, aName.sibling(aName.row(), model.columnCount() - 1));
    QCOMPARE(grid.columnNames(), (QStringList{"Z", "B", "C"}));
    QCOMPARE(grid.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Z"));
    QCOMPARE(gridRowsOf(grid), (QStringList{"2A new 2C"}));
}

// Setting the current cell reports the matching property value index; a row change reports its own
// signal.
void PropertyModelTest::gridSignals()
{
    OdqPropertyModel model;
    QVERIFY(model.setXml(propertyXml({"G|Type=\"grid\"", "G/R1|", "G/R1/A|Value=\"1\"", "G/R1/B|Value=\"2\""})));
    OdqGridProxyModel grid(nullptr, &model);
    grid.setSourceIndex(model.indexOfPath("G"));
    QSignalSpy source(&grid, &OdqGridProxyModel::notifyGridSourceChanged);
    QSignalSpy row(&grid, &OdqGridProxyModel::notifyGridRowChanged);
    const QModelIndex b = model.indexOfPath("G/R1/B");
    // Reports the source cell of (0, 1): the value of G/R1/B.
    grid.setCurrentIndex(grid.index(0, 1));
    // Sent on its own signal; this one also carries the value of G/R1/B.
    grid.currentRowChanged(grid.index(0, 1));
    // An invalid index is reported as invalid.
    grid.setCurrentIndex(QModelIndex());
    // Two source changes: the cell, then the invalid one.
    QCOMPARE(source.count(), 2);
    QCOMPARE(source.at(0).at(0).toModelIndex(), b.sibling(b.row(), 1));
    QVERIFY(!source.at(1).at(0).toModelIndex().isValid());
    QCOMPARE(row.count(), 1);
    QCOMPARE(row.at(0).at(0).toModelIndex(), b.sibling(b.row(), 1));
}

int main(int argc, char **argv)
{
    // Built before the tests run, so app() can cast qApp and register the fakes in init.
    TestApplication app(argc, argv);
    PropertyModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_propertymodel.moc"
