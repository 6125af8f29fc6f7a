/*
 * Lets the user pick an index colour by clicking colour cells or typing its text, with OK enabled
 * only while the text reads back as a colour. Each OdqColorWell paints from a pointer into the
 * dialog's m_palette through an index rule, and the matching setByIndex slot adds the well's first
 * palette index to the same rule, so a painted cell and the colour it picks agree. The constructor
 * fills m_palette before adding wells and does not reassign it afterwards, because the wells keep
 * pointers into its storage.
 */
#include "OdqColorIndexDialog.h"

#include "IqAppProps.h"
#include "IqApplication.h"
#include "IqConsole.h"
#include "OdqValueTexts.h"

#include <DbDatabaseModule.h>

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QValidator>

namespace {

const int kPaletteSize = 256;

// Accepts the texts that read back as a colour; anything else may stay while it is typed
// but is not acceptable, so the dialog will not take it.
class ColorTextValidator : public QValidator
{
public:
    ColorTextValidator(OdRxObject *database, QObject *parent) : QValidator(parent), m_database(database) {}

    // Returning Intermediate rather than Invalid lets any text be typed; only a text that
    // colorFromText accepts makes hasAcceptableInput true.
    State validate(QString &text, int &) const override
    {
        bool ok = false;
        colorFromText(text, &ok, m_database);
        return ok ? Acceptable : Intermediate;
    }

private:
    OdRxObject *m_database;
};

// Null when there is no console.
OdRxObject *consoleDatabase()
{
    IqConsole *console = getIqConsole();
    return console ? console->currentDatabase() : nullptr;
}

} // namespace

// Example: in a 16-column well, row 2, column 3 gives 2 x 16 + 3 = 35; the row count is unused.
int wellIndexRowMajor(int row, int col, int, int cols)
{
    return row * cols + col;
}

// With 10 rows the shades of a column are reordered: row 0 gives 8, row 4 gives 0, row 5 gives 1
// and row 9 gives 9, so column 3, row 5 is 31; other row counts stack the columns, and a one-row
// well gives the column itself.
int wellIndexShadeColumns(int row, int col, int rows, int)
{
    if (rows == 10)
        return col * 10 + (row > 4 ? 2 * row - 9 : 8 - 2 * row);
    return col * rows + row;
}

// ------------------------------------------------------------------ colour well

OdqColorWell::OdqColorWell(QWidget *parent, int rows, int cols, const ODCOLORREF *colours,
                           OdqWellIndexRule cellToIndex, int cellHeight, int cellWidth)
    : OdqWellArray(rows, cols, parent), m_colours(colours), m_cellToIndex(cellToIndex)
{
    setCellSize(cellWidth, cellHeight);
}

int OdqColorWell::colourIndex(int row, int col) const
{
    // Without a rule, cells run down each column: row 2, column 1 of a 10-row well is 12.
    return m_cellToIndex ? m_cellToIndex(row, col, rows(), columns()) : row + col * rows();
}

void OdqColorWell::mouseMoveEvent(QMouseEvent *event)
{
    // Calls QWidget's handler directly, so OdqWellArray's own move handling does not run.
    QWidget::mouseMoveEvent(event);
}

void OdqColorWell::paintCellContents(QPainter *painter, int row, int col, const QRect &rect)
{
    // A well without colours falls back to the base painting.
    if (!m_colours) {
        OdqWellArray::paintCellContents(painter, row, col, rect);
        return;
    }
    const ODCOLORREF colour = m_colours[colourIndex(row, col)];
    painter->fillRect(rect, QColor(ODGETRED(colour), ODGETGREEN(colour), ODGETBLUE(colour)));
}

// --------------------------------------------------------------- index dialog

OdqColorIndexDialog::OdqColorIndexDialog(OdRxObject *database, const OdCmEntityColor *color, QWidget *parent,
                                         Qt::WindowFlags flags)
    : QDialog(parent, flags), m_database(database ? database : consoleDatabase()),
      m_initialColor(color ? color->color() : OdCmEntityColor().color())
{
    auto *layout = new QVBoxLayout(this);
    // SetFixedSize fixes the dialog at its contents' size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *wellRow = new QHBoxLayout;
    layout->addLayout(wellRow);
    auto *wells = new QVBoxLayout;
    wellRow->addLayout(wells);

    // The second button reads ByBlock unless the module reports a dgn database; either way it sets
    // kByBlock.
    QString secondButton = valueTextTr("ByBlock");
    bool isDgn = false;
    // Must run before the well is added: it fills m_palette, which the well points into.
    if (readModulePalette(&isDgn)) {
        if (isDgn)
            secondButton = valueTextTr("ByCell");
        m_wellLabel = new QLabel(this);
        wells->addWidget(m_wellLabel);
        m_well16x16 = addWell(wells, "well16x16", 16, 16, 0, wellIndexRowMajor, 21, 18);
        m_wellLabel->setBuddy(m_well16x16);
        connect(m_well16x16, &OdqWellArray::selected, this, &OdqColorIndexDialog::setByIndex16x16);
    } else {
        // The standard palette depends on the model background colour from the options, white when
        // there are no application properties.
        const unsigned background = [] {
            IqAppProps *props = getIqAppProps();
            return props ? props->toColorref(OdString(L"Options/Display/ModelBackground"), 0xffffff) : 0xffffffu;
        }();
        const ODCOLORREF *standard = odcmAcadPalette(background);
        // Copies the 256 entries, so the wells point into storage the dialog owns.
        m_palette = QVector<ODCOLORREF>(standard, standard + kPaletteSize);
        // Body covers indexes 10..249 (10 shades x 24 hues), head 1..9 and tail 250..255; each
        // `first` matches the offset its slot adds back.
        m_wellBody = addWell(wells, "wellBody", 10, 24, 10, wellIndexShadeColumns, 21, 18);
        m_wellHead = addWell(wells, "wellHead", 1, 9, 1, wellIndexShadeColumns, 28, 24);
        m_wellTail = addWell(wells, "wellTail", 1, 6, 250, wellIndexShadeColumns, 28, 24);
        connect(m_wellBody, &OdqWellArray::selected, this, &OdqColorIndexDialog::setByIndexAcadBody);
        connect(m_wellHead, &OdqWellArray::selected, this, &OdqColorIndexDialog::setByIndexAcadHead);
        connect(m_wellTail, &OdqWellArray::selected, this, &OdqColorIndexDialog::setByIndexAcadTail);
    }

    auto *colorRow = new QHBoxLayout;
    layout->addLayout(colorRow);
    auto *label = new QLabel(tr("Color:"), this);
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("colorLineEdit"));
    m_lineEdit->setSizePolicy(QSizePolicy::Fixed, m_lineEdit->sizePolicy().verticalPolicy());
    // The validator is parented to the line edit, which deletes it.
    m_lineEdit->setValidator(new ColorTextValidator(m_database, m_lineEdit));
    OdCmEntityColor initial;
    // m_initialColor holds the default OdCmEntityColor's value when no colour was given.
    initial.setColor(m_initialColor);
    m_lineEdit->setText(colorToText(initial, m_database));
    label->setBuddy(m_lineEdit);
    m_byLayerButton = new QPushButton(valueTextTr("ByLayer"), this);
    m_byBlockButton = new QPushButton(secondButton, this);
    colorRow->addWidget(label, 0, Qt::AlignLeft);
    colorRow->addWidget(m_lineEdit, 0, Qt::AlignLeft);
    colorRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    colorRow->addWidget(m_byLayerButton, 0, Qt::AlignRight);
    colorRow->addWidget(m_byBlockButton, 0, Qt::AlignRight);
    connect(m_byLayerButton, &QPushButton::clicked, this, &OdqColorIndexDialog::setByLayer);
    connect(m_byBlockButton, &QPushButton::clicked, this, &OdqColorIndexDialog::setByBlock);

    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // A dialog placed on a tab gets no button box, so m_buttons stays null and updateAcceptable
    // does nothing.
    if (!qobject_cast<QTabWidget *>(parent)) {
        m_buttons = new QDialogButtonBox(this);
        QPushButton *ok = m_buttons->addButton(QDialogButtonBox::Ok);
        m_buttons->addButton(QDialogButtonBox::Cancel);
        ok->setDefault(true);
        connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(m_buttons);
    } else {
        // On a tab the chooser around the page has the buttons: Return belongs to its OK, so
        // neither By button may become a default button when it takes the focus.
        m_byLayerButton->setAutoDefault(false);
        m_byBlockButton->setAutoDefault(false);
    }
    connect(m_lineEdit, &QLineEdit::textChanged, this, &OdqColorIndexDialog::updateAcceptable);
    // Called once after connecting, so OK starts in step with the initial text.
    updateAcceptable();
}

OdqColorIndexDialog::~OdqColorIndexDialog() = default;

// Needs an application, a database whose module casts to OdDbDatabaseModule and a palette of
// exactly 256 entries; on any failure m_palette and *isDgn stay unchanged.
bool OdqColorIndexDialog::readModulePalette(bool *isDgn)
{
    IqApplication *app = getIqApplication();
    if (!app || !m_database)
        return false;
    OdDbDatabaseModulePtr module = OdDbDatabaseModule::cast(app->moduleForObject(m_database));
    if (module.isNull())
        return false;
    ODCOLORREF check = 0;
    OdArray<ODCOLORREF> colours;
    if (!module->getPalette(m_database, check, colours) || colours.size() != kPaletteSize)
        return false;
    m_palette = QVector<ODCOLORREF>(colours.begin(), colours.end());
    *isDgn = module->kindName(true) == OdString(L"dgn");
    return true;
}

OdqColorWell *OdqColorIndexDialog::addWell(QLayout *layout, const char *name, int rows, int cols, int first,
                                           OdqWellIndexRule rule, int cellWidth, int cellHeight)
{
    // The well's constructor takes height before width; its cells start at palette entry `first`.
    auto *well = new OdqColorWell(this, rows, cols, m_palette.constData() + first, rule, cellHeight, cellWidth);
    well->setObjectName(QLatin1String(name));
    layout->addWidget(well);
    return well;
}

bool OdqColorIndexDialog::hasColorText() const
{
    // False once the line edit is gone.
    return m_lineEdit && m_lineEdit->hasAcceptableInput();
}

void OdqColorIndexDialog::updateAcceptable()
{
    if (m_buttons)
        if (QPushButton *ok = m_buttons->button(QDialogButtonBox::Ok))
            ok->setEnabled(hasColorText());
}

void OdqColorIndexDialog::showColor(const OdCmEntityColor &color)
{
    if (m_lineEdit)
        m_lineEdit->setText(colorToText(color, m_database));
}

void OdqColorIndexDialog::showIndex(int index)
{
    OdCmEntityColor color;
    // The slots pass indexes 0..255, which fit the OdUInt16.
    color.setColorIndex(OdUInt16(index));
    showColor(color);
}

void OdqColorIndexDialog::setByIndex16x16(int row, int col)
{
    showIndex(wellIndexRowMajor(row, col, 16, 16));
}

void OdqColorIndexDialog::setByIndexAcadHead(int row, int col)
{
    // A head cell in column 8 shows palette entry 9, so it picks 1 + 8 = 9.
    showIndex(1 + wellIndexShadeColumns(row, col, 1, 9));
}

void OdqColorIndexDialog::setByIndexAcadBody(int row, int col)
{
    // A body cell at row 5, column 3 gives 10 + 31 = 41, the entry painted there.
    showIndex(10 + wellIndexShadeColumns(row, col, 10, 24));
}

void OdqColorIndexDialog::setByIndexAcadTail(int row, int col)
{
    // Tail columns 0..5 give indexes 250..255.
    showIndex(250 + wellIndexShadeColumns(row, col, 1, 6));
}

void OdqColorIndexDialog::setByLayer()
{
    // Only the line edit changes; the caller reads the choice back from it.
    showColor(OdCmEntityColor(OdCmEntityColor::kByLayer));
}

void OdqColorIndexDialog::setByBlock()
{
    showColor(OdCmEntityColor(OdCmEntityColor::kByBlock));
}
