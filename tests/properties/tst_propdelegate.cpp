// The cell delegates of property trees, palettes and grids: which editor a property gets, what it
// lists, that a user's edit reaches the source exactly once, and which clicks toggle or choose.

#include "ModelFixtures.h"

#include "OdqGridProxyModel.h"
#include "OdqPropControlOdColor.h"
#include "OdqPropControls.h"
#include "OdqPropDelegate.h"
#include "OdqPropertyModel.h"
#include "OdqValueTexts.h"

#include <IqPropControl.h>
#include <QVeskModal.h>

#include <QLineEdit>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

#include <cmath>
#include <memory>
#include "EventWait.h"

using namespace vesk_qt_ui_core;

namespace {

// A property model filled from property lines whose edits are recorded and not applied, so the
// value texts stay as they were (as when the source has not refilled the model yet).
class Fixture
{
public:
    // Puts `attributes` on the property G/R1/P, with a string sibling G/R1/Q, under a grid G.
    explicit Fixture(const QString &attributes)
    {
        // The model calls static functions with this fixture as the context pointer; the callbacks
        // are registered before setXml loads the lines.
        model.setCallbackContext(this);
        model.setSetValueCallback(&Fixture::setValue);
        model.setGetValuesCallback(&Fixture::getValues);
        // Each string is a path and its attributes joined by a bar: G is a grid, G/R1 its row, and
        // P and Q that row's properties. loaded records whether setXml accepted the lines.
        loaded = model.setXml(propertyXml({QStringLiteral("G|Type=\"grid\""), QStringLiteral("G/R1|"),
                                           QStringLiteral("G/R1/P|") + attributes,
                                           QStringLiteral("G/R1/Q|Type=\"string\" Value=\"q\"")}));
    }

    // Column 0 holds a property's name and column 1 its value, so the value cell is the column-1
    // sibling of the path's index.
    QModelIndex valueCell(const QString &path = QStringLiteral("G/R1/P")) const
    {
        const QModelIndex index = model.indexOfPath(path);
        return index.sibling(index.row(), 1);
    }

    OdqPropertyModel model;
    bool loaded = false;
    // Every write request as path=text, in order; tests compare this list to count writes and
    // check what was written.
    QStringList calls;
    // Entries the source offers through the values callback; empty unless a test sets them.
    QStringList choices;

private:
    // Records the write and reports success without touching the model, so the cell keeps its old
    // text through any later commit.
    static bool setValue(void *context, const QString &path, const QString &text)
    {
        static_cast<Fixture *>(context)->calls << path + QLatin1Char('=') + text;
        return true;
    }
    // Returns the test's choices without icon texts, and returns false when that list is empty.
    static bool getValues(void *context, const QString &, QStringList &values, QStringList &iconTexts)
    {
        values = static_cast<Fixture *>(context)->choices;
        iconTexts.clear();
        return !values.isEmpty();
    }
};

enum ViewKind { Tree, Palette, Grid };

// The fixture's model shown in a tree, a palette or a grid with the delegate each uses.
class Shown
{
public:
    // A grid shows the children of G as a table through a proxy, with R1 as its only row and one
    // column per property. The table gets an OdqGridProxyDelegate owned by the view.
    Shown(Fixture &fixture, ViewKind kind)
    {
        if (kind == Grid) {
            grid.reset(new OdqGridProxyModel(nullptr, &fixture.model));
            grid->setSourceIndex(fixture.model.indexOfPath(QStringLiteral("G")));
            view.reset(new QTableView);
            view->setModel(grid.get());
            view->setItemDelegate(new OdqGridProxyDelegate(grid.get(), view.get()));
            return;
        }
        // Tree and palette show the model directly, fully expanded so the row of P is laid out,
        // with an OdqPropDelegate parented to the view.
        view.reset(kind == Palette ? new OdqPropPaletteView : new QTreeView);
        auto *tree = static_cast<QTreeView *>(view.get());
        tree->setModel(&fixture.model);
        tree->expandAll();
        tree->setItemDelegate(new OdqPropDelegate(tree));
        // Only the palette registers as the model's owner view, which paletteIsKnownByItsClass
        // shows is enough for isPaletteOwned.
        if (kind == Palette)
            fixture.model.setOwnerView(tree);
    }

    // The view's index of the value cell of G/R1/`name`.
    QModelIndex cell(const Fixture &fixture, const QString &name = QStringLiteral("P")) const
    {
        if (!grid)
            return fixture.valueCell(QStringLiteral("G/R1/") + name);
        // In a grid the cell sits in row 0, the only row, at the column named after the property.
        return grid->index(0, grid->columnNames().indexOf(name));
    }

    // Opens the editor of the cell the way a user's edit trigger does.
    QWidget *openEditor(const QModelIndex &cell)
    {
        // The cell is made current first, as a user selects it before editing. indexWidget then
        // gives the open editor, or null if none opened.
        view->setCurrentIndex(cell);
        view->edit(cell);
        return view->indexWidget(cell);
    }

    void showOnScreen()
    {
        // A fixed size and an exposed window give the rows real visual rects that the clicks can
        // hit.
        view->resize(480, 320);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get(), kEventWait));
    }

    std::unique_ptr<OdqGridProxyModel> grid;
    std::unique_ptr<QAbstractItemView> view;
};

// Focus leaving an editor for another window, as when the user clicks elsewhere.
void loseFocus(QWidget *editor)
{
    // sendEvent delivers the event straight to the editor and returns afterwards, so its focus
    // handling has run before the test checks the writes.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(editor, &out);
}

// The user picks the entry below the current one with the keyboard, which Qt reports as `activated`.
void pickNext(QComboBox *combo)
{
    QTest::keyClick(combo, Qt::Key_Down);
}

// What the user does in an editor: "" nothing, "next" the next combo entry without `activated`
// (a wheel turn), anything else is typed over the editor's text.
void change(QWidget *editor, const QString &action)
{
    // An empty action leaves the editor as it is.
    if (action.isEmpty())
        return;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // setCurrentIndex changes the entry without the activated signal that a key or click
        // emits, so any write must come from the focus leaving.
        if (action == QLatin1String("next"))
            combo->setCurrentIndex(combo->currentIndex() + 1);
        else
            combo->setEditText(action);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(action);
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setValue(action.toInt());
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        spin->setValue(action.toDouble());
    }
}

// Item texts of a combo in order, empty ones included, so whole lists can be compared.
QStringList entries(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Answers every modal request with one answer and records the requests.
class ModalScope
{
public:
    // Keeps whole requests, not just their kinds, so tests can read the folder and colour each
    // chooser was asked to start with.
    explicit ModalScope(ModalAnswer answer)
    {
        m_previous = setModalHandler([this, answer](const ModalRequest &request) {
            requests << request;
            return answer;
        });
    }
    // Restoring the previous handler when the scope ends keeps this answer from reaching other
    // tests.
    ~ModalScope() { setModalHandler(m_previous); }
    QList<ModalRequest> requests;

private:
    ModalHandler m_previous;
};

enum Gesture { LeftClick, RightClick, DoubleClick, PressHereReleaseThere };

// Mouse gestures as Qt delivers them to a view's viewport; a double-click arrives as press,
// release, double-click, release.
void perform(Gesture gesture, QWidget *viewport, const QPoint &at, const QPoint &elsewhere)
{
    switch (gesture) {
    case LeftClick:
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        break;
    case RightClick:
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
        break;
    case DoubleClick:
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        break;
    case PressHereReleaseThere:
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        // The press lands on the value cell and the release on the Q cell; the clicks tests expect
        // neither a write nor a chooser from this.
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, elsewhere);
        break;
    }
}

// Attribute text appended to a type's attributes in every row named varying.
const char kVaries[] = "Value=\"*VARIES*\"";

} // namespace

// Lets ViewKind and Gesture serve as QTest data columns.
Q_DECLARE_METATYPE(ViewKind)
Q_DECLARE_METATYPE(Gesture)

class PropDelegateTest : public QObject
{
    Q_OBJECT
private slots:
    void paletteIsKnownByItsClass();
    void createEditor_data();
    void createEditor();
    void listsAndCurrentEntry_data();
    void listsAndCurrentEntry();
    void spinBoxesKeepTheValue_data();
    void spinBoxesKeepTheValue();
    void onePickOneWrite_data();
    void onePickOneWrite();
    void focusOut_data();
    void focusOut();
    void clicks_data();
    void clicks();
    void choosersStartAtTheValue();
    void gridDelegateIsOwned();
};

void PropDelegateTest::paletteIsKnownByItsClass()
{
    // Owning the model by an OdqPropPaletteView is enough for the model to report itself
    // palette-owned, without any view being shown.
    Fixture fixture(QStringLiteral("Type=\"string\""));
    OdqPropPaletteView view;
    fixture.model.setOwnerView(&view);
    QVERIFY(fixture.model.isPaletteOwned());
}

void PropDelegateTest::createEditor_data()
{
    // editorClass is the class createEditor must return, or empty when no editor may be made.
    // editable applies to combo editors and step to spin boxes. Step loses its sign (-0.5 gives
    // 0.5, -2 gives 2), an int without Step steps by 1, and both an int with Step 0 and a double
    // without Step fall back to a line edit.
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("editorClass");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<double>("step");

    const QString none;
    QTest::newRow("string") << "Type=\"string\" Value=\"abc\"" << "QLineEdit" << false << 0.0;
    QTest::newRow("unknown type") << "Type=\"nonesuch\" Value=\"abc\"" << "QLineEdit" << false << 0.0;
    QTest::newRow("double without Step") << "Type=\"double\" Value=\"1.5\"" << "QLineEdit" << false << 0.0;
    QTest::newRow("double Step -0.5") << "Type=\"double\" Value=\"1.5\" Step=\"-0.5\""
                                      << "OdqPropControlDoubleSpinBox" << false << 0.5;
    QTest::newRow("angle Step 15") << "Type=\"angle\" Value=\"30\" Step=\"15\"" << "OdqPropControlDoubleSpinBox"
                                   << false << 15.0;
    QTest::newRow("distance Step 0.1") << "Type=\"distance\" Value=\"2\" Step=\"0.1\""
                                       << "OdqPropControlDoubleSpinBox" << false << 0.1;
    QTest::newRow("int default Step") << "Type=\"int\" Value=\"3\"" << "OdqPropControlSpinBox" << false << 1.0;
    QTest::newRow("int Step -2") << "Type=\"int\" Value=\"3\" Step=\"-2\"" << "OdqPropControlSpinBox" << false
                                 << 2.0;
    QTest::newRow("int Step 0") << "Type=\"int\" Value=\"3\" Step=\"0\"" << "QLineEdit" << false << 0.0;
    QTest::newRow("combo") << "Type=\"combo\" Value=\"a\" Values=\",a,b\"" << "OdqPropControlComboBox" << false
                           << 0.0;
    QTest::newRow("linetype") << "Type=\"linetype\" Value=\"ByLayer\"" << "OdqPropControlComboBox" << false << 0.0;
    QTest::newRow("lineweight") << "Type=\"lineweight\" Value=\"ByLayer\"" << "OdqPropControlComboBox" << false
                                << 0.0;
    QTest::newRow("transparency") << "Type=\"transparency\" Value=\"ByLayer\"" << "OdqPropControlComboBox"
                                  << false << 0.0;
    QTest::newRow("odcolor") << "Type=\"odcolor\" Value=\"red\"" << "OdqPropControlOdColor" << false << 0.0;
    // A varying colour keeps the colour editor, not editable. The other varying types get an
    // editable combo instead, even a double with a Step.
    QTest::newRow("varying odcolor") << QStringLiteral("Type=\"odcolor\" ") + kVaries << "OdqPropControlOdColor"
                                     << false << 0.0;
    QTest::newRow("varying combo") << QStringLiteral("Type=\"combo\" Values=\",a,b\" ") + kVaries
                                   << "OdqPropControlComboBox" << true << 0.0;
    QTest::newRow("varying string") << QStringLiteral("Type=\"string\" ") + kVaries << "OdqPropControlComboBox"
                                    << true << 0.0;
    QTest::newRow("varying double with Step") << QStringLiteral("Type=\"double\" Step=\"1\" ") + kVaries
                                              << "OdqPropControlComboBox" << true << 0.0;
    // These types get no editor from createEditor; the clicks tests show the first three handled
    // by clicks on the cell instead.
    QTest::newRow("pictured bool") << "Type=\"boolpictured\" Value=\"true\"" << none << false << 0.0;
    QTest::newRow("folder") << "Type=\"folder\" Value=\"/tmp\"" << none << false << 0.0;
    QTest::newRow("colorref") << "Type=\"colorref\" Value=\"255\"" << none << false << 0.0;
    QTest::newRow("tree") << "Type=\"tree\" Value=\"x\"" << none << false << 0.0;
    QTest::newRow("palette") << "Type=\"palette\" Value=\"x\"" << none << false << 0.0;
    // Read-only and disabled properties get no editor whatever their type, whether the flag reads
    // true or 1.
    QTest::newRow("read-only string") << "Type=\"string\" Value=\"abc\" ReadOnly=\"true\"" << none << false << 0.0;
    QTest::newRow("read-only combo") << "Type=\"combo\" Value=\"a\" Values=\",a,b\" ReadOnly=\"true\"" << none
                                     << false << 0.0;
    QTest::newRow("read-only varying combo") << QStringLiteral("Type=\"combo\" ReadOnly=\"1\" ") + kVaries << none
                                             << false << 0.0;
    QTest::newRow("disabled int") << "Type=\"int\" Value=\"3\" Enabled=\"false\"" << none << false << 0.0;
    QTest::newRow("disabled odcolor") << "Type=\"odcolor\" Value=\"red\" Enabled=\"false\"" << none << false << 0.0;
}

void PropDelegateTest::createEditor()
{
    QFETCH(QString, attributes);
    QFETCH(QString, editorClass);
    QFETCH(bool, editable);
    QFETCH(double, step);

    Fixture fixture(attributes);
    QVERIFY(fixture.loaded);
    const QModelIndex cell = fixture.valueCell();
    OdqPropDelegate delegate;
    QWidget parent;
    QWidget *editor = delegate.createEditor(&parent, QStyleOptionViewItem(), cell);
    // A missing editor is compared as an empty class name, so rows expecting none are checked by
    // the same comparison.
    QCOMPARE(editor ? QString::fromLatin1(editor->metaObject()->className()) : QString(), editorClass);
    if (!editor)
        return;
    QCOMPARE(editor->parentWidget(), &parent);
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        QCOMPARE(combo->isEditable(), editable);
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        QCOMPARE(spin->singleStep(), int(step));
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor))
        QCOMPARE(spin->singleStep(), step);
    // Every control editor knows the property it edits.
    if (IqPropControl *control = getIqPropControl(editor))
        QCOMPARE(control->index(), cell);
    // No editor at all for an index outside a property model or without item.
    QVERIFY(!delegate.createEditor(&parent, QStyleOptionViewItem(), QModelIndex()));
}

void PropDelegateTest::listsAndCurrentEntry_data()
{
    // Values begins with its own separator, a comma or a bar, so an empty part between two bars is
    // a real empty entry. A value off the list leaves the current text empty. A varying value puts
    // *VARIES* first in a Values list but adds nothing to the source's choices. The colour list
    // inserts an off-list value just before Select Color....
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("current");

    // Value B picks the entry b, since matching ignores case.
    QTest::newRow("Values") << "Type=\"combo\" Value=\"B\" Values=\",a,b,c\"" << QStringList()
                            << QStringList{"a", "b", "c"} << "b";
    QTest::newRow("Values with an empty part") << "Type=\"combo\" Value=\"\" Values=\"|x||z\"" << QStringList()
                                               << QStringList{"x", "", "z"} << "";
    QTest::newRow("choices of the source") << "Type=\"combo\" Value=\"two\"" << QStringList{"one", "two"}
                                           << QStringList{"one", "two"} << "two";
    QTest::newRow("value not in the list") << "Type=\"combo\" Value=\"zzz\" Values=\",a,b\"" << QStringList()
                                           << QStringList{"a", "b"} << "";
    QTest::newRow("varying yes/no") << QStringLiteral("Type=\"combo\" Values=\",Yes,No\" ") + kVaries
                                    << QStringList() << QStringList{"*VARIES*", "Yes", "No"} << "*VARIES*";
    QTest::newRow("varying, choices of the source") << QStringLiteral("Type=\"combo\" ") + kVaries
                                                    << QStringList{"Yes", "No"} << QStringList{"Yes", "No"}
                                                    << "*VARIES*";
    // The expected lineweight entries come from lineweightList rather than being written out.
    QStringList lineweights;
    lineweightList(lineweights);
    QTest::newRow("lineweight") << "Type=\"lineweight\" Value=\"0.25 mm\"" << QStringList() << lineweights
                                << "0.25 mm";
    // Without a drawing the by-layer entry reads ByLevel.
    QTest::newRow("transparency") << "Type=\"transparency\" Value=\"30\"" << QStringList()
                                  << QStringList{"ByLevel", "ByBlock", "0",  "10", "20", "30", "40",
                                                 "50",      "60",      "70", "80", "90", "100"}
                                  << "30";
    // Without a drawing there are no linetypes to list, so the combo is empty and shows no current
    // text.
    QTest::newRow("linetype without a drawing") << "Type=\"linetype\" Value=\"ByLayer\"" << QStringList()
                                                << QStringList() << "";
    QTest::newRow("Values win over the type's list") << "Type=\"lineweight\" Value=\"Thin\" Values=\",Thin,Thick\""
                                                     << QStringList() << QStringList{"Thin", "Thick"} << "Thin";
    QTest::newRow("odcolor") << "Type=\"odcolor\" Value=\"blue\"" << QStringList()
                             << QStringList{"ByLayer", "ByBlock", "red", "yellow", "green", "cyan", "blue", "magenta",
                                            "white", "Select Color..."}
                             << "blue";
    QTest::newRow("odcolor not in the list") << "Type=\"odcolor\" Value=\"1,2,3\"" << QStringList()
                                             << QStringList{"ByLayer", "ByBlock", "red", "yellow", "green", "cyan",
                                                            "blue", "magenta", "white", "1,2,3", "Select Color..."}
                                             << "1,2,3";
    QTest::newRow("varying odcolor") << QStringLiteral("Type=\"odcolor\" ") + kVaries << QStringList()
                                     << QStringList{"*VARIES*", "ByLayer", "ByBlock", "red", "yellow", "green", "cyan",
                                                    "blue", "magenta", "white", "Select Color..."}
                                     << "*VARIES*";
}

void PropDelegateTest::listsAndCurrentEntry()
{
    QFETCH(QString, attributes);
    QFETCH(QStringList, choices);
    QFETCH(QStringList, expected);
    QFETCH(QString, current);

    Fixture fixture(attributes);
    fixture.choices = choices;
    const QModelIndex cell = fixture.valueCell();
    OdqPropDelegate delegate;
    QWidget parent;
    auto *combo = qobject_cast<QComboBox *>(delegate.createEditor(&parent, QStyleOptionViewItem(), cell));
    QVERIFY(combo);
    // setEditorData fills the entries and picks the current one; the freshly created combo is not
    // compared before that.
    delegate.setEditorData(combo, cell);
    QCOMPARE(entries(combo), expected);
    QCOMPARE(combo->currentText(), current);
    // The view fills an open editor again on every refresh: the entries are not repeated.
    delegate.setEditorData(combo, cell);
    QCOMPARE(entries(combo), expected);
    QCOMPARE(combo->currentText(), current);
    // Filling writes nothing.
    QVERIFY(fixture.calls.isEmpty());
}

void PropDelegateTest::spinBoxesKeepTheValue_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("userValue");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QStringList>("calls");

    // With Step 0.5, one step up turns -12.5 into -12 and 1.23456 into 1.73456, keeping every
    // digit, and a step of 0.001 on 2 gives 2.001. Rows that end on the value they started from,
    // including a step up then down and 1e20 left alone, expect no write.
    const QString negative = QStringLiteral("Type=\"double\" Step=\"0.5\" Value=\"-12.5\"");
    const QString precise = QStringLiteral("Type=\"double\" Step=\"0.5\" Value=\"1.23456\"");
    QTest::newRow("-12.5 untouched") << negative << -12.5 << QString() << 0 << QStringList();
    QTest::newRow("-12.5 stepped up and down") << negative << -12.5 << QString() << 0 << QStringList();
    QTest::newRow("-12.5 typed over 3") << "Type=\"double\" Step=\"0.5\" Value=\"3\"" << 3.0 << "-12.5" << 0
                                        << QStringList{"G/R1/P=-12.5"};
    QTest::newRow("-12.5 stepped up") << negative << -12.5 << QString() << 1 << QStringList{"G/R1/P=-12"};
    QTest::newRow("1.23456 untouched") << precise << 1.23456 << QString() << 0 << QStringList();
    QTest::newRow("1.23456 stepped up") << precise << 1.23456 << QString() << 1 << QStringList{"G/R1/P=1.73456"};
    QTest::newRow("fine step on a coarse value") << "Type=\"double\" Step=\"0.001\" Value=\"2\"" << 2.0 << QString()
                                                 << 1 << QStringList{"G/R1/P=2.001"};
    QTest::newRow("big value") << "Type=\"distance\" Step=\"1\" Value=\"1e20\"" << 1e20 << QString() << 0
                               << QStringList();
    QTest::newRow("int untouched") << "Type=\"int\" Value=\"-7\"" << -7.0 << QString() << 0 << QStringList();
    // 2000000000 still fits in an int, so the typed value is written in full.
    QTest::newRow("int typed") << "Type=\"int\" Value=\"-7\"" << -7.0 << "2000000000" << 0
                               << QStringList{"G/R1/P=2000000000"};
}

void PropDelegateTest::spinBoxesKeepTheValue()
{
    QFETCH(QString, attributes);
    QFETCH(double, shown);
    QFETCH(QString, userValue);
    QFETCH(int, steps);
    QFETCH(QStringList, calls);

    Fixture fixture(attributes);
    const QModelIndex cell = fixture.valueCell();
    OdqPropDelegate delegate;
    QWidget parent;
    auto *spin = qobject_cast<QAbstractSpinBox *>(delegate.createEditor(&parent, QStyleOptionViewItem(), cell));
    QVERIFY(spin);
    delegate.setEditorData(spin, cell);
    if (auto *real = qobject_cast<QDoubleSpinBox *>(spin)) {
        // A double box must hold the value exactly, and its text must parse back to it, so no
        // digit of 1.23456 or -12.5 is cut to the box's decimals.
        QCOMPARE(real->value(), shown);
        // The text shows every digit of the value.
        QCOMPARE(real->text().toDouble(), shown);
    } else {
        // An int box is compared with the shown value cut to int.
        QCOMPARE(qobject_cast<QSpinBox *>(spin)->value(), int(shown));
    }
    change(spin, userValue);
    // Only this row steps up and back down, ending on -12.5 again, which must count as no change.
    if (QTest::currentDataTag() == QLatin1String("-12.5 stepped up and down")) {
        spin->stepBy(1);
        spin->stepBy(-1);
    }
    spin->stepBy(steps);
    // Commits as the view would. Afterwards the model still holds the old text, since the fixture
    // records writes without applying them.
    delegate.setModelData(spin, &fixture.model, cell);
    QCOMPARE(fixture.calls, calls);
    // A second commit of the same edit writes nothing.
    delegate.setModelData(spin, &fixture.model, cell);
    QCOMPARE(fixture.calls, calls);
}

void PropDelegateTest::onePickOneWrite_data()
{
    // Every view picks the entry after the current one: a to b, *VARIES* to Yes, red to yellow in
    // the colour list, and a to the empty entry, written as nothing after the equals sign.
    QTest::addColumn<ViewKind>("kind");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("written");

    const QString combo = QStringLiteral("Type=\"combo\" Value=\"a\" Values=\",a,b,c\"");
    const QString color = QStringLiteral("Type=\"odcolor\" Value=\"red\"");
    const QString varies = QStringLiteral("Type=\"combo\" Values=\",Yes,No\" ") + kVaries;
    for (ViewKind kind : {Tree, Palette, Grid}) {
        const char *name = kind == Tree ? "tree" : kind == Palette ? "palette" : "grid";
        QTest::addRow("%s combo", name) << kind << combo << "G/R1/P=b";
        QTest::addRow("%s varying yes/no", name) << kind << varies << "G/R1/P=Yes";
        QTest::addRow("%s odcolor", name) << kind << color << "G/R1/P=yellow";
        // An empty entry among the choices is a value too.
        QTest::addRow("%s empty choice", name) << kind << "Type=\"combo\" Value=\"a\" Values=\",a,,b\""
                                                << "G/R1/P=";
    }
}

void PropDelegateTest::onePickOneWrite()
{
    QFETCH(ViewKind, kind);
    QFETCH(QString, attributes);
    QFETCH(QString, written);

    Fixture fixture(attributes);
    Shown shown(fixture, kind);
    const QModelIndex cell = shown.cell(fixture);
    // A QPointer, because the pick can delete the editor; later steps touch it only while it still
    // exists.
    QPointer<QWidget> editor = shown.openEditor(cell);
    auto *combo = qobject_cast<QComboBox *>(editor.data());
    QVERIFY(combo);
    // The editor of a grid cell edits the property behind the cell.
    QCOMPARE(getIqPropControl(combo)->index(), fixture.valueCell());

    // The keyboard pick reports activated, and exactly one write must follow from it.
    pickNext(combo);
    QCOMPARE(fixture.calls, QStringList{written});
    // The pick closed the editor; whatever reaches it afterwards writes nothing more.
    QVERIFY(!shown.view->indexWidget(cell));
    if (editor) {
        loseFocus(editor);
        // A late focus out and commit through the view's delegate, as a closed editor that is
        // still alive might receive.
        shown.view->itemDelegate()->setModelData(editor, shown.view->model(), cell);
    }
    // Delivers pending deferred deletions, such as a closed editor's, so any write made while it
    // is destroyed shows in the last comparison.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(fixture.calls, QStringList{written});
}

void PropDelegateTest::focusOut_data()
{
    // action is null for untouched, empty for a cleared combo, next for the following entry, and
    // any other text is typed in. A write is expected only when the editor ends on a value
    // different from the property's own as the editor reads it. So abc typed back over abc, 1.50
    // read as 1.5, B shown as b, and an off-list value all write nothing.
    QTest::addColumn<ViewKind>("kind");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("calls");

    const QString text = QStringLiteral("Type=\"string\" Value=\"abc\"");
    const QString number = QStringLiteral("Type=\"int\" Value=\"4\"");
    const QString precise = QStringLiteral("Type=\"double\" Value=\"1.23456\" Step=\"1\"");
    const QString combo = QStringLiteral("Type=\"combo\" Value=\"a\" Values=\",a,b\"");
    const QString unlisted = QStringLiteral("Type=\"combo\" Value=\"zzz\" Values=\",a,b\"");
    const QString varies = QStringLiteral("Type=\"combo\" Values=\",Yes,No\" ") + kVaries;
    const QString variesUnlisted = QStringLiteral("Type=\"combo\" ") + kVaries;
    const QStringList none;

    QTest::newRow("text untouched") << Tree << text << QString() << none;
    QTest::newRow("text changed") << Tree << text << "xyz" << QStringList{"G/R1/P=xyz"};
    QTest::newRow("text typed back to its value") << Tree << text << "abc" << none;
    QTest::newRow("int untouched") << Tree << number << QString() << none;
    QTest::newRow("int changed") << Tree << number << "5" << QStringList{"G/R1/P=5"};
    QTest::newRow("1.23456 untouched") << Tree << precise << QString() << none;
    // The editor reads 1.50 as 1.5 and a B as the entry b: still no edit.
    QTest::newRow("1.50 untouched") << Tree << "Type=\"double\" Value=\"1.50\" Step=\"1\"" << QString() << none;
    QTest::newRow("combo value in another case") << Tree << "Type=\"combo\" Value=\"B\" Values=\",a,b\""
                                                 << QString() << none;
    QTest::newRow("combo untouched") << Tree << combo << QString() << none;
    QTest::newRow("combo turned to the next entry") << Tree << combo << "next" << QStringList{"G/R1/P=b"};
    QTest::newRow("combo value not in the list") << Tree << unlisted << QString() << none;
    const QString emptyChoice = QStringLiteral("Type=\"combo\" Value=\"\" Values=\",a,,b\"");
    QTest::newRow("combo on its empty choice untouched") << Tree << emptyChoice << QString() << none;
    // From the empty entry at index 1, next is b; from a, next is the empty entry, written as
    // nothing after the equals sign.
    QTest::newRow("combo turned from its empty choice") << Tree << emptyChoice << "next" << QStringList{"G/R1/P=b"};
    QTest::newRow("combo turned to its empty choice") << Tree << "Type=\"combo\" Value=\"a\" Values=\",a,,b\""
                                                      << "next" << QStringList{"G/R1/P="};
    QTest::newRow("combo not in the list, beside an empty choice")
        << Tree << "Type=\"combo\" Value=\"zzz\" Values=\",a,,b\"" << QString() << none;
    QTest::newRow("varying yes/no untouched") << Tree << varies << QString() << none;
    QTest::newRow("varying yes/no, palette") << Palette << varies << QString() << none;
    QTest::newRow("varying yes/no, grid") << Grid << varies << QString() << none;
    QTest::newRow("varying yes/no typed No") << Tree << varies << "No" << QStringList{"G/R1/P=No"};
    // A varying combo whose edit text is emptied writes nothing.
    QTest::newRow("varying yes/no cleared") << Tree << varies << "" << none;
    QTest::newRow("varying, not in the list") << Tree << variesUnlisted << QString() << none;
    QTest::newRow("grid text untouched") << Grid << text << QString() << none;
    QTest::newRow("grid text changed") << Grid << text << "xyz" << QStringList{"G/R1/P=xyz"};
    QTest::newRow("palette text changed") << Palette << text << "xyz" << QStringList{"G/R1/P=xyz"};
}

// The editor opens as it would for a user, and focus then leaves it without any commit key, so
// every write comes from focus out alone.
void PropDelegateTest::focusOut()
{
    QFETCH(ViewKind, kind);
    QFETCH(QString, attributes);
    QFETCH(QString, action);
    QFETCH(QStringList, calls);

    Fixture fixture(attributes);
    Shown shown(fixture, kind);
    const QModelIndex cell = shown.cell(fixture);
    QPointer<QWidget> editor = shown.openEditor(cell);
    QVERIFY(editor);
    // The data column tells untouched (a null string) from cleared (an empty one); change() alone
    // would treat both the same.
    if (!action.isNull() && action.isEmpty()) {
        // Cleared: the edit field of the combo box is emptied.
        auto *combo = qobject_cast<QComboBox *>(editor.data());
        QVERIFY(combo && combo->isEditable());
        combo->setEditText(QString());
    } else {
        change(editor, action);
    }
    // The first focus out commits any change; the existing note below takes the editor as closed
    // after it.
    loseFocus(editor);
    QCOMPARE(fixture.calls, calls);
    // Focus leaving the closed editor once more writes nothing again.
    if (editor)
        loseFocus(editor);
    QCOMPARE(fixture.calls, calls);
}

void PropDelegateTest::clicks_data()
{
    // Each cell kind is clicked in a tree and in a grid with four gestures. A left click writes
    // once, and so does a double-click, which must not toggle twice. A right click, and a press
    // released on another cell, write nothing and open no chooser. Folder and colorref open one
    // chooser and write its answer; bools flip their value without one.
    QTest::addColumn<ViewKind>("kind");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("choosers");
    QTest::addColumn<bool>("onName");

    struct Cell
    {
        const char *name;
        QString attributes;
        QString written;
        // How many modal requests a left click or a double-click on this cell opens.
        int chooser;
    };
    const QList<Cell> cells{
        {"bool", QStringLiteral("Type=\"bool\" Value=\"true\""), QStringLiteral("G/R1/P=false"), 0},
        {"unchecked bool", QStringLiteral("Type=\"bool\" Value=\"false\""), QStringLiteral("G/R1/P=true"), 0},
        {"pictured bool", QStringLiteral("Type=\"boolpictured\" Value=\"false\""), QStringLiteral("G/R1/P=true"), 0},
        {"folder", QStringLiteral("Type=\"folder\" Value=\"/start\""), QStringLiteral("G/R1/P=/chosen"), 1},
        // Opaque blue is 0xFFFF0000 as the colour-reference number.
        {"colorref", QStringLiteral("Type=\"colorref\" Value=\"255\""), QStringLiteral("G/R1/P=4294901760"), 1},
    };
    for (ViewKind kind : {Tree, Grid}) {
        const char *view = kind == Tree ? "tree" : "grid";
        for (const Cell &cell : cells) {
            const QStringList once{cell.written};
            QTest::addRow("%s %s left click", view, cell.name) << kind << cell.attributes << LeftClick << once
                                                               << cell.chooser << false;
            QTest::addRow("%s %s right click", view, cell.name) << kind << cell.attributes << RightClick
                                                                << QStringList() << 0 << false;
            QTest::addRow("%s %s double-click", view, cell.name) << kind << cell.attributes << DoubleClick << once
                                                                 << cell.chooser << false;
            QTest::addRow("%s %s released elsewhere", view, cell.name) << kind << cell.attributes
                                                                       << PressHereReleaseThere << QStringList() << 0
                                                                       << false;
        }
    }
    // Only the value cell of a bool toggles it: its name cell holds no check state.
    for (ViewKind kind : {Tree, Palette}) {
        const char *view = kind == Tree ? "tree" : "palette";
        for (const char *value : {"true", "false"})
            QTest::addRow("%s %s bool, click on the name", view, value)
                << kind << QStringLiteral("Type=\"bool\" Value=\"%1\"").arg(QLatin1String(value)) << LeftClick
                << QStringList() << 0 << true;
    }
}

void PropDelegateTest::clicks()
{
    QFETCH(ViewKind, kind);
    QFETCH(QString, attributes);
    QFETCH(Gesture, gesture);
    QFETCH(QStringList, calls);
    QFETCH(int, choosers);
    QFETCH(bool, onName);

    // Colour cells get blue from their chooser and folder cells get /chosen. Bool cells ask for
    // nothing, so their answer is never used.
    ModalScope modal(attributes.contains(QLatin1String("colorref")) ? ModalAnswer::chosenColour(QColor(0, 0, 255))
                                                                     : ModalAnswer::accepted(QStringLiteral("/chosen")));
    Fixture fixture(attributes);
    Shown shown(fixture, kind);
    shown.showOnScreen();
    QModelIndex clicked = shown.cell(fixture);
    // For the name-cell rows the click goes to column 0 of the same row.
    if (onName)
        clicked = clicked.sibling(clicked.row(), 0);
    const QRect cell = shown.view->visualRect(clicked);
    // The centre of the Q cell is where PressHereReleaseThere lets go.
    const QRect other = shown.view->visualRect(shown.cell(fixture, QStringLiteral("Q")));
    // An empty rect would mean the cell is not laid out on screen and the gesture would miss it.
    QVERIFY(!cell.isEmpty() && !other.isEmpty());
    perform(gesture, shown.view->viewport(), cell.center(), other.center());
    QCOMPARE(fixture.calls, calls);
    // The number of modal requests, zero or one, must match the row's chooser count.
    QCOMPARE(modal.requests.size(), choosers);
}

void PropDelegateTest::choosersStartAtTheValue()
{
    // Both chooser cells are clicked once in a tree with every request cancelled. The requests
    // must carry a starting point taken from each cell's value.
    ModalScope modal(ModalAnswer::cancelled());
    Fixture folder(QStringLiteral("Type=\"folder\" Value=\"/start\""));
    Fixture colour(QStringLiteral("Type=\"colorref\" Value=\"65280\""));
    for (Fixture *fixture : {&folder, &colour}) {
        // Each fixture gets its own view, destroyed at the end of its pass.
        Shown shown(*fixture, Tree);
        shown.showOnScreen();
        const QPoint at = shown.view->visualRect(shown.cell(*fixture)).center();
        QTest::mouseClick(shown.view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // A cancelled chooser changes nothing.
        QVERIFY(fixture->calls.isEmpty());
    }
    QCOMPARE(modal.requests.size(), 2);
    QCOMPARE(modal.requests.at(0).kind, ModalKind::ChooseFolder);
    QCOMPARE(modal.requests.at(0).folder, QStringLiteral("/start"));
    QVERIFY(!modal.requests.at(0).parent);
    QCOMPARE(modal.requests.at(1).kind, ModalKind::Colour);
    // 65280 is 0x0000FF00, which in the red-low layout is green 255 with red and blue 0.
    QCOMPARE(modal.requests.at(1).colour, QColor(0, 255, 0));
}

void PropDelegateTest::gridDelegateIsOwned()
{
    Fixture fixture(QStringLiteral("Type=\"string\" Value=\"abc\""));
    // Guarded pointers become null when their object is deleted; that is how the test sees
    // ownership once the scope ends.
    QPointer<OdqGridProxyDelegate> byProxy;
    QPointer<OdqPropDelegate> inner;
    {
        OdqGridProxyModel grid(nullptr, &fixture.model);
        // Built with the proxy alone, the delegate is parented to the proxy, and its inner cell
        // delegate to it.
        byProxy = new OdqGridProxyDelegate(&grid);
        inner = byProxy->cellDelegate();
        QCOMPARE(byProxy->parent(), static_cast<QObject *>(&grid));
        QCOMPARE(inner->parent(), static_cast<QObject *>(byProxy.data()));
        QTableView view;
        // Given a view as well, the delegate belongs to the view instead.
        auto *byView = new OdqGridProxyDelegate(&grid, &view);
        QCOMPARE(byView->parent(), static_cast<QObject *>(&view));
    }
    // The proxy took its delegate, and the delegate its cell delegate, along.
    QVERIFY(!byProxy);
    QVERIFY(!inner);
}

QTEST_MAIN(PropDelegateTest)

#include "tst_propdelegate.moc"
