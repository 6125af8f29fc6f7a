// Property editor control that chooses a file in a file dialog placed on the page
// itself; it remembers the last folder and filter between runs.
#pragma once

#include "OdqPropControlImpl.h"

#include <QFileDialog>

class OdqPropControlFileDialog : public QFileDialog, public OdqPropControlImpl
{
    Q_OBJECT
    Q_INTERFACES(IqPropControl)
public:
    // `filter` holds "Description|pattern" pairs ending in "||"; empty means all files.
    OdqPropControlFileDialog(QWidget *parent, const QString &filter, bool save, const QString &acceptText,
                             const QString &cancelText, const QString &fileToSelect);
    ~OdqPropControlFileDialog() override;
    // The chosen file; invalid unless exactly one non-empty name was accepted.
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void connectEditSignal() override;

    // The dialog's name filters made from a "Description|pattern||" filter text.
    static QStringList nameFiltersFromText(const QString &filter);
signals:
    void propEdited(QWidget *pWidget);
protected slots:
    void notifyParent();

protected:
    void hideEvent(QHideEvent *event) override;
};
