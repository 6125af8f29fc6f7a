// Common part of the property editor controls: holds the property the control edits
// and the value last shown, so that a control reports only edits a user really made.
#pragma once

#include "IqPropControl.h"

#include <QPersistentModelIndex>
#include <QVariant>

class OdqPropControlImpl : public IqPropControl
{
public:
    QModelIndex index() const override { return m_index; }
    void setIndex(const QModelIndex &index) override { m_index = index; }

protected:
    // Remembers the value shown by setValue; edits are compared with it.
    void rememberShown(const QVariant &value) { m_shown = value; }
    // Whether the value now shown differs from the one setValue last showed.
    bool changedSinceShown() const { return value() != m_shown; }
    // Whether the value now shown is a user's edit to report; it becomes the value
    // shown, so the same edit is reported once.
    bool takeEdit()
    {
        if (!changedSinceShown())
            return false;
        m_shown = value();
        return true;
    }

private:
    QPersistentModelIndex m_index;
    QVariant m_shown;
};
