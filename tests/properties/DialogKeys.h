// What a person does in a property dialog: click a control, type over its text, and end the
// dialog with a key or a click on its button.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QtTest>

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
