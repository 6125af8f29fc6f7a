// Picks an index colour (0..255), ByLayer or ByBlock of a drawing database from grids of colour cells;
// the "Color:" line edit holds the text of the colour picked last, which the caller reads back.
#pragma once

#include "OdqWellArray.h"

#include <CmColor.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVector>

class OdRxObject;

// Which colour a cell shows: an index relative to the well's first palette entry.
using OdqWellIndexRule = int (*)(int row, int col, int rows, int cols);

// row x cols + col.
int wellIndexRowMajor(int row, int col, int rows, int cols);
// One hue per column; in a well of 10 rows the shades run 8, 6, 4, 2, 0, 1, 3, 5, 7, 9
// from the top, otherwise col x rows + row.
int wellIndexShadeColumns(int row, int col, int rows, int cols);

// A grid of cells filled with colour references (0x00BBGGRR) of an array its owner keeps.
class OdqColorWell : public OdqWellArray
{
public:
    OdqColorWell(QWidget *parent, int rows, int cols, const ODCOLORREF *colours, OdqWellIndexRule cellToIndex,
                 int cellHeight, int cellWidth);

    // The index into the colour array of a cell; without a rule row + col x rows.
    int colourIndex(int row, int col) const;

protected:
    // No dragging of colours.
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintCellContents(QPainter *painter, int row, int col, const QRect &rect) override;

private:
    const ODCOLORREF *m_colours;
    OdqWellIndexRule m_cellToIndex;
};

class OdqColorIndexDialog : public QDialog
{
    Q_OBJECT
public:
    // A null database means the console's current one; `color` is the colour shown first.
    OdqColorIndexDialog(OdRxObject *database, const OdCmEntityColor *color, QWidget *parent = nullptr,
                        Qt::WindowFlags flags = Qt::WindowFlags());
    ~OdqColorIndexDialog() override;

    // The "Color:" line edit; it holds the text of the colour picked last.
    QLineEdit *colorLineEdit() const { return m_lineEdit.data(); }
    QPushButton *byLayerButton() const { return m_byLayerButton.data(); }
    // ByBlock, shown as "ByCell" for a dgn database.
    QPushButton *byBlockButton() const { return m_byBlockButton.data(); }
    // Null inside a tab widget, whose chooser has the buttons.
    QDialogButtonBox *buttonBox() const { return m_buttons.data(); }
    OdRxObject *database() const { return m_database; }
    // Whether the line edit's text names a colour.
    bool hasColorText() const;

private slots:
    void setByIndex16x16(int row, int col);
    void setByIndexAcadHead(int row, int col);
    void setByIndexAcadBody(int row, int col);
    void setByIndexAcadTail(int row, int col);
    void setByLayer();
    void setByBlock();
    void updateAcceptable();

private:
    // Fills the palette from the database's module; false when it has no full palette.
    bool readModulePalette(bool *isDgn);
    OdqColorWell *addWell(QLayout *layout, const char *name, int rows, int cols, int first, OdqWellIndexRule rule,
                          int cellWidth, int cellHeight);
    void showColor(const OdCmEntityColor &color);
    void showIndex(int index);

    QPointer<QLabel> m_wellLabel;
    QPointer<OdqColorWell> m_well16x16;
    QPointer<OdqColorWell> m_wellHead;
    QPointer<OdqColorWell> m_wellBody;
    QPointer<OdqColorWell> m_wellTail;
    QPointer<QLineEdit> m_lineEdit;
    QPointer<QPushButton> m_byLayerButton;
    QPointer<QPushButton> m_byBlockButton;
    QPointer<QDialogButtonBox> m_buttons;
    OdRxObject *m_database = nullptr;
    QVector<ODCOLORREF> m_palette;
    OdUInt32 m_initialColor = 0;
};
