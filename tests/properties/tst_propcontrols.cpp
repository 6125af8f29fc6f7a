/*
 * Exercises the property controls one widget at a time. Each test builds a control, usually
 * through makeControl, reaches it through getIqPropControl, shows it a value with setValue, then
 * checks what value() reports and whether propEdited fires. Signals are counted only after
 * connectEditSignal, which every signal test calls first. Modal choosers are never shown:
 * ModalScope swaps in a handler that answers each request with a fixed ModalAnswer, records the
 * request's kind, and puts the previous handler back when the test ends. The file chooser tests
 * point user-scope QSettings at a temporary folder in initTestCase and clear the recent group in
 * init before every test, so stored filters and paths start empty.
 */
#include "OdqPropControlChoosers.h"
#include "OdqPropControlFileDialog.h"
#include "OdqPropControls.h"

#include <QVeskModal.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include "EventWait.h"

using namespace vesk_qt_ui_core;

namespace {

// The control kinds makeControl can build. ComboBox and EditableCombo share one class and differ
// only by setEditable, and CheckableButton is a Button made checkable.
enum Kind { LineEdit, ComboBox, EditableCombo, Button, CheckableButton, Radio, Check, Spin, DoubleSpin, Folder, Colorref };

// With a null parent the new control has no owner, so callers wrap it in unique_ptr; with a window
// as parent, the window deletes it. Every enumerator has a case, so a valid Kind never yields
// null.
QWidget *makeControl(Kind kind, QWidget *parent = nullptr)
{
    QWidget *control = nullptr;
    switch (kind) {
    case LineEdit: control = new OdqPropControlLineEdit(parent); break;
    case ComboBox:
    case EditableCombo: {
        // Both combo kinds get 5000 as the second constructor argument and the entries Yes and No.
        // A fresh combo therefore shows Yes at index 0 until it is set to a value matching an
        // entry.
        auto *combo = new OdqPropControlComboBox(parent, 5000);
        combo->setEditable(kind == EditableCombo);
        combo->setItems({QStringLiteral("Yes"), QStringLiteral("No")});
        control = combo;
        break;
    }
    case Button: control = new OdqPropControlButton(QStringLiteral("Apply"), parent); break;
    case CheckableButton: {
        auto *button = new OdqPropControlButton(QStringLiteral("Bold"), parent);
        button->setCheckable(true);
        control = button;
        break;
    }
    case Radio: control = new OdqPropControlRadioButton(QStringLiteral("On"), parent); break;
    case Check: control = new OdqPropControlCheckBox(QStringLiteral("On"), parent); break;
    case Spin: control = new OdqPropControlSpinBox(parent); break;
    case DoubleSpin: control = new OdqPropControlDoubleSpinBox(parent); break;
    case Folder: control = new OdqPropControlFolder(QString(), parent); break;
    case Colorref: control = new OdqPropControlColorref(parent); break;
    }
    return control;
}

// Installs a modal handler for one test and records the requests it answers.
class ModalScope
{
public:
    // The constructor installs the recording handler and keeps whatever setModalHandler hands
    // back, so the destructor can restore it. The lambda captures this, so the scope must outlive
    // every modal request of the test; declaring it at the top of the test ensures that.
    explicit ModalScope(ModalAnswer answer)
    {
        m_previous = setModalHandler([this, answer](const ModalRequest &request) {
            // Only the kind of each request is kept, in arrival order, and every request gets the
            // same answer.
            m_requests.append(request.kind);
            return answer;
        });
    }
    ~ModalScope() { setModalHandler(m_previous); }
    const QList<ModalKind> &requests() const { return m_requests; }

private:
    ModalHandler m_previous;
    QList<ModalKind> m_requests;
};

// Three rounds of event processing let events posted while an earlier round ran, such as focus
// changes and queued signals, be delivered before the test counts anything.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Registers Kind with the meta-type system so it can be a QTest data column read with QFETCH.
Q_DECLARE_METATYPE(Kind)

class TestPropControls : public QObject
{
    Q_OBJECT

private slots:
    void metacastFindsTheControlParts_data();
    void metacastFindsTheControlParts();
    void valueAnswersWhatSetValueShowed_data();
    void valueAnswersWhatSetValueShowed();
    void comboMatchesCaseInsensitively_data();
    void comboMatchesCaseInsensitively();
    void comboSetItemsReplacesEntriesSilently();
    void focusOutWritesOnlyAUserChange_data();
    void focusOutWritesOnlyAUserChange();
    void pushButtonReportsEveryClick();
    void colorrefKeepsAlphaInTheTopByte();
    void colorrefPicksThroughTheChooser_data();
    void colorrefPicksThroughTheChooser();
    void choosersOpenOnlyOnALeftClick_data();
    void choosersOpenOnlyOnALeftClick();
    void folderTakesTheChosenFolder_data();
    void folderTakesTheChosenFolder();
    void folderSplitsItsWidth();
    void fileChooserMakesNameFilters_data();
    void fileChooserMakesNameFilters();
    void fileChooserStartsWithTheStoredFilter();
    void fileChooserStoresOnlyAnAcceptedFile_data();
    void fileChooserStoresOnlyAnAcceptedFile();
    void fileChooserRelabelsItsButtons_data();
    void fileChooserRelabelsItsButtons();
    void initTestCase();
    void init();

private:
    // The temporary folder that initTestCase makes the user-scope QSettings location; it lives as
    // long as the test object.
    QTemporaryDir m_settingsDir;
    // Holds the empty files a.dwg and b.dxf that the file chooser tests point at.
    QTemporaryDir m_files;
    std::unique_ptr<QSettings> recentSettings() const;
};

// Each row pairs a kind with the class name its metaObject must report. The editable combo and the
// checkable button have no rows because they share classes with rows already here.
void TestPropControls::metacastFindsTheControlParts_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("className");
    QTest::newRow("line edit") << LineEdit << QByteArray("OdqPropControlLineEdit");
    QTest::newRow("combo") << ComboBox << QByteArray("OdqPropControlComboBox");
    QTest::newRow("button") << Button << QByteArray("OdqPropControlButton");
    QTest::newRow("radio") << Radio << QByteArray("OdqPropControlRadioButton");
    QTest::newRow("check") << Check << QByteArray("OdqPropControlCheckBox");
    QTest::newRow("spin") << Spin << QByteArray("OdqPropControlSpinBox");
    QTest::newRow("double spin") << DoubleSpin << QByteArray("OdqPropControlDoubleSpinBox");
    QTest::newRow("folder") << Folder << QByteArray("OdqPropControlFolder");
    QTest::newRow("colorref") << Colorref << QByteArray("OdqPropControlColorref");
}

void TestPropControls::metacastFindsTheControlParts()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, className);
    std::unique_ptr<QWidget> control(makeControl(kind));
    IqPropControl *iface = getIqPropControl(control.get());
    QVERIFY(iface);
    // Casting to OdqPropControlImpl must give the very pointer getIqPropControl returned. The
    // concrete class name and QWidget must both cast back to the widget itself.
    QCOMPARE(control->qt_metacast("OdqPropControlImpl"), static_cast<void *>(iface));
    QCOMPARE(control->qt_metacast(className.constData()), static_cast<void *>(control.get()));
    QCOMPARE(control->qt_metacast("QWidget"), static_cast<void *>(control.get()));
    QCOMPARE(control->metaObject()->className(), className.constData());

    // The control points at row 1 of a two-row model. Inserting a row above moves that item to row
    // 2, and the control's index must move with it rather than stay at row 1.
    QStandardItemModel model(2, 1);
    iface->setIndex(model.index(1, 0));
    model.insertRow(0);
    QCOMPARE(iface->index().row(), 2); // the index follows the model
}

// Each row gives the value shown with setValue and what value() must report back. A line edit
// turns 42 into the text 42. A non-editable combo ignores a text off its list and keeps Yes, while
// an editable one takes it. A plain button answers true whatever it was shown. Spin boxes must
// accept values beyond their default range, such as -1250 given as text.
void TestPropControls::valueAnswersWhatSetValueShowed_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QVariant>("shown");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("line edit") << LineEdit << QVariant(42) << QVariant(QStringLiteral("42"));
    QTest::newRow("combo entry") << ComboBox << QVariant(QStringLiteral("No")) << QVariant(QStringLiteral("No"));
    QTest::newRow("combo off-list keeps its entry") << ComboBox << QVariant(QStringLiteral("*VARIES*"))
                                                    << QVariant(QStringLiteral("Yes"));
    QTest::newRow("editable combo off-list") << EditableCombo << QVariant(QStringLiteral("Maybe"))
                                             << QVariant(QStringLiteral("Maybe"));
    QTest::newRow("plain button is true") << Button << QVariant(0) << QVariant(true);
    QTest::newRow("checkable button on") << CheckableButton << QVariant(1) << QVariant(true);
    QTest::newRow("checkable button off") << CheckableButton << QVariant(0) << QVariant(false);
    QTest::newRow("radio on") << Radio << QVariant(true) << QVariant(true);
    QTest::newRow("check partial") << Check << QVariant(1) << QVariant(int(Qt::PartiallyChecked));
    QTest::newRow("check on") << Check << QVariant(2) << QVariant(int(Qt::Checked));
    QTest::newRow("check off") << Check << QVariant(0) << QVariant(int(Qt::Unchecked));
    QTest::newRow("spin beyond 99") << Spin << QVariant(QStringLiteral("-1250")) << QVariant(-1250);
    QTest::newRow("double spin precision") << DoubleSpin << QVariant(1.23456) << QVariant(1.23456);
    QTest::newRow("double spin large") << DoubleSpin << QVariant(1.0e6) << QVariant(1.0e6);
    QTest::newRow("folder") << Folder << QVariant(QStringLiteral("/tmp/a b")) << QVariant(QStringLiteral("/tmp/a b"));
    // Colour-reference numbers hold red in the low byte, then green and blue, with alpha in the
    // top byte. So opaque green (0,255,0) is 0xFF00FF00 and #0000ff is 0xFFFF0000.
    QTest::newRow("colorref from colour") << Colorref << QVariant(QColor(0, 255, 0)) << QVariant(0xFF00FF00u);
    QTest::newRow("colorref from name") << Colorref << QVariant(QStringLiteral("#0000ff")) << QVariant(0xFFFF0000u);
}

void TestPropControls::valueAnswersWhatSetValueShowed()
{
    QFETCH(Kind, kind);
    QFETCH(QVariant, shown);
    QFETCH(QVariant, expected);
    std::unique_ptr<QWidget> control(makeControl(kind));
    IqPropControl *iface = getIqPropControl(control.get());
    if (kind == Check && shown.toInt() == 1)
        shown = int(Qt::PartiallyChecked);
    iface->setValue(shown);
    const QVariant value = iface->value();
    // Doubles and unsigned numbers are compared after conversion, so the check holds whatever
    // numeric type the control's QVariant carries. Every other value must match as a whole
    // variant, type included.
    if (expected.type() == QVariant::Double)
        QCOMPARE(value.toDouble(), expected.toDouble());
    else if (expected.type() == QVariant::UInt)
        QCOMPARE(value.toUInt(), expected.toUInt());
    else
        QCOMPARE(value, expected);
}

// Matching is by whole entry, ignoring case: bylayer picks ByLayer at index 1. The prefix By and
// an empty value match nothing and leave the first entry current.
void TestPropControls::comboMatchesCaseInsensitively_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("current");
    QTest::newRow("exact") << QStringLiteral("ByLayer") << 1;
    QTest::newRow("other case") << QStringLiteral("bylayer") << 1;
    QTest::newRow("prefix is no match") << QStringLiteral("By") << 0;
    QTest::newRow("empty is no match") << QString() << 0;
}

void TestPropControls::comboMatchesCaseInsensitively()
{
    QFETCH(QString, shown);
    QFETCH(int, current);
    OdqPropControlComboBox combo(nullptr, 70);
    combo.setItems({QStringLiteral("ByBlock"), QStringLiteral("ByLayer")});
    combo.setValue(shown);
    QCOMPARE(combo.currentIndex(), current);
    // type() reports the second constructor argument, 70 here.
    QCOMPARE(combo.type(), 70);
}

// Calls setItems twice with edit signals already connected. The second list must replace the first
// instead of adding to it. An icon list shorter than the entries, and an icon path with no
// resource behind it, are both accepted. Neither call may emit propEdited.
void TestPropControls::comboSetItemsReplacesEntriesSilently()
{
    OdqPropControlComboBox combo(nullptr, 5000);
    combo.setEditable(true);
    combo.connectEditSignal();
    QSignalSpy edited(&combo, &OdqPropControlComboBox::propEdited);
    combo.setItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.setItems({QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")},
                   {QString(), QStringLiteral(":/no-such-icon.png")});
    settle();
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(0), QStringLiteral("c"));
    QCOMPARE(edited.count(), 0);
}

// Each control gets an untouched row expecting no write and a changed row expecting exactly one.
// The varying combo starts on Yes because *VARIES* is off its list, so its change picks No.
void TestPropControls::focusOutWritesOnlyAUserChange_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QVariant>("shown");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("writes");
    const struct
    {
        const char *name;
        Kind kind;
        QVariant shown;
    } controls[] = {
        {"spin", Spin, 7},
        {"double spin", DoubleSpin, 1.23456},
        {"varying yes/no combo", ComboBox, QStringLiteral("*VARIES*")},
        {"line edit", LineEdit, QStringLiteral("text")},
        {"off-list editable combo", EditableCombo, QStringLiteral("Maybe")},
        {"folder", Folder, QStringLiteral("/tmp")},
    };
    for (const auto &control : controls) {
        QTest::addRow("%s untouched", control.name) << control.kind << control.shown << false << 0;
        QTest::addRow("%s changed", control.name) << control.kind << control.shown << true << 1;
    }
}

void TestPropControls::focusOutWritesOnlyAUserChange()
{
    QFETCH(Kind, kind);
    QFETCH(QVariant, shown);
    QFETCH(bool, changed);
    QFETCH(int, writes);

    // The control shares a window with a plain line edit, so moving focus to that line edit is
    // what makes the control lose focus.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QWidget *control = makeControl(kind, &window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(control);
    layout->addWidget(other);
    IqPropControl *iface = getIqPropControl(control);
    iface->setValue(shown);
    iface->connectEditSignal();
    // The string form of the signal is used because control is known here only as a QWidget,
    // whatever its class.
    QSignalSpy edited(control, SIGNAL(propEdited(QWidget *)));
    window.show();
    // Focus events arrive only in an active window, so the test waits for activation before moving
    // focus.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window, kEventWait));

    // The folder control and the editable combo take keys in an inner line edit, so focus and key
    // clicks go there rather than to the outer widget.
    QWidget *input = control;
    if (kind == Folder)
        input = static_cast<OdqPropControlFolder *>(control)->lineEdit();
    else if (kind == EditableCombo)
        input = static_cast<QComboBox *>(control)->lineEdit();
    input->setFocus();
    settle();
    if (changed) {
        // Text controls get End and an appended x, which changes their text. Spin boxes get the Up
        // key, which steps their value once.
        if (kind == LineEdit || kind == Folder || kind == EditableCombo) {
            QTest::keyClick(input, Qt::Key_End);
            QTest::keyClicks(input, QStringLiteral("x"));
        } else if (kind == ComboBox) {
            static_cast<QComboBox *>(control)->setCurrentIndex(1); // the user picks "No"
        } else {
            QTest::keyClick(input, Qt::Key_Up);
        }
    }
    other->setFocus();
    settle();
    // The count is taken only after focus has moved and events have settled. It must be zero for
    // an untouched control, even though setValue ran, and one for a change.
    QCOMPARE(edited.count(), writes);
    if (writes)
        QCOMPARE(edited.at(0).at(0).value<QWidget *>(), control);
    // An untouched double spin box must still hold 1.23456 in full after losing focus, not a value
    // rounded to the digits it displays.
    if (kind == DoubleSpin && !changed)
        QCOMPARE(iface->value().toDouble(), 1.23456);
}

// A push button has no value to compare, so each of the two clicks must emit propEdited and
// neither may be merged away.
void TestPropControls::pushButtonReportsEveryClick()
{
    OdqPropControlButton button(QStringLiteral("Apply"));
    button.connectEditSignal();
    QSignalSpy edited(&button, &OdqPropControlButton::propEdited);
    button.click();
    button.click();
    settle();
    QCOMPARE(edited.count(), 2);
}

void TestPropControls::colorrefKeepsAlphaInTheTopByte()
{
    OdqPropControlColorref control;
    control.setValue(QColor(255, 0, 0));
    // Red traces to 0xFF0000FF: red 0xFF in the low byte and opaque alpha 0xFF at the top.
    QCOMPARE(control.value().toUInt(), 0xFF0000FFu);
    // Its own value shows the same colour again; a reader masking to 0x00BBGGRR agrees.
    control.setValue(control.value());
    QCOMPARE(control.color(), QColor(255, 0, 0));
    // A number whose top byte is zero still reads back as opaque red, so a reference without alpha
    // is taken as opaque.
    control.setValue(0x000000FFu);
    QCOMPARE(control.color(), QColor(255, 0, 0));
    // A text that names no colour leaves an invalid colour behind, not the earlier red.
    control.setValue(QStringLiteral("no colour"));
    QVERIFY(!control.color().isValid());
}

void TestPropControls::colorrefPicksThroughTheChooser_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void TestPropControls::colorrefPicksThroughTheChooser()
{
    QFETCH(bool, accept);
    // The single Colour request is answered with blue or with a cancel. Only the accepted answer
    // replaces red and emits one propEdited.
    ModalScope modal(accept ? ModalAnswer::chosenColour(QColor(0, 0, 255)) : ModalAnswer::cancelled());
    OdqPropControlColorref control;
    control.setValue(QColor(255, 0, 0));
    control.connectEditSignal();
    QSignalSpy edited(&control, &OdqPropControlColorref::propEdited);
    control.click();
    settle();
    QCOMPARE(modal.requests(), QList<ModalKind>{ModalKind::Colour});
    QCOMPARE(edited.count(), accept ? 1 : 0);
    QCOMPARE(control.color(), accept ? QColor(0, 0, 255) : QColor(255, 0, 0));
}

void TestPropControls::choosersOpenOnlyOnALeftClick_data()
{
    QTest::addColumn<Kind>("kind");
    // A double-click must open the chooser once, not once per click, and a right click must never
    // open it.
    QTest::addColumn<int>("gesture"); // 0 right click, 1 double-click, 2 left click
    QTest::addColumn<int>("requests");
    for (Kind kind : {Folder, Colorref}) {
        const char *name = kind == Folder ? "folder" : "colorref";
        QTest::addRow("%s right click", name) << kind << 0 << 0;
        QTest::addRow("%s double-click", name) << kind << 1 << 1;
        QTest::addRow("%s left click", name) << kind << 2 << 1;
    }
}

void TestPropControls::choosersOpenOnlyOnALeftClick()
{
    QFETCH(Kind, kind);
    QFETCH(int, gesture);
    QFETCH(int, requests);
    ModalScope modal(ModalAnswer::cancelled());
    std::unique_ptr<QWidget> control(makeControl(kind));
    getIqPropControl(control.get())->connectEditSignal();
    control->resize(100, 20);
    control->show();
    // The folder control opens its chooser from its button and the colour control from the whole
    // widget, so the clicks go to the centre of that target.
    QWidget *target = kind == Folder ? static_cast<OdqPropControlFolder *>(control.get())->button() : control.get();
    const QPoint centre = target->rect().center();
    if (gesture == 0) {
        QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, centre);
    } else if (gesture == 1) {
        // Press and release, then double-click, then release: the order in which Qt delivers a
        // real double-click.
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, centre);
    } else {
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, centre);
    }
    settle();
    QCOMPARE(modal.requests().size(), requests);
}

void TestPropControls::folderTakesTheChosenFolder_data()
{
    // An empty answer stands for a cancelled chooser, which must leave /tmp in place and write
    // nothing.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("writes");
    QTest::newRow("chosen") << QStringLiteral("/srv/drawings") << QStringLiteral("/srv/drawings") << 1;
    QTest::newRow("cancelled") << QString() << QStringLiteral("/tmp") << 0;
}

void TestPropControls::folderTakesTheChosenFolder()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    QFETCH(int, writes);
    // A non-empty answer comes back as accepted, with that path as the chosen folder.
    ModalScope modal(answer.isEmpty() ? ModalAnswer::cancelled() : ModalAnswer::accepted(answer));
    OdqPropControlFolder folder(QStringLiteral("/tmp"));
    folder.setValue(QStringLiteral("/tmp"));
    folder.connectEditSignal();
    QSignalSpy edited(&folder, &OdqPropControlFolder::propEdited);
    folder.button()->click();
    settle();
    QCOMPARE(modal.requests(), QList<ModalKind>{ModalKind::ChooseFolder});
    QCOMPARE(folder.value().toString(), expected);
    QCOMPARE(edited.count(), writes);
}

// At width 103 the line edit gets 82 pixels and the button the remaining 21, both at the full
// height of 24.
void TestPropControls::folderSplitsItsWidth()
{
    OdqPropControlFolder folder(QStringLiteral("/tmp"));
    folder.resize(103, 24);
    folder.show();
    QCOMPARE(folder.lineEdit()->geometry(), QRect(0, 0, 82, 24));
    QCOMPARE(folder.button()->geometry(), QRect(82, 0, 21, 24));
}

// Returns a fresh QSettings object opened on the group the choosers use for recent state. It is
// named after the running executable and, after initTestCase, lives in the temporary folder.
std::unique_ptr<QSettings> TestPropControls::recentSettings() const
{
    auto settings = std::make_unique<QSettings>(QStringLiteral("Odq"),
                                                QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    settings->beginGroup(QStringLiteral("24.8/recent"));
    return settings;
}

void TestPropControls::initTestCase()
{
    // The choosers' settings go into a temporary folder, never the user's own.
    QVERIFY(m_settingsDir.isValid());
    QVERIFY(m_files.isValid());
    // Both native and INI user-scope settings are redirected, whichever format the choosers end up
    // using.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    // Opening each file for writing creates the empty files the chooser tests select.
    for (const char *name : {"a.dwg", "b.dxf"}) {
        QFile file(m_files.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestPropControls::init()
{
    // Removing the empty key inside the group clears all of its entries, so every test starts with
    // no stored filter or path.
    recentSettings()->remove(QString());
}

void TestPropControls::fileChooserMakesNameFilters_data()
{
    // The filter text alternates descriptions and patterns, separated by bars and ended by two
    // bars. Text holding no pair yields the single entry All files (*.*). A bare description gets
    // its patterns added in brackets, with the semicolons between them turned into spaces.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");
    const QStringList all{QStringLiteral("All files (*.*)")};
    QTest::newRow("empty") << QString() << all;
    QTest::newRow("only a bar") << QStringLiteral("|") << all;
    QTest::newRow("only bars") << QStringLiteral("|||") << all;
    QTest::newRow("descriptions with patterns")
        << QStringLiteral("Drawing (*.dwg)|*.dwg|Exchange (*.dxf)|*.dxf||")
        << QStringList{QStringLiteral("Drawing (*.dwg)"), QStringLiteral("Exchange (*.dxf)")};
    QTest::newRow("bare descriptions keep their patterns")
        << QStringLiteral("Drawing|*.dwg|Images|*.png;*.jpg||")
        << QStringList{QStringLiteral("Drawing (*.dwg)"), QStringLiteral("Images (*.png *.jpg)")};
}

void TestPropControls::fileChooserMakesNameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    // The static parser and a chooser built from the same text must agree, and the chooser must
    // start on the first filter.
    QCOMPARE(OdqPropControlFileDialog::nameFiltersFromText(filter), nameFilters);
    OdqPropControlFileDialog chooser(nullptr, filter, false, QString(), QString(), QString());
    QCOMPARE(chooser.nameFilters(), nameFilters);
    QCOMPARE(chooser.selectedNameFilter(), nameFilters.first());
}

void TestPropControls::fileChooserStartsWithTheStoredFilter()
{
    const QString filter = QStringLiteral("Drawing (*.dwg)|*.dwg|Exchange (*.dxf)|*.dxf||");
    {
        // The enclosing block destroys this settings object before the chooser is built, so the
        // stored values are written out before it reads them.
        auto settings = recentSettings();
        settings->setValue(QStringLiteral("filter"), QStringLiteral("Exchange (*.dxf)"));
        settings->setValue(QStringLiteral("dxf/path"), m_files.path());
    }
    // With Exchange (*.dxf) stored, the chooser starts on that filter, takes dxf from its pattern
    // as default suffix, and opens in the folder stored under dxf/path.
    OdqPropControlFileDialog chooser(nullptr, filter, true, QString(), QString(), QString());
    QCOMPARE(chooser.selectedNameFilter(), QStringLiteral("Exchange (*.dxf)"));
    QCOMPARE(chooser.defaultSuffix(), QStringLiteral("dxf"));
    QCOMPARE(chooser.directory().absolutePath(), QDir(m_files.path()).absolutePath());

    // A stored filter matching none of the chooser's filters falls back to the first, Drawing
    // (*.dwg).
    recentSettings()->setValue(QStringLiteral("filter"), QStringLiteral("Unknown (*.xyz)"));
    OdqPropControlFileDialog other(nullptr, filter, false, QString(), QString(), QString());
    QCOMPARE(other.selectedNameFilter(), QStringLiteral("Drawing (*.dwg)"));
}

void TestPropControls::fileChooserStoresOnlyAnAcceptedFile_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void TestPropControls::fileChooserStoresOnlyAnAcceptedFile()
{
    QFETCH(bool, accept);
    // The chooser is a child of a shown page rather than a window of its own, so done() must not
    // hide it.
    QWidget page;
    page.show();
    const QString file = m_files.filePath(QStringLiteral("a.dwg"));
    {
        auto *chooser = new OdqPropControlFileDialog(&page, QString(), false, QStringLiteral("Use"), QString(), file);
        chooser->connectEditSignal();
        QSignalSpy edited(chooser, &OdqPropControlFileDialog::propEdited);
        chooser->show();
        if (accept)
            static_cast<QDialog *>(chooser)->done(QDialog::Accepted); // as the Open button does once the file is checked
        else
            static_cast<QDialog *>(chooser)->done(QDialog::Rejected);
        settle();
        QCOMPARE(edited.count(), accept ? 1 : 0);
        QVERIFY(chooser->isVisible()); // it stays on its page
        // An accepted chooser reports the file; a cancelled one reports an invalid QVariant.
        QCOMPARE(chooser->value(), accept ? QVariant(file) : QVariant());
        // The chooser is deleted before the settings are read back, so whatever it stored is
        // already written.
        delete chooser;
    }
    auto settings = recentSettings();
    const QString folder = QFileInfo(file).absolutePath();
    // Only acceptance stores the file's folder under lastpath and all/path, together with the
    // filter in use. That filter is All files (*.*), since the chooser got no filter text. A
    // cancel leaves all three empty.
    QCOMPARE(settings->value(QStringLiteral("lastpath")).toString(), accept ? folder : QString());
    QCOMPARE(settings->value(QStringLiteral("all/path")).toString(), accept ? folder : QString());
    QCOMPARE(settings->value(QStringLiteral("filter")).toString(),
             accept ? QStringLiteral("All files (*.*)") : QString());
}

void TestPropControls::fileChooserRelabelsItsButtons_data()
{
    // An accept text renames the Open or Save button. An empty cancel text hides Cancel instead of
    // keeping its standard label.
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("acceptText");
    QTest::addColumn<QString>("cancelText");
    QTest::newRow("open, both texts") << false << QStringLiteral("Take") << QStringLiteral("Drop");
    QTest::newRow("open, no cancel text") << false << QStringLiteral("Take") << QString();
    QTest::newRow("save, no texts") << true << QString() << QString();
    QTest::newRow("save, accept text") << true << QStringLiteral("Keep") << QString();
}

void TestPropControls::fileChooserRelabelsItsButtons()
{
    QFETCH(bool, save);
    QFETCH(QString, acceptText);
    QFETCH(QString, cancelText);
    QWidget page;
    OdqPropControlFileDialog chooser(&page, QString(), save, acceptText, cancelText, QString());
    auto *box = chooser.findChild<QDialogButtonBox *>();
    QVERIFY(box);
    // The third constructor argument makes a save chooser, whose accept button is Save; otherwise
    // the chooser opens, with an Open button.
    QAbstractButton *acceptButton = box->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    QAbstractButton *cancelButton = box->button(QDialogButtonBox::Cancel);
    QVERIFY(acceptButton && cancelButton);
    if (!acceptText.isEmpty())
        QCOMPARE(acceptButton->text(), acceptText);
    QCOMPARE(cancelButton->isHidden(), cancelText.isEmpty());
    if (!cancelText.isEmpty())
        QCOMPARE(cancelButton->text(), cancelText);
    // Built with a parent, the chooser is embedded in it instead of being a window of its own.
    QVERIFY(!chooser.isWindow());
}

QTEST_MAIN(TestPropControls)
#include "tst_propcontrols.moc"
