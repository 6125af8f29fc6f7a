// What a person does in a property dialog: click a control, type over its text, and end the
// dialog with a key or a click on its button.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QtTest>

#include <memory>

enum class Ending { Return, KeypadEnter, ClickButton, Escape, TabThenEscape };
Q_DECLARE_METATYPE(Ending)

// Clicks `control` (which takes the focus) and, unless `typed` is empty, selects its text and
// types `typed` over it.
inline void typeInto(QWidget *control, const QString &typed)
{
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(control->width() / 2, control->height() / 2));
    if (typed.isEmpty())
        return;
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, typed);
}

// Ends the dialog as a person would right after typing; `button` is what ClickButton clicks.
inline void endDialog(Ending ending, QAbstractButton *button)
{
    switch (ending) {
    case Ending::Return:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        break;
    case Ending::KeypadEnter:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        break;
    case Ending::ClickButton:
        // Pressed and released at once: no event runs between the focus leaving the control and the click.
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    case Ending::Escape:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    case Ending::TabThenEscape:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    }
}

// The columns of a table of edits typed into a control and ended at once: the control's name,
// the text typed, how the dialog is ended, the writes expected and the dialog's result.
inline void addEndingColumns()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<int>("result");
}

// Types `typed` into `edited`, ends the dialog with `ending` (`button` for a click) and deletes
// the dialog at once, as the services do once it has ended. Answers the dialog's result, or -1
// when it did not end.
template <class Dialog>
int typeEndAndDelete(std::unique_ptr<Dialog> &dialog, QWidget *edited, const QString &typed, Ending ending,
                     QAbstractButton *button)
{
    typeInto(edited, typed);
    endDialog(ending, button);
    const int endedWith = dialog->isVisible() ? -1 : dialog->result();
    dialog.reset();
    QCoreApplication::sendPostedEvents();
    return endedWith;
}
