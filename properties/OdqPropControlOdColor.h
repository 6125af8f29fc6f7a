// Property editor control for entity colours: a combo box of colour swatches ending in
// "Select Color...", which opens the modal colour chooser (index and true colours).
#pragma once

#include "OdqPropControlImpl.h"

#include <CmColor.h>

#include <QComboBox>

class OdRxObject;

class OdqPropControlOdColor : public QComboBox, public OdqPropControlImpl
{
    Q_OBJECT
    Q_INTERFACES(IqPropControl)
public:
    OdqPropControlOdColor(const QString &colorText, QWidget *parent = nullptr);
    ~OdqPropControlOdColor() override;

    QVariant value() const override;
    void setValue(const QVariant &value) override;
    // Connects nothing: users connect colorChanged() themselves.
    void connectEditSignal() override;
    void setVisible(bool visible) override;

    // Appends an entry for a colour text (once per text); "Select Color..." gets the
    // current colour's swatch and the user data -1.
    void addColorItem(const QString &text, OdRxObject *database);

signals:
    void colorChanged();
protected slots:
    void onColorChanged();

private:
    // Makes the entry showing the current colour text current; the last entry when none does.
    void selectComboData();
    // The last entry when it is the "Select Color..." entry.
    int selectColorEntry() const;

    QString m_colorText;
};

// The modal colour chooser: an "Index Color" and a "True Color" tab. `result` gets the chosen
// colour, or a colour of method None (200) when cancelled. Null `database`: the console's current one.
void selectColorDialog(OdCmEntityColor &result, const OdCmEntityColor &current, OdRxObject *database,
                       bool allowByLayer, bool allowByBlock);
