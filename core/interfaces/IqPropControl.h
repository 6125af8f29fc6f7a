// Interface of a property editor control: a widget that edits one property of a property model.
// Found on a widget with qt_metacast("odq.IqPropControl"); the widget reports edits through propEdited(QWidget*).
#pragma once

#include <QModelIndex>
#include <QVariant>
#include <QWidget>
#include <QtPlugin>

class IqPropControl
{
public:
    virtual ~IqPropControl() = default;

    // The property the control edits.
    virtual QModelIndex index() const = 0;
    // Binds the control to a property.
    virtual void setIndex(const QModelIndex &index) = 0;
    // The value now shown.
    virtual QVariant value() const = 0;
    // Shows a value.
    virtual void setValue(const QVariant &value) = 0;
    // Connects the widget's own edit signal to its slot notifyParent().
    virtual void connectEditSignal() = 0;
};

#define IqPropControl_iid "odq.IqPropControl"
Q_DECLARE_INTERFACE(IqPropControl, IqPropControl_iid)

// The control interface of `widget`; null for a widget that is no property control.
inline IqPropControl *getIqPropControl(QObject *widget)
{
    return widget ? static_cast<IqPropControl *>(widget->qt_metacast(IqPropControl_iid)) : nullptr;
}
