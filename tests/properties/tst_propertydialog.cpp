// The property dialog's layout stack and the builders that turn model pages into widgets.
#include "DialogKeys.h"
#include "ModelFixtures.h"
#include "OdqPropControlChoosers.h"
#include "OdqPropControls.h"
#include "OdqPropertyBuilders.h"
#include "OdqPropertyDialog.h"
#include "OdqPropertyModel.h"
#include "PreviewFileDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include "EventWait.h"

namespace {

// Records the source's writes; answers every write as accepted.
struct WriteLog
{
    // One entry per write, in the order received, formed as path, '=', then the text; tests
    // compare the whole list, so order and duplicates both count.
    QStringList writes;
    // Static so it fits a plain function-pointer callback: the model hands back the context
    // pointer it was given, which is cast back to the WriteLog. It always returns true, so no
    // write is ever refused.
    static bool setValue(void *context, const QString &path, const QString &text)
    {
        static_cast<WriteLog *>(context)->writes << path + QLatin1Char('=') + text;
        return true;
    }
};

// A model shown in a plain widget, as a source of a property dialog shows it.
struct PageFixture
{
    // Each fixture gets its own model, so nothing built or written in one test carries into the
    // next.
    std::shared_ptr<OdqPropertyModel> model = createPropertyModel();
    // Controls and labels built for a page end up as descendants of this widget, which is how
    // control() and controlCount() find them.
    QWidget owner;
    WriteLog log;

    // The owner view, the callback context and the write callback are all set before the XML
    // loads. Q_ASSERT is compiled out in release builds, so Q_UNUSED keeps the result from drawing
    // an unused-variable warning there.
    explicit PageFixture(const QStringList &lines)
    {
        model->setOwnerView(&owner);
        model->setCallbackContext(&log);
        model->setSetValueCallback(&WriteLog::setValue);
        const bool loaded = model->setXml(propertyXml(lines));
        Q_ASSERT(loaded);
        Q_UNUSED(loaded);
    }
    // Controls are named after their item's path, so a path finds its control among all
    // descendants; the result is nullptr when no widget has that name.
    QWidget *control(const QString &path) const { return owner.findChild<QWidget *>(path); }
    // Counts only descendants that getIqPropControl recognises, so labels and plain widgets are
    // left out. In showPageReusesControls, two controls plus two labels give a count of 2.
    int controlCount() const
    {
        int count = 0;
        for (QWidget *widget : owner.findChildren<QWidget *>())
            count += getIqPropControl(widget) ? 1 : 0;
        return count;
    }
};

} // namespace

// QTest::qExec runs each private slot as a test; a slot ending in _data supplies the rows that the
// slot of the same name fetches.
class PropertyDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void layoutStack();
    void buttonBox_data();
    void buttonBox();
    void alignmentFromText_data();
    void alignmentFromText();
    void selectComboData_data();
    void selectComboData();
    void controlKinds_data();
    void controlKinds();
    void spinRanges_data();
    void spinRanges();
    void labels();
    void skippedRows();
    void categoryLayout_data();
    void categoryLayout();
    void showPageReusesControls();
    void rebuiltPageKeepsStates();
    void changedKindGetsNewControl();
    void comboValueNotAChoice();
    void radioGroups();
    void sameNamedTreeSiblings();
    void treeItemsFollowTheModel();
    void editReachesSource();
    void rebuildRequestedDuringBuild();
    void previewFileDialog();
    void buttonClicksReachSource();
    void endingDeliversEdits_data();
    void endingDeliversEdits();
    void treeFillReportsNoCurrentItem();
};

void PropertyDialogTest::layoutStack()
{
    OdqPropertyDialog dialog;
    // The dialog starts with one layout, a vertical one with zero margins, and that base layout
    // cannot be popped.
    QCOMPARE(dialog.layoutDepth(), 1);
    QVERIFY(!dialog.popLayout());
    QCOMPARE(dialog.layoutDepth(), 1);
    QVERIFY(qobject_cast<QVBoxLayout *>(dialog.layout()));
    QCOMPARE(dialog.layout()->contentsMargins(), QMargins());

    // Pushes alternate direction, each nested in the one before: the first push gives a horizontal
    // layout inside the base, the second a vertical one inside that.
    QBoxLayout *across = dialog.pushLayout();
    QVERIFY(qobject_cast<QHBoxLayout *>(across));
    QBoxLayout *down = dialog.pushLayout();
    QVERIFY(qobject_cast<QVBoxLayout *>(down));
    QCOMPARE(down->parent(), across);
    QCOMPARE(across->parent(), dialog.layout());

    auto *label = new QLabel(QStringLiteral("x"));
    // addWidget places the widget in the innermost pushed layout and returns it; a null widget
    // gives null, and so does removing one.
    QCOMPARE(dialog.addWidget(label), label);
    QCOMPARE(down->indexOf(label), 0);
    QVERIFY(dialog.removeWidget(label));
    QCOMPARE(down->indexOf(label), -1);
    // After removeWidget the label is out of every layout, so the test deletes it itself.
    delete label;
    QVERIFY(!dialog.addWidget(nullptr));
    QVERIFY(!dialog.removeWidget(nullptr));

    // The two pushed layouts pop; the third pop is refused because only the base is left, and with
    // no pages there is no first page to select.
    QVERIFY(dialog.popLayout());
    QVERIFY(dialog.popLayout());
    QVERIFY(!dialog.popLayout());
    QVERIFY(!dialog.selectFirstPage());
}

// The flags are stored as a plain int and turned back into StandardButtons in the test.
void PropertyDialogTest::buttonBox_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("made");
    QTest::newRow("none") << int(QDialogButtonBox::NoButton) << false;
    QTest::newRow("ok and cancel") << int(QDialogButtonBox::Ok | QDialogButtonBox::Cancel) << true;
}

void PropertyDialogTest::buttonBox()
{
    QFETCH(int, buttons);
    QFETCH(bool, made);
    OdqPropertyDialog dialog;
    // With NoButton no QDialogButtonBox child is created at all, so the "none" row ends after the
    // null check.
    dialog.addButtonBox(QDialogButtonBox::StandardButtons(buttons));
    auto *box = dialog.findChild<QDialogButtonBox *>();
    QCOMPARE(box != nullptr, made);
    if (!box)
        return;
    // Both buttons are clicked on the same dialog; each click overwrites result(), Ok giving
    // Accepted and then Cancel giving Rejected.
    box->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    box->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Rows show the precedence: right beats left, left beats center. Matching ignores case ("LEFT")
// and finds a word inside a longer one ("hCenter"). Empty or unrelated text gives 0.
void PropertyDialogTest::alignmentFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::newRow("right wins over left") << "left right" << int(Qt::AlignRight);
    QTest::newRow("left wins over center") << "Center,LEFT" << int(Qt::AlignLeft);
    QTest::newRow("center") << "hCenter" << int(Qt::AlignHCenter);
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("other") << "top" << 0;
}

void PropertyDialogTest::alignmentFromText()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    // The leading :: picks the free function rather than this slot of the same name.
    QCOMPARE(int(::alignmentFromText(text)), alignment);
}

// Matching ignores case. Text that is not an entry selects the last entry, so "Green" among three
// entries gives index 2, and an empty combo stays at -1.
void PropertyDialogTest::selectComboData_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("current");
    QTest::newRow("exact") << QStringList{"Red", "Blue", "Select Color..."} << "Blue" << 1;
    QTest::newRow("other case") << QStringList{"Red", "Blue", "Select Color..."} << "blue" << 1;
    QTest::newRow("absent: last") << QStringList{"Red", "Blue", "Select Color..."} << "Green" << 2;
    QTest::newRow("empty combo") << QStringList{} << "Green" << -1;
}

void PropertyDialogTest::selectComboData()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, text);
    QFETCH(int, current);
    QComboBox combo;
    combo.addItems(entries);
    // addItems makes the first item current, so the index is reset to -1 first; otherwise an
    // unchanged index could not be told apart from a match on entry 0.
    combo.setCurrentIndex(-1);
    ::selectComboData(&combo, text);
    QCOMPARE(combo.currentIndex(), current);
}

// An empty class name means no control is expected, as for an image item.
void PropertyDialogTest::controlKinds_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("className");
    QTest::newRow("string") << "Value=\"x\"" << "OdqPropControlLineEdit";
    QTest::newRow("unknown kind") << "Type=\"whatever\" Value=\"x\"" << "OdqPropControlLineEdit";
    QTest::newRow("int") << "Type=\"int\" Value=\"3\"" << "OdqPropControlSpinBox";
    // Step 0 falls back to a line edit. A double or distance needs a Step to get a double spin
    // box, and a bool whose value is *VARIES* becomes a combo box.
    QTest::newRow("int step 0") << "Type=\"int\" Value=\"3\" Step=\"0\"" << "OdqPropControlLineEdit";
    QTest::newRow("double without step") << "Type=\"double\" Value=\"1.5\"" << "OdqPropControlLineEdit";
    QTest::newRow("double with step") << "Type=\"double\" Value=\"1.5\" Step=\"0.5\"" << "OdqPropControlDoubleSpinBox";
    QTest::newRow("distance with step") << "Type=\"distance\" Value=\"1.5\" Step=\"1\"" << "OdqPropControlDoubleSpinBox";
    QTest::newRow("bool") << "Type=\"bool\" Value=\"true\"" << "OdqPropControlCheckBox";
    QTest::newRow("varying bool") << "Type=\"bool\" Value=\"*VARIES*\"" << "OdqPropControlComboBox";
    QTest::newRow("button") << "Type=\"button\"" << "OdqPropControlButton";
    QTest::newRow("radio") << "Type=\"radio\" Value=\"true\"" << "OdqPropControlRadioButton";
    QTest::newRow("combo") << "Type=\"combo\" Value=\"a\" Values=\"|a|b\"" << "OdqPropControlComboBox";
    QTest::newRow("lineweight") << "Type=\"lineweight\" Value=\"ByLayer\"" << "OdqPropControlComboBox";
    QTest::newRow("folder") << "Type=\"folder\" Value=\"/tmp\"" << "OdqPropControlFolder";
    QTest::newRow("colorref") << "Type=\"colorref\" Value=\"255\"" << "OdqPropControlColorref";
    QTest::newRow("boolpictured outside a category") << "Type=\"boolpictured\" Value=\"true\""
                                                     << "OdqPropControlLineEdit";
    QTest::newRow("image") << "Type=\"image\" Value=\"/none.png\"" << "";
}

void PropertyDialogTest::controlKinds()
{
    QFETCH(QString, attributes);
    QFETCH(QString, className);
    // Each fixture line is a path, a bar, and that item's attributes; P is the parent page and X
    // its one item.
    PageFixture page({"P|", "P/X|" + attributes});
    const QModelIndex row = page.model->indexOfPath(QStringLiteral("P/X"));
    // Controls are built for column 1 of the item's row. The test expects the control to be named
    // after the path, parented to the owner, and to report that same column-1 index.
    QWidget *control = createPropControl(page.model.get(), row.sibling(row.row(), 1));
    // A null control maps to an empty name, so the "image" row compares two empty strings.
    QCOMPARE(control ? QString::fromLatin1(control->metaObject()->className()) : QString(), className);
    if (!control)
        return;
    QCOMPARE(control->objectName(), QStringLiteral("P/X"));
    QCOMPARE(control->parentWidget(), &page.owner);
    QCOMPARE(getIqPropControl(control)->index(), row.sibling(row.row(), 1));
}

void PropertyDialogTest::spinRanges_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("shown");
    // With no Min/Max the full int range applies, from -2147483648 to 2147483647, with step 1.
    QTest::newRow("int without range") << "Type=\"int\" Value=\"150\"" << -2147483648.0 << 2147483647.0 << 1.0
                                       << 150.0;
    // A negative Step is shown as positive: -5 becomes 5.
    QTest::newRow("int inside range") << "Type=\"int\" Value=\"50\" Min=\"0\" Max=\"100\" Step=\"-5\"" << 0.0
                                      << 100.0 << 5.0 << 50.0;
    // A value outside Min/Max drops the given range: 150 against 0..100 gives the full int range.
    QTest::newRow("int outside range") << "Type=\"int\" Value=\"150\" Min=\"0\" Max=\"100\"" << -2147483648.0
                                       << 2147483647.0 << 1.0 << 150.0;
    QTest::newRow("double inside range") << "Type=\"double\" Value=\"0.5\" Min=\"0\" Max=\"1\" Step=\"0.1\"" << 0.0
                                         << 1.0 << 0.1 << 0.5;
    // The value on the bound counts as outside: the wide range applies.
    QTest::newRow("double on min") << "Type=\"double\" Value=\"0\" Min=\"0\" Max=\"1\" Step=\"0.1\"" << -1e15 << 1e15
                                   << 0.1 << 0.0;
    // The spin box shows all digits of 1.23456 rather than rounding to a default number of
    // decimals.
    QTest::newRow("double keeps precision") << "Type=\"double\" Value=\"1.23456\" Step=\"1\"" << -1e15 << 1e15 << 1.0
                                            << 1.23456;
}

void PropertyDialogTest::spinRanges()
{
    QFETCH(QString, attributes);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(double, shown);
    PageFixture page({"P|", "P/X|" + attributes});
    const QModelIndex row = page.model->indexOfPath(QStringLiteral("P/X"));
    QWidget *control = createPropControl(page.model.get(), row.sibling(row.row(), 1));
    // QSpinBox values are ints, so they are widened to double to compare with the data columns;
    // any other control fails the row.
    if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        QCOMPARE(double(spin->minimum()), minimum);
        QCOMPARE(double(spin->maximum()), maximum);
        QCOMPARE(double(spin->singleStep()), step);
        QCOMPARE(double(spin->value()), shown);
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(control)) {
        QCOMPARE(spin->minimum(), minimum);
        QCOMPARE(spin->maximum(), maximum);
        QCOMPARE(spin->singleStep(), step);
        QCOMPARE(spin->value(), shown);
    } else {
        QFAIL("no spin box");
    }
}

void PropertyDialogTest::labels()
{
    // Labels take the item name as text and are disabled for ReadOnly items. A bool item and an
    // item with an empty VisibleName get no label.
    PageFixture page({"P|", "P/Name|Value=\"x\"", "P/Locked|Value=\"y\" ReadOnly=\"true\"", "P/Flag|Type=\"bool\"",
                      "P/Empty|VisibleName=\"\" Value=\"z\""});
    auto label = [&](const QString &path) {
        return createItemLabel(page.model.get(), page.model->indexOfPath(path));
    };
    // The returned labels are owned by the test through unique_ptr.
    std::unique_ptr<QLabel> name(label(QStringLiteral("P/Name")));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("Name"));
    QVERIFY(name->isEnabled());
    std::unique_ptr<QLabel> locked(label(QStringLiteral("P/Locked")));
    QVERIFY(locked);
    QVERIFY(!locked->isEnabled());
    QVERIFY(!label(QStringLiteral("P/Flag")));
    QVERIFY(!label(QStringLiteral("P/Empty")));
}

void PropertyDialogTest::skippedRows()
{
    // Showing a category builds controls only for its direct leaf items. The nested category, its
    // inner item and the palette item get none, so exactly one control exists.
    PageFixture page({"P|Type=\"category\"", "P/Leaf|Value=\"1\"", "P/Nested|Type=\"category\"",
                      "P/Nested/Inner|Value=\"2\"", "P/Pal|Type=\"palette\""});
    page.model->showPage(QStringLiteral("P"), true);
    QVERIFY(page.control(QStringLiteral("P/Leaf")));
    QVERIFY(!page.control(QStringLiteral("P/Nested/Inner")));
    QVERIFY(!page.control(QStringLiteral("P/Nested")));
    QVERIFY(!page.control(QStringLiteral("P/Pal")));
    QCOMPARE(page.controlCount(), 1);
    // Showing the page also makes its row the model's current index.
    QCOMPARE(page.model->currentIndex(), page.model->indexOfPath(QStringLiteral("P")));
}

void PropertyDialogTest::categoryLayout_data()
{
    // A Horizontal category puts its items in one row; with right alignment a spacer comes first
    // and pushes the buttons right, while with left alignment a stretch comes last.
    QTest::addColumn<QString>("alignment");
    QTest::addColumn<bool>("spacerFirst");
    QTest::addColumn<bool>("stretchLast");
    QTest::newRow("right") << "right" << true << false;
    QTest::newRow("left") << "left" << false << true;
}

void PropertyDialogTest::categoryLayout()
{
    QFETCH(QString, alignment);
    QFETCH(bool, spacerFirst);
    QFETCH(bool, stretchLast);
    PageFixture page({QStringLiteral("P|Type=\"category\" layout=\"Horizontal\" alignment=\"%1\"").arg(alignment),
                      "P/A|Type=\"button\"", "P/B|Type=\"button\""});
    page.model->showPage(QStringLiteral("P"), true);
    auto *top = qobject_cast<QVBoxLayout *>(page.owner.layout());
    QVERIFY(top);
    // The owner's vertical layout holds just the single horizontal row.
    QCOMPARE(top->count(), 1);
    auto *row = qobject_cast<QHBoxLayout *>(top->itemAt(0)->layout());
    QVERIFY(row);
    // The buttons sit side by side in the row.
    QCOMPARE(row->indexOf(page.control(QStringLiteral("P/A"))) + 1, row->indexOf(page.control(QStringLiteral("P/B"))));
    // spacerItem() is null for widget items, so it tells a spacer apart from a button at either
    // end of the row.
    QSpacerItem *first = row->itemAt(0)->spacerItem();
    QCOMPARE(first != nullptr, spacerFirst);
    QSpacerItem *last = row->itemAt(row->count() - 1)->spacerItem();
    QCOMPARE(last != nullptr, stretchLast);
}

void PropertyDialogTest::showPageReusesControls()
{
    PageFixture page({"P|Type=\"category\"", "P/A|Value=\"1\"", "P/B|Type=\"int\" Value=\"2\""});
    page.model->showPage(QStringLiteral("P"), true);
    // QPointer turns null if its widget is destroyed, so the later compares prove the controls
    // were reused, not rebuilt.
    QPointer<QWidget> a = page.control(QStringLiteral("P/A"));
    QPointer<QWidget> b = page.control(QStringLiteral("P/B"));
    QVERIFY(a && b);
    QLayout *layout = page.owner.layout();

    // The same page without force is left as it is.
    page.model->showPage(QStringLiteral("P"), false);
    QCOMPARE(page.owner.layout(), layout);

    // Five forced rebuilds still leave two controls and two labels, so rebuilding neither
    // duplicates widgets nor leaves reused controls hidden.
    for (int i = 0; i < 5; ++i)
        page.model->showPage(QStringLiteral("P"), true);
    QVERIFY(page.owner.layout() != nullptr);
    QCOMPARE(page.control(QStringLiteral("P/A")), a.data());
    QCOMPARE(page.control(QStringLiteral("P/B")), b.data());
    QCOMPARE(page.controlCount(), 2);
    QCOMPARE(page.owner.findChildren<QLabel *>().size(), 2);
    QVERIFY(a->isVisibleTo(&page.owner));
}

void PropertyDialogTest::rebuiltPageKeepsStates()
{
    // A forced rebuild over existing controls must keep the read-only state and the radio check
    // marks, and must write nothing back to the source.
    PageFixture page({"P|Type=\"category\"", "P/Locked|Value=\"1\" ReadOnly=\"true\"",
                      "P/On|Type=\"radio\" Value=\"true\"",
                      "P/Off|Type=\"radio\" Value=\"false\""});
    page.model->showPage(QStringLiteral("P"), true);
    page.model->showPage(QStringLiteral("P"), true);
    QWidget *locked = page.control(QStringLiteral("P/Locked"));
    QVERIFY(locked);
    QVERIFY(locked->isVisibleTo(&page.owner));
    QVERIFY(!locked->isEnabled());
    auto *on = qobject_cast<QRadioButton *>(page.control(QStringLiteral("P/On")));
    auto *off = qobject_cast<QRadioButton *>(page.control(QStringLiteral("P/Off")));
    QVERIFY(on && off);
    QVERIFY(on->isChecked());
    QVERIFY(!off->isChecked());
    QVERIFY(page.log.writes.isEmpty());
}

// Each change of control kind gets a fresh control: spin box, then combo for *VARIES*, then a spin
// box again with the new range 0..9 and value 5.
void PropertyDialogTest::changedKindGetsNewControl()
{
    PageFixture page({"P|Type=\"category\"", "P/X|Type=\"int\" Value=\"1\""});
    page.model->showPage(QStringLiteral("P"), true);
    QVERIFY(qobject_cast<QSpinBox *>(page.control(QStringLiteral("P/X"))));
    QVERIFY(page.model->setXml(propertyXml({"P|Type=\"category\"", "P/X|Type=\"int\" Value=\"*VARIES*\""})));
    page.model->showPage(QStringLiteral("P"), true);
    QVERIFY(qobject_cast<QComboBox *>(page.control(QStringLiteral("P/X"))));
    QVERIFY(page.model->setXml(propertyXml({"P|Type=\"category\"", "P/X|Type=\"int\" Value=\"5\" Min=\"0\" Max=\"9\""})));
    page.model->showPage(QStringLiteral("P"), true);
    auto *spin = qobject_cast<QSpinBox *>(page.control(QStringLiteral("P/X")));
    QVERIFY(spin);
    QCOMPARE(spin->maximum(), 9);
    QCOMPARE(spin->value(), 5);
    // Replaced controls are only gone once posted DeferredDelete events are delivered, so the
    // count is checked after flushing them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(page.controlCount(), 1);
}

void PropertyDialogTest::comboValueNotAChoice()
{
    // The value Other is not among the choices One and Two, yet a non-editable combo still shows
    // it.
    PageFixture page({"P|Type=\"category\"", "P/C|Type=\"combo\" Value=\"Other\" Values=\"|One|Two\""});
    page.model->showPage(QStringLiteral("P"), true);
    auto *combo = qobject_cast<QComboBox *>(page.control(QStringLiteral("P/C")));
    QVERIFY(combo);
    QVERIFY(!combo->isEditable());
    QCOMPARE(combo->currentText(), QStringLiteral("Other"));
    // A rebuild shows it again and nothing was written.
    page.model->showPage(QStringLiteral("P"), true);
    QCOMPARE(combo->currentText(), QStringLiteral("Other"));
    // Three items means the two choices plus Other once; the rebuild did not add it a second time.
    QCOMPARE(combo->count(), 3);
    // Queued events are delivered first, so a write queued during the rebuild would show up here.
    QCoreApplication::processEvents();
    QVERIFY(page.log.writes.isEmpty());
    // Index 1 is Two, and the write is checked at once, without processing events.
    combo->setCurrentIndex(1);
    QCOMPARE(page.log.writes, QStringList{"P/C=Two"});
}

void PropertyDialogTest::radioGroups()
{
    // P/G1 and P/G2 are separate groups; only G1 is shown as a page.
    PageFixture page({"P|Type=\"category\"", "P/G1|Type=\"category\"", "P/G2|Type=\"category\"",
                      "P/G1/A|Type=\"radio\" Value=\"true\"", "P/G1/B|Type=\"radio\" Value=\"false\"",
                      "P/G2/C|Type=\"radio\" Value=\"true\""});
    page.model->showPage(QStringLiteral("P/G1"), true);
    auto *a = qobject_cast<QRadioButton *>(page.control(QStringLiteral("P/G1/A")));
    auto *b = qobject_cast<QRadioButton *>(page.control(QStringLiteral("P/G1/B")));
    QVERIFY(a && b);
    // Another group's radio button in the same widget is not unchecked by this group.
    auto *c = qobject_cast<QRadioButton *>(
        createPropControl(page.model.get(), page.model->indexOfPath(QStringLiteral("P/G2/C")).sibling(0, 1)));
    QVERIFY(c);
    QVERIFY(c->isChecked());
    // Clicking B unchecks A but leaves C checked, and both writes arrive, A's first.
    b->click();
    QCoreApplication::processEvents();
    QVERIFY(!a->isChecked());
    QVERIFY(c->isChecked());
    QCOMPARE(page.log.writes, (QStringList{"P/G1/A=false", "P/G1/B=true"}));
}

void PropertyDialogTest::sameNamedTreeSiblings()
{
    // Two items share the visible name Same; each tree item carries its own path in Qt::UserRole,
    // so both are kept and T/b keeps its own child.
    PageFixture page({"T|Type=\"tree\"", "T/a|VisibleName=\"Same\"", "T/b|VisibleName=\"Same\"",
                      "T/b/c|VisibleName=\"Inner\""});
    page.model->showPage(QStringLiteral("T"), true);
    auto *tree = qobject_cast<QTreeWidget *>(page.control(QStringLiteral("T")));
    QVERIFY(tree);
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->data(0, Qt::UserRole).toString(), QStringLiteral("T/a"));
    QCOMPARE(tree->topLevelItem(1)->data(0, Qt::UserRole).toString(), QStringLiteral("T/b"));
    QCOMPARE(tree->topLevelItem(1)->childCount(), 1);
    // With no item marked current, the first one becomes current.
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
}

void PropertyDialogTest::treeItemsFollowTheModel()
{
    // After the reload, T/a is renamed and T/c is gone. The same tree widget and the same first
    // item are expected, updated in place rather than rebuilt.
    PageFixture page({"T|Type=\"tree\"", "T/a|VisibleName=\"One\"", "T/b|VisibleName=\"Two\"", "T/c|"});
    page.model->showPage(QStringLiteral("T"), true);
    auto *tree = qobject_cast<QTreeWidget *>(page.control(QStringLiteral("T")));
    QVERIFY(tree);
    QTreeWidgetItem *first = tree->topLevelItem(0);
    QVERIFY(page.model->setXml(propertyXml({"T|Type=\"tree\"", "T/a|VisibleName=\"Renamed\"", "T/b|VisibleName=\"Two\""})));
    page.model->showPage(QStringLiteral("T"), true);
    QCOMPARE(page.control(QStringLiteral("T")), tree);
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0), first);
    QCOMPARE(first->text(0), QStringLiteral("Renamed"));
}

void PropertyDialogTest::editReachesSource()
{
    PageFixture page({"P|Type=\"category\"", "P/Name|Value=\"old\"", "P/Flag|Type=\"bool\" Value=\"false\""});
    page.model->showPage(QStringLiteral("P"), true);
    auto *edit = qobject_cast<QLineEdit *>(page.control(QStringLiteral("P/Name")));
    auto *check = qobject_cast<QCheckBox *>(page.control(QStringLiteral("P/Flag")));
    QVERIFY(edit && check);
    // setText alone writes nothing; the line edit writes once editingFinished is emitted, while
    // the check box write arrives after events are processed, in that order.
    edit->setText(QStringLiteral("new"));
    emit edit->editingFinished();
    check->setChecked(true);
    QCoreApplication::processEvents();
    QCOMPARE(page.log.writes, (QStringList{"P/Name=new", "P/Flag=true"}));
}

void PropertyDialogTest::rebuildRequestedDuringBuild()
{
    // A model whose owner rebuilds it again while a build is running (as a source refreshing
    // from inside would): the second build waits for the first and then runs once.
    PageFixture page({"P|Type=\"category\"", "P/A|Value=\"1\"", "Q|Type=\"category\"", "Q/B|Value=\"2\""});
    // Counts how often the lambda runs; it runs once, when the probe label is destroyed.
    int builds = 0;
    page.model->showPage(QStringLiteral("P"), true);
    QLabel *probe = page.owner.findChild<QLabel *>();
    QVERIFY(probe);
    // Deleting the old label happens inside the next build: ask for page Q from there.
    QObject::connect(probe, &QObject::destroyed, page.model.get(), [&] {
        ++builds;
        page.model->showPage(QStringLiteral("Q"), true);
    });
    // This forced rebuild of P destroys the probe and so asks for Q mid-build; the end state must
    // be page Q, current and visible.
    page.model->showPage(QStringLiteral("P"), true);
    QCOMPARE(builds, 1);
    QCOMPARE(page.model->currentIndex(), page.model->indexOfPath(QStringLiteral("Q")));
    QVERIFY(page.control(QStringLiteral("Q/B")));
    QVERIFY(page.control(QStringLiteral("Q/B"))->isVisibleTo(&page.owner));
    // P/A still exists after the switch, only hidden, so control() is not null here.
    QVERIFY(!page.control(QStringLiteral("P/A"))->isVisibleTo(&page.owner));
}

void PropertyDialogTest::previewFileDialog()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The image is 40 by 20, which is a 2:1 proportion.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picture = folder.filePath(QStringLiteral("wide.png"));
    QVERIFY(image.save(picture));
    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    PreviewFileDialog dialog(nullptr, QString(), folder.path());
    QLabel *preview = dialog.previewLabel();
    // The label's size is the box the preview is scaled into.
    preview->resize(200, 200);
    dialog.OnCurrentChanged(picture);
    // Scaled to the label, keeping its proportions.
    QCOMPARE(preview->pixmap()->size(), QSize(200, 100));
    // A file that does not load as an image replaces the preview with the text "not an image".
    dialog.OnCurrentChanged(text);
    QCOMPARE(preview->text(), QStringLiteral("not an image"));
}

// A push button is an action: every click reaches the source, whatever the value was.
void PropertyDialogTest::buttonClicksReachSource()
{
    // Value "true" is written on each click. The two identical writes stay separate entries, so a
    // repeated value is not dropped.
    PageFixture page({"P|Type=\"category\"", "P/Apply|Type=\"button\" Value=\"true\""});
    page.model->showPage(QStringLiteral("P"), true);
    auto *button = qobject_cast<QPushButton *>(page.control(QStringLiteral("P/Apply")));
    QVERIFY(button);
    button->click();
    QCoreApplication::processEvents();
    button->click();
    QCoreApplication::processEvents();
    QCOMPARE(page.log.writes, (QStringList{"P/Apply=true", "P/Apply=true"}));
}

void PropertyDialogTest::endingDeliversEdits_data()
{
    // Columns: the control's path, the typed text, how the dialog is ended, the expected writes
    // and the expected dialog result.
    addEndingColumns();

    const QString name = QStringLiteral("P/Name");
    const QStringList renamed{"P/Name=new"};
    const int accepted = QDialog::Accepted;
    const int rejected = QDialog::Rejected;
    // Return, keypad Enter and a click on OK all accept the dialog and still deliver the typed
    // text.
    QTest::newRow("line edit, Return") << name << "new" << Ending::Return << renamed << accepted;
    QTest::newRow("line edit, keypad Enter") << name << "new" << Ending::KeypadEnter << renamed << accepted;
    QTest::newRow("line edit, quick click on OK") << name << "new" << Ending::ClickButton << renamed << accepted;
    QTest::newRow("spin box, Return") << "P/Count"
                                      << "12" << Ending::Return << QStringList{"P/Count=12"} << accepted;
    // Escape rejects and nothing is written; with Tab first the edit is delivered when focus
    // leaves, then Escape rejects.
    QTest::newRow("line edit, Escape") << name << "new" << Ending::Escape << QStringList() << rejected;
    QTest::newRow("line edit, Tab, Escape") << name << "new" << Ending::TabThenEscape << renamed << rejected;
}

// A source's widget in a dialog with OK and Cancel: typing and ending the dialog at once writes
// the value before the dialog, deleted right after it ends, takes the queued edit with it.
void PropertyDialogTest::endingDeliversEdits()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(Ending, ending);
    QFETCH(QStringList, writes);
    QFETCH(int, result);

    // The log and model are declared before the dialog, so a dialog still alive at scope end is
    // destroyed before them.
    WriteLog log;
    std::shared_ptr<OdqPropertyModel> model = createPropertyModel();
    auto dialog = std::make_unique<OdqPropertyDialog>();
    // Adding the owner to the dialog's layout makes it a child of the dialog, which then deletes
    // it.
    auto *owner = new QWidget;
    dialog->addWidget(owner);
    dialog->addButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    model->setOwnerView(owner);
    model->setCallbackContext(&log);
    model->setSetValueCallback(&WriteLog::setValue);
    QVERIFY(model->setXml(propertyXml({"P|Type=\"category\"", "P/Name|Value=\"old\"",
                                       "P/Count|Type=\"int\" Value=\"3\""})));
    model->showPage(QStringLiteral("P"), true);
    dialog->show();
    // Keys reach the dialog only once it is the active window; kEventWait bounds how long the wait
    // may take.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get(), kEventWait));
    QWidget *edited = owner->findChild<QWidget *>(control);
    QVERIFY(edited && edited->isVisible());

    QAbstractButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    // The helper types, ends the dialog and deletes it, returning the dialog's result; the writes
    // must already be in the log by then.
    QCOMPARE(typeEndAndDelete(dialog, edited, typed, ending, ok), result);
    QCOMPARE(log.writes, writes);
}

// Filling a tree widget from the model, the first time and again, reports no current item to
// the source: only the person choosing an item does.
void PropertyDialogTest::treeFillReportsNoCurrentItem()
{
    // IsCurrent marks the item to make current: T/b now, T/c after the reload.
    PageFixture page({"T|Type=\"tree\"", "T/a|VisibleName=\"One\"", "T/b|VisibleName=\"Two\" IsCurrent=\"true\"",
                      "T/c|VisibleName=\"Three\""});
    // The owner gets a size so that the tree's items have an area that can be clicked.
    page.owner.resize(300, 200);
    page.model->showPage(QStringLiteral("T"), true);
    auto *tree = qobject_cast<QTreeWidget *>(page.control(QStringLiteral("T")));
    QVERIFY(tree);
    QCOMPARE(tree->currentItem(), tree->topLevelItem(1));
    QVERIFY(page.model->setXml(propertyXml({"T|Type=\"tree\"", "T/a|VisibleName=\"One\"",
                                            "T/b|VisibleName=\"Two\"",
                                            "T/c|VisibleName=\"Three\" IsCurrent=\"true\""})));
    page.model->showPage(QStringLiteral("T"), true);
    QCOMPARE(tree->currentItem(), tree->topLevelItem(2));
    // Queued events are delivered first, so a current-item report queued by either fill would be
    // caught.
    QCoreApplication::processEvents();
    QCOMPARE(page.log.writes, QStringList());

    page.owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.owner, kEventWait));
    // visualItemRect is in viewport coordinates, so the click is sent to the viewport.
    const QRect first = tree->visualItemRect(tree->topLevelItem(0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    QCoreApplication::processEvents();
    // A real click on T/a is reported with the text <setCurrent>.
    QCOMPARE(page.log.writes, QStringList{"T/a=<setCurrent>"});
}

// A QApplication is created by hand because the tests build widgets. The moc include at the end is
// needed because the Q_OBJECT class is declared in this .cpp file.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    PropertyDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_propertydialog.moc"
