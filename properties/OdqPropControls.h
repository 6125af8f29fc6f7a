// The property editor controls made of one Qt input widget each: line edit, combo box,
// push button, radio button, check box and the integer and real spin boxes.
#pragma once

#include "OdqPropControlImpl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>

// A single-line text control whose value is its text. Return or focus loss reports it through
// propEdited when takeEdit() allows.
class OdqPropControlLineEdit : public QLineEdit, public OdqPropControlImpl
{
    Q_OBJECT
    Q_INTERFACES(IqPropControl)
public:
    explicit OdqPropControlLineEdit(QWidget *parent = nullptr);
    ~OdqPropControlLineEdit() override;
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void connectEditSignal() override;
signals:
    // Carries this control and is emitted only from notifyParent.
    void propEdited(QWidget *pWidget);
protected slots:
    void notifyParent();
};

// A list control whose value is its current text. When editable, it takes a text that is not in
// the list into its edit field.
class OdqPropControlComboBox : public QComboBox, public OdqPropControlImpl
{
    Q_OBJECT
    Q_INTERFACES(IqPropControl)
public:
    // `type` is returned by type() unchanged. There is no default, so every combo box is built
    // with a code.
    OdqPropControlComboBox(QWidget *parent, int type);
    ~OdqPropControlComboBox() override;
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void connectEditSignal() override;
    // The property type code the combo box edits.
    virtual int type() const;
    // Replaces the entries; a non-empty icon text i names the icon file of entry i.
    virtual void setItems(const QStringList &texts, const QStringList &iconTexts = QStringList());
signals:
    void propEdited(QWidget *pWidget);
protected slots:
    void notifyParent();

private:
    // This field is set only by the constructor.
    int m_type;
};

// A push button that acts as an action or, when checkable, as an on/off value. Its value is true
// for a plain button and the check state otherwise.
class OdqPropControlButton : public QPushButton, public OdqPropControlImpl
{
    Q_OBJECT
    Q_INTERFACES(IqPropControl)
public:
    explicit OdqPropControlButton(const QString &text, QWidget *parent = nullptr);
    // Builds an icon-only button with empty text.
    explicit OdqPropControlButton(const QIcon &icon, QWidget *parent = nullptr);
    ~OdqPropControlButton() override;
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void connectEditSignal() override;
signals:
    void propEdited(QWidget *pWidget);
protected slots:
    void notifyParent();
};

// A radio button whose value is its checked state as a bool. Only clicks are reported.
class OdqPropControlRadioButton : public QRadioButton, public OdqPropControlImpl
{
    Q_OBJECT
    Q_INTERFACES(IqPropControl)
public:
    explicit OdqPropControlRadioButton(const QString &text, QWidget *parent = nullptr);
    ~OdqPropControlRadioButton() override;
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void connectEditSignal() override;
signals:
    void propEdited(QWidget *pWidget);
protected slots:
    void notifyParent();
};

// A check box whose value is its Qt::CheckState as an int: 0, 1 or 2.
class OdqPropControlCheckBox : public QCheckBox, public OdqPropControlImpl
{
    Q_OBJECT
    Q_INTERFACES(IqPropControl)
public:
    explicit OdqPropControlCheckBox(const QString &text, QWidget *parent = nullptr);
    ~OdqPropControlCheckBox() override;
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void connectEditSignal() override;
signals:
    void propEdited(QWidget *pWidget);
protected slots:
    void notifyParent();
};

// An integer spin box that spans the whole int range, so a shown value is never clamped.
class OdqPropControlSpinBox : public QSpinBox, public OdqPropControlImpl
{
    Q_OBJECT
    Q_INTERFACES(IqPropControl)
public:
    explicit OdqPropControlSpinBox(QWidget *parent = nullptr);
    ~OdqPropControlSpinBox() override;
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void connectEditSignal() override;
signals:
    void propEdited(QWidget *pWidget);
protected slots:
    void notifyParent();
};

// A real spin box that widens its decimals to fit each value it is given, within ±1e15.
class OdqPropControlDoubleSpinBox : public QDoubleSpinBox, public OdqPropControlImpl
{
    Q_OBJECT
    Q_INTERFACES(IqPropControl)
public:
    explicit OdqPropControlDoubleSpinBox(QWidget *parent = nullptr);
    ~OdqPropControlDoubleSpinBox() override;
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void connectEditSignal() override;
signals:
    void propEdited(QWidget *pWidget);
protected slots:
    void notifyParent();
};

// The index of the entry showing `text`, compared case-insensitively; -1 when none does.
int findComboText(const QComboBox *combo, const QString &text);
