/*
 * Tests the property-grid colour control and the colour chooser it opens. ChooserScope swaps in a
 * modal handler, so any modal dialog the code under test runs is worked by a scripted function
 * that returns exec's result; no person needs to answer. The small helpers find the chooser's tab
 * widget, index page, true-colour page and OK button inside the dialog. Control tests build a
 * control filled as the delegate fills it and pick "Select Color..." to open the chooser. Chooser
 * tests call selectColorDialog directly and compare the colour word it writes. initTestCase
 * registers a fake console before any test function runs.
 */
#include "DialogKeys.h"
#include "FakeConsole.h"
#include "OdqColorIndexDialog.h"
#include "OdqPropControlOdColor.h"
#include "OdqValueTexts.h"
#include "TestApplication.h"

#include <QVeskModal.h>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include "EventWait.h"

using namespace vesk_qt_ui_core;

namespace {

// Answers the colour chooser in place of a person: `answer` works the dialog and gives exec's result.
class ChooserScope
{
public:
    // Installs the new handler and keeps the one it replaces in m_previous. The lambda captures
    // this, so the scope must outlive every modal call made while it is installed.
    explicit ChooserScope(std::function<int(QDialog *)> answer)
    {
        m_previous = setModalHandler([this, answer](const ModalRequest &request) {
            // Counts every request, not only dialog ones, so tests can prove the chooser did or
            // did not open, as plainEntryChangesValue checks with 0.
            ++calls;
            ModalAnswer reply;
            // Only dialog requests with a non-null dialog reach `answer`; any other request gets a
            // default-built ModalAnswer.
            if (request.kind == ModalKind::Dialog && request.dialog)
                reply.result = answer(request.dialog);
            return reply;
        });
    }
    // Putting back the earlier handler stops later code from calling a lambda that points at this
    // destroyed scope.
    ~ChooserScope() { setModalHandler(m_previous); }
    int calls = 0;

private:
    ModalHandler m_previous;
};

QTabWidget *tabsOf(QDialog *dialog)
{
    // Looks the tab widget up by object name; tests treat tab 0 as the index page and tab 1 as the
    // true-colour page.
    return dialog->findChild<QTabWidget *>(QStringLiteral("colorTabs"));
}

OdqColorIndexDialog *indexPageOf(QDialog *dialog)
{
    return dialog->findChild<OdqColorIndexDialog *>();
}

QColorDialog *truePageOf(QDialog *dialog)
{
    return dialog->findChild<QColorDialog *>();
}

// The chooser's own OK button (the true-colour page keeps a hidden button box of its own).
QPushButton *okButtonOf(QDialog *dialog)
{
    // FindDirectChildrenOnly skips the button box nested inside the true-colour page and finds
    // only the one placed directly on the dialog; gives null when there is none.
    auto *box = dialog->findChild<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
    return box ? box->button(QDialogButtonBox::Ok) : nullptr;
}

// Types `text` on the index tab and presses OK.
std::function<int(QDialog *)> acceptIndexText(const QString &text)
{
    // Switches to tab 0 before typing so the chooser reads the index page; acceptance comes from
    // the returned Accepted, not from clicking OK.
    return [text](QDialog *dialog) {
        tabsOf(dialog)->setCurrentIndex(0);
        indexPageOf(dialog)->colorLineEdit()->setText(text);
        return int(QDialog::Accepted);
    };
}

std::function<int(QDialog *)> acceptTrueColour(const QColor &colour)
{
    return [colour](QDialog *dialog) {
        // Same as acceptIndexText but on tab 1, setting the colour straight on the QColorDialog
        // page.
        tabsOf(dialog)->setCurrentIndex(1);
        truePageOf(dialog)->setCurrentColor(colour);
        return int(QDialog::Accepted);
    };
}

// Rejects without touching the dialog, so whatever the chooser shows at first is left as it is.
int cancel(QDialog *)
{
    return QDialog::Rejected;
}

// Builds a colour from its raw word. The data rows pair the top byte with a method (0xC0 ByLayer,
// 0xC1 ByBlock, 0xC2 true colour, 0xC3 index, 0xC5 foreground, 0xC8 None), and the low bytes carry
// the index or RGB: 0xC3000023 is index 35, 0xC20A141E is 10,20,30.
OdCmEntityColor colorOf(quint32 word)
{
    OdCmEntityColor color;
    color.setColor(word);
    return color;
}

// A control filled as the delegate fills it: the By entries, the named colours and "Select Color...".
OdqPropControlOdColor *makeControl(const QString &text, QWidget *parent = nullptr)
{
    auto *control = new OdqPropControlOdColor(text, parent);
    QStringList texts;
    // colorList supplies the entry texts; setValue comes after every entry is added so the shown
    // entry is picked from the full list.
    colorList(texts);
    for (const QString &entry : texts)
        control->addColorItem(entry, nullptr);
    control->setValue(text);
    return control;
}

void chooseSelectColor(OdqPropControlOdColor *control)
{
    // "Select Color..." is the last entry, as listEntries checks. Emitting activated by hand is
    // needed because setCurrentIndex alone does not emit it, and activated is what opens the
    // chooser.
    const int last = control->count() - 1;
    control->setCurrentIndex(last);
    emit control->activated(last);
}

QColor swatchColour(const QIcon &icon)
{
    // Renders the icon at 14×14 and reads its centre pixel to get the swatch colour.
    return icon.pixmap(14, 14).toImage().pixelColor(7, 7);
}

} // namespace

class TestPropControlOdColor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listEntries();
    void plainEntryChangesValue();
    void cancelShowsThePreviousColour_data();
    void cancelShowsThePreviousColour();
    void chosenColourUpdatesTextAndSwatch_data();
    void chosenColourUpdatesTextAndSwatch();
    void geometryAndVisibilityRestored_data();
    void geometryAndVisibilityRestored();
    void parentDestroyedWhileChooserRuns();
    void controlDestroyedWhileChooserRuns();

    void okOnIndexTab_data();
    void okOnIndexTab();
    void okOnTrueColourTab();
    void cancelGivesNone();
    void initialTabByMethod_data();
    void initialTabByMethod();
    void byButtonsFollowWhatIsAllowed_data();
    void byButtonsFollowWhatIsAllowed();
    void keysEndTheChooser_data();
    void keysEndTheChooser();

private:
    // Registered under IqConsole_iid for the whole run by initTestCase.
    FakeConsole m_console;
};

void TestPropControlOdColor::initTestCase()
{
    static_cast<TestApplication *>(qApp)->registerObject(QStringLiteral(IqConsole_iid), &m_console);
}

void TestPropControlOdColor::listEntries()
{
    // 35 is an index with no named entry, so the control falls back to showing the last entry.
    QScopedPointer<OdqPropControlOdColor> control(makeControl(QStringLiteral("35")));
    const int last = control->count() - 1;
    QCOMPARE(control->itemText(last), QStringLiteral("Select Color..."));
    // -1 marks the entry that opens the chooser, while named entries carry their own text as data.
    QCOMPARE(control->itemData(last), QVariant(-1));
    QCOMPARE(control->itemData(0), QVariant(QStringLiteral("ByLayer")));
    // A second entry of the same text is not added.
    control->addColorItem(QStringLiteral("red"), nullptr);
    QCOMPARE(control->count(), last + 1);
    // A colour without an entry shows "Select Color..." with its swatch.
    QCOMPARE(control->currentIndex(), last);
    // lookUpRGB(35) is the RGB the fallback entry's swatch must show.
    QCOMPARE(swatchColour(control->itemIcon(last)), QColor(QRgb(OdCmEntityColor::lookUpRGB(35))));
    control->setValue(QStringLiteral("blue"));
    QCOMPARE(control->currentText(), QStringLiteral("blue"));
}

void TestPropControlOdColor::plainEntryChangesValue()
{
    QScopedPointer<OdqPropControlOdColor> control(makeControl(QStringLiteral("red")));
    // A cancelling chooser is installed only to be counted: calls staying 0 proves a plain entry
    // never opens it.
    ChooserScope chooser(cancel);
    QSignalSpy changed(control.data(), &OdqPropControlOdColor::colorChanged);
    const int green = control->findText(QStringLiteral("green"));
    control->setCurrentIndex(green);
    emit control->activated(green);
    QCOMPARE(control->value(), QVariant(QStringLiteral("green")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(chooser.calls, 0);
}

void TestPropControlOdColor::cancelShowsThePreviousColour_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("listed colour") << "red";
    QTest::newRow("colour without an entry") << "35";
}

void TestPropControlOdColor::cancelShowsThePreviousColour()
{
    QFETCH(QString, text);
    QScopedPointer<OdqPropControlOdColor> control(makeControl(text));
    const int shown = control->currentIndex();
    ChooserScope chooser(cancel);
    QSignalSpy changed(control.data(), &OdqPropControlOdColor::colorChanged);
    chooseSelectColor(control.data());
    QCOMPARE(chooser.calls, 1);
    QCOMPARE(control->value(), QVariant(text));
    QCOMPARE(control->currentIndex(), shown);
    // Cancelling still emits colorChanged once, carrying the unchanged value, and puts the shown
    // index back.
    QCOMPARE(changed.count(), 1);
}

void TestPropControlOdColor::chosenColourUpdatesTextAndSwatch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QColor>("trueColour");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QColor>("swatch");
    // Expected swatch for index 35, taken from the same lookup the control uses.
    const QColor index35 = QColor(QRgb(OdCmEntityColor::lookUpRGB(35)));
    QTest::newRow("index without an entry") << "35" << QColor() << "35" << "Select Color..." << index35;
    QTest::newRow("listed name") << "blue" << QColor() << "blue" << "blue" << QColor(0, 0, 255);
    QTest::newRow("true colour") << "" << QColor(10, 20, 30) << "10,20,30" << "Select Color..."
                                 << QColor(10, 20, 30);
    // Text the chooser cannot read leaves the value and entry at red.
    QTest::newRow("unreadable text keeps the colour") << "bogus" << QColor() << "red" << "red" << QColor(255, 0, 0);
}

void TestPropControlOdColor::chosenColourUpdatesTextAndSwatch()
{
    QFETCH(QString, typed);
    QFETCH(QColor, trueColour);
    QFETCH(QString, text);
    QFETCH(QString, entry);
    QFETCH(QColor, swatch);
    QScopedPointer<OdqPropControlOdColor> control(makeControl(QStringLiteral("red")));
    // An invalid QColor in the row selects the index-text path; a valid one selects the
    // true-colour tab.
    ChooserScope chooser(trueColour.isValid() ? acceptTrueColour(trueColour) : acceptIndexText(typed));
    QSignalSpy changed(control.data(), &OdqPropControlOdColor::colorChanged);
    chooseSelectColor(control.data());
    QCOMPARE(control->value(), QVariant(text));
    QCOMPARE(control->currentText(), entry);
    QCOMPARE(swatchColour(control->itemIcon(control->count() - 1)), swatch);
    QCOMPARE(changed.count(), 1);
}

void TestPropControlOdColor::geometryAndVisibilityRestored_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
}

void TestPropControlOdColor::geometryAndVisibilityRestored()
{
    QFETCH(bool, shown);
    QWidget parent;
    parent.resize(300, 200);
    OdqPropControlOdColor *control = makeControl(QStringLiteral("red"), &parent);
    control->setGeometry(5, 6, 120, 22);
    control->setVisible(shown);
    parent.show();
    QWidget *parentDuringChooser = &parent;
    // Records the control's parent while the chooser runs; the test expects none, so the control
    // is detached during the chooser and afterwards put back with the same parent, geometry and
    // visibility.
    ChooserScope chooser([&](QDialog *) {
        parentDuringChooser = control->parentWidget();
        return int(QDialog::Rejected);
    });
    QSignalSpy changed(control, &OdqPropControlOdColor::colorChanged);
    chooseSelectColor(control);
    QCOMPARE(parentDuringChooser, nullptr);
    QCOMPARE(control->parentWidget(), &parent);
    QCOMPARE(control->geometry(), QRect(5, 6, 120, 22));
    QCOMPARE(control->isHidden(), !shown);
    QVERIFY(!control->isWindow());
    QCOMPARE(changed.count(), 1);
}

void TestPropControlOdColor::parentDestroyedWhileChooserRuns()
{
    auto *parent = new QWidget;
    QPointer<OdqPropControlOdColor> control = makeControl(QStringLiteral("red"), parent);
    // The parent is deleted in the middle of the chooser; the control survives because it is
    // detached then, emits no change, stays hidden, and is freed later through a deferred delete.
    ChooserScope chooser([&](QDialog *dialog) {
        delete parent;
        return acceptIndexText(QStringLiteral("35"))(dialog);
    });
    QSignalSpy changed(control.data(), &OdqPropControlOdColor::colorChanged);
    chooseSelectColor(control);
    QVERIFY(control);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!control->isVisible());
    // Nobody owns the control any more: it frees itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!control);
}

void TestPropControlOdColor::controlDestroyedWhileChooserRuns()
{
    QWidget parent;
    OdqPropControlOdColor *control = makeControl(QStringLiteral("red"), &parent);
    QPointer<OdqPropControlOdColor> watch = control;
    // Deletes the control while its own chooser runs; the QPointer must become null and the parent
    // must keep no such child.
    ChooserScope chooser([&](QDialog *dialog) {
        delete control;
        return acceptIndexText(QStringLiteral("35"))(dialog);
    });
    chooseSelectColor(control);
    QVERIFY(!watch);
    QVERIFY(parent.findChildren<OdqPropControlOdColor *>().isEmpty());
}

void TestPropControlOdColor::okOnIndexTab_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<bool>("okEnabled");
    // 35 is 0x23, so 0xC3000023; "red" is index 1; "255,0,0" becomes the true colour 0xC2FF0000;
    // text that is out of range, unreadable or empty gives None, 0xC8000000, and OK is disabled.
    QTest::newRow("index") << "35" << 0xC3000023u << true;
    QTest::newRow("name") << "red" << 0xC3000001u << true;
    QTest::newRow("ByLayer") << "ByLayer" << 0xC0000000u << true;
    QTest::newRow("true colour text") << "255,0,0" << 0xC2FF0000u << true;
    QTest::newRow("index above 256") << "300" << 0xC8000000u << false;
    QTest::newRow("not a colour") << "bogus" << 0xC8000000u << false;
    QTest::newRow("empty") << "" << 0xC8000000u << false;
}

void TestPropControlOdColor::okOnIndexTab()
{
    QFETCH(QString, typed);
    QFETCH(quint32, word);
    QFETCH(bool, okEnabled);
    // Starts at the opposite of the expected value, so a handler that never ran fails the compare.
    bool enabled = !okEnabled;
    ChooserScope chooser([&](QDialog *dialog) {
        const int result = acceptIndexText(typed)(dialog);
        enabled = okButtonOf(dialog)->isEnabled();
        return result;
    });
    OdCmEntityColor result;
    // Starts from index 5; the two trues allow both ByLayer and ByBlock.
    selectColorDialog(result, colorOf(0xC3000005), nullptr, true, true);
    QCOMPARE(chooser.calls, 1);
    QCOMPARE(result.color(), word);
    QCOMPARE(enabled, okEnabled);
}

void TestPropControlOdColor::okOnTrueColourTab()
{
    ChooserScope chooser(acceptTrueColour(QColor(10, 20, 30)));
    OdCmEntityColor result;
    selectColorDialog(result, colorOf(0xC3000005), nullptr, true, true);
    // 10, 20, 30 are 0x0A, 0x14, 0x1E, giving 0xC20A141E.
    QCOMPARE(result.color(), 0xC20A141Eu);
}

void TestPropControlOdColor::cancelGivesNone()
{
    ChooserScope chooser([](QDialog *dialog) {
        // Typing 5 and then rejecting must give None, neither the typed index 5 nor the starting
        // index 1.
        acceptIndexText(QStringLiteral("5"))(dialog);
        return int(QDialog::Rejected);
    });
    OdCmEntityColor result;
    selectColorDialog(result, colorOf(0xC3000001), nullptr, true, true);
    QCOMPARE(result.color(), 0xC8000000u);
}

void TestPropControlOdColor::initialTabByMethod_data()
{
    QTest::addColumn<quint32>("current");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("text");
    QTest::newRow("ByLayer") << 0xC0000000u << 0 << "ByLayer";
    QTest::newRow("ByBlock") << 0xC1000000u << 0 << "ByBlock";
    // Index 5 is shown in the text box by its name, "blue".
    QTest::newRow("index") << 0xC3000005u << 0 << "blue";
    QTest::newRow("true colour") << 0xC20A141Eu << 1 << "10,20,30";
    QTest::newRow("foreground") << 0xC5000000u << 1 << "Foreground";
    QTest::newRow("none") << 0xC8000000u << 1 << "None";
}

void TestPropControlOdColor::initialTabByMethod()
{
    QFETCH(quint32, current);
    QFETCH(int, tab);
    QFETCH(QString, text);
    int shownTab = -1;
    QString title;
    QStringList tabTexts;
    QString shownText;
    QColor shownColour;
    ChooserScope chooser([&](QDialog *dialog) {
        QTabWidget *tabs = tabsOf(dialog);
        shownTab = tabs->currentIndex();
        title = dialog->windowTitle();
        tabTexts = QStringList{tabs->tabText(0), tabs->tabText(1)};
        shownText = indexPageOf(dialog)->colorLineEdit()->text();
        shownColour = truePageOf(dialog)->currentColor();
        return int(QDialog::Rejected);
    });
    OdCmEntityColor result;
    selectColorDialog(result, colorOf(current), nullptr, true, true);
    QCOMPARE(shownTab, tab);
    QCOMPARE(title, QStringLiteral("Select Color"));
    QCOMPARE(tabTexts, (QStringList{"Index Color", "True Color"}));
    QCOMPARE(shownText, text);
    // The true-colour page shows the current colour on every row, whichever tab is shown first.
    QCOMPARE(shownColour, colorToQColor(colorOf(current)));
}

void TestPropControlOdColor::byButtonsFollowWhatIsAllowed_data()
{
    QTest::addColumn<bool>("byLayer");
    QTest::addColumn<bool>("byBlock");
    QTest::newRow("both") << true << true;
    QTest::newRow("ByLayer only") << true << false;
    QTest::newRow("ByBlock only") << false << true;
    QTest::newRow("neither") << false << false;
}

void TestPropControlOdColor::byButtonsFollowWhatIsAllowed()
{
    QFETCH(bool, byLayer);
    QFETCH(bool, byBlock);
    // Both start at the opposite of the allowed value so a handler that never ran fails.
    bool layerEnabled = !byLayer;
    bool blockEnabled = !byBlock;
    bool hasOwnButtons = true;
    bool pagesAreWindows = true;
    ChooserScope chooser([&](QDialog *dialog) {
        OdqColorIndexDialog *page = indexPageOf(dialog);
        layerEnabled = page->byLayerButton()->isEnabled();
        blockEnabled = page->byBlockButton()->isEnabled();
        hasOwnButtons = page->buttonBox() != nullptr;
        // Both pages must be embedded in the chooser, not separate windows.
        pagesAreWindows = page->isWindow() || truePageOf(dialog)->isWindow();
        return int(QDialog::Rejected);
    });
    OdCmEntityColor result;
    selectColorDialog(result, colorOf(0xC3000001), nullptr, byLayer, byBlock);
    QCOMPARE(layerEnabled, byLayer);
    QCOMPARE(blockEnabled, byBlock);
    QVERIFY(!hasOwnButtons);
    QVERIFY(!pagesAreWindows);
}

void TestPropControlOdColor::keysEndTheChooser_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("tabToByLayer");
    QTest::addColumn<int>("key");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<int>("result");

    const int accepted = QDialog::Accepted;
    const int rejected = QDialog::Rejected;
    // The cell in row 4, column 6 of the body well holds colour 70.
    QTest::newRow("index cell, Return") << 0 << "cell" << false << int(Qt::Key_Return) << 0xC3000046u << accepted;
    QTest::newRow("index cell, keypad Enter") << 0 << "cell" << false << int(Qt::Key_Enter) << 0xC3000046u
                                              << accepted;
    QTest::newRow("index cell, Escape") << 0 << "cell" << false << int(Qt::Key_Escape) << 0xC8000000u << rejected;
    QTest::newRow("typed index, Return") << 0 << "35" << false << int(Qt::Key_Return) << 0xC3000023u << accepted;
    QTest::newRow("typed index, Escape") << 0 << "35" << false << int(Qt::Key_Escape) << 0xC8000000u << rejected;
    // The true-colour page starts from the current colour, index 1 (red), so Return gives 255,0,0
    // as 0xC2FF0000.
    QTest::newRow("true colour, Return") << 1 << "" << false << int(Qt::Key_Return) << 0xC2FF0000u << accepted;
    QTest::newRow("true colour, Escape") << 1 << "" << false << int(Qt::Key_Escape) << 0xC8000000u << rejected;
    // Return on a By button that has the focus still ends the chooser with what was picked before.
    QTest::newRow("index cell, Tab to ByLayer, Return") << 0 << "cell" << true << int(Qt::Key_Return) << 0xC3000046u
                                                        << accepted;
    QTest::newRow("typed index, Tab to ByLayer, Return") << 0 << "35" << true << int(Qt::Key_Return) << 0xC3000023u
                                                         << accepted;
}

// Return and Enter on either tab reach the chooser's OK, Escape cancels the chooser, and the
// page of the tab stays where it is; neither By button stands in for OK.
void TestPropControlOdColor::keysEndTheChooser()
{
    QFETCH(int, tab);
    QFETCH(QString, action);
    QFETCH(bool, tabToByLayer);
    QFETCH(int, key);
    QFETCH(quint32, word);
    QFETCH(int, result);

    bool shown = false;
    bool onByLayer = false;
    bool ended = false;
    bool pageKept = false;
    bool byDefault = true;
    int endedWith = -1;
    ChooserScope chooser([&](QDialog *dialog) {
        // The dialog is shown for real and must become active so that key clicks reach a focused
        // widget.
        dialog->show();
        shown = QTest::qWaitForWindowActive(dialog, kEventWait);
        QTabWidget *tabs = tabsOf(dialog);
        // Clicks the tab bar at the centre of the wanted tab's rectangle, as a person would.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(tab).center());
        OdqColorIndexDialog *page = indexPageOf(dialog);
        if (action == QLatin1String("cell")) {
            auto *well = page->findChild<OdqColorWell *>(QStringLiteral("wellBody"));
            if (well)
                QTest::mouseClick(well, Qt::LeftButton, Qt::NoModifier, well->cellRect(4, 6).center());
        } else if (!action.isEmpty()) {
            typeInto(page->colorLineEdit(), action);
        }
        if (tabToByLayer) {
            // Presses Tab up to 20 times until ByLayer has focus; the bound stops the loop if
            // focus never gets there, and onByLayer records whether it did.
            for (int i = 0; i < 20 && QApplication::focusWidget() != page->byLayerButton(); ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Tab);
            onByLayer = QApplication::focusWidget() == page->byLayerButton();
        }
        QWidget *focus = QApplication::focusWidget();
        // Keypad Enter carries KeypadModifier; Return is sent without it.
        QTest::keyClick(focus ? focus : dialog, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Read right after the key, before posted events run, so it shows the page the key left.
        pageKept = !tabs->currentWidget()->isHidden() && tabs->currentIndex() == tab;
        byDefault = page->byLayerButton()->isDefault() || page->byBlockButton()->isDefault();
        // The chooser's buttons end it through queued calls.
        QCoreApplication::sendPostedEvents();
        ended = !dialog->isVisible();
        endedWith = dialog->result();
        dialog->hide();
        // Hides the dialog, since exec never ran it; if it is still open, Rejected is returned and
        // the test fails on `ended` rather than waiting.
        return ended ? endedWith : int(QDialog::Rejected);
    });
    OdCmEntityColor chosen;
    // Starts from index 1, red.
    selectColorDialog(chosen, colorOf(0xC3000001), nullptr, true, true);
    QVERIFY(shown);
    QCOMPARE(onByLayer, tabToByLayer);
    QVERIFY(ended);
    QCOMPARE(endedWith, result);
    QVERIFY(pageKept);
    QVERIFY(!byDefault);
    QCOMPARE(chosen.color(), word);
}

int main(int argc, char **argv)
{
    TestApplication app(argc, argv);
    TestPropControlOdColor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_propcontrolodcolor.moc"
