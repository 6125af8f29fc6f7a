/*
 * A Qt dialog that edits one OdDbPlotSettings object, either as a page setup or on the way to
 * plotting, mostly through the host's plot settings validator. Construction builds the widgets,
 * fills them from the settings and only then connects their signals, so filling never writes back.
 * Each user edit goes through change(), which applies it, and on an OdError warns and refills
 * every control from the settings; on success it drops the settings' page-setup name, since they
 * no longer match that setup. Typed fields commit when their edit finishes, and isModified tells
 * typed text from text the dialog wrote itself. A count of warnings lets OK refuse the Enter or
 * click that finished a rejected edit, while OK and Apply can copy the settings into the active
 * layout.
 */
#include "OdqPlotDialog.h"

#include "IqAppProps.h"
#include "IqConsole.h"
#include "OdqPropertyDialog.h"
#include "OdqServices.h"
#include "WholeFile.h"

#include <DbDatabase.h>
#include <DbHostAppServices.h>
#include <FileNameBytes.h>
#include <OdFlatMemStream.h>
#include <PsPlotStyleServices.h>
#include <QVeskMessageBox.h>
#include <QVeskModal.h>
#include <RxDynamicLinker.h>

#include <QApplication>
#include <QBitmap>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Settings keep the plot origin in millimetres; these two convert it to and from the inches shown
// when the paper units are inches.
const double kMmPerInch = 25.4;
const double kInchPerMm = 0.03937007874015748;
// Below this difference a typed offset or scale counts as unchanged, so leaving a field that shows
// a rounded value does not go through change() and drop the page-setup name.
const double kTolerance = 1e-10;
// Range enforced by checkDpi; the field's own validator accepts 0..99999 so that partial typing
// such as "3" is not blocked.
const int kMinDpi = 100;
const int kMaxDpi = 600;
// kNoSetup is always row 0 of the page-setup combo, and kPreviousPlot goes second when the
// database holds a setup whose name starts with it. kMissing is appended to a stored plot style
// table the validator does not list, and stripped again before the name is stored.
const QString kNoSetup = QStringLiteral("<None>");
const QString kPreviousPlot = QStringLiteral("<Previous plot>");
const QString kMissing = QStringLiteral(" (missing)");

// Every text passed between the Od settings and the Qt widgets goes through these two conversions.
QString qs(const OdString &text)
{
    return fileNameFromOd(text);
}

OdString od(const QString &text)
{
    return fileNameToOd(text);
}

// Both texts as finite numbers; false when either is not one ("inf", "nan", "abc").
bool readPair(const QLineEdit *first, const QLineEdit *second, double &a, double &b)
{
    bool okA = false;
    bool okB = false;
    a = first->text().trimmed().toDouble(&okA);
    b = second->text().trimmed().toDouble(&okB);
    return okA && okB && std::isfinite(a) && std::isfinite(b);
}

// The button's signals are blocked, so showing a stored state does not run the slot that would
// write it back.
void setChecked(QAbstractButton *button, bool on)
{
    const QSignalBlocker blocker(button);
    button->setChecked(on);
}

void selectText(QComboBox *combo, const QString &text)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(combo->findText(text));
}

// Clearing the modified flag is what lets PlotOffset_edited, Unit_edited and checkDpi ignore text
// written here and act only on what the user typed.
void showText(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    edit->setModified(false);
}

} // namespace

OdqPlotDialog::OdqPlotDialog(OdRxObject *database, OdDbPlotSettings *settings, bool forPlot, QWidget *parent)
    : QDialog(parent), m_database(database), m_settings(settings), m_forPlot(forPlot)
{
    // Without a database, or one without app services, the application's own services supply the
    // validator, and the library's default validator is used if they have none.
    OdDbDatabase *db = OdDbDatabase::cast(database).get();
    OdDbHostAppServices *services = db && db->appServices() ? db->appServices() : &odqServices();
    m_validator = services->plotSettingsValidator();
    if (!m_validator)
        m_validator = odDefaultPlotSettingsValidator();
    setObjectName(QStringLiteral("OdqPlotDialog"));
    setWindowTitle(forPlot ? tr("Plot") : tr("Page Setup"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Controls are filled before any signal is connected, so the fill calls cannot reach a slot
    // and write to the settings.
    buildControls();
    refreshControls();
    connectControls();
    // Only the typed fields are watched, so that eventFilter can note the warning count when Enter
    // is pressed in one of them.
    for (QWidget *field : {m_offsetX, m_offsetY, m_paperUnits, m_drawingUnits, m_dpi})
        field->installEventFilter(this);
}

OdqPlotDialog::~OdqPlotDialog()
{
    // Focus moves while the widgets go, and a field that loses it finishes
    // its edit: the dialog no longer hears of either.
    disconnect(qApp, nullptr, this, nullptr);
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
    // The filters come off before the fields are destroyed, so no key event reaches eventFilter
    // during teardown.
    for (QWidget *field : {m_offsetX, m_offsetY, m_paperUnits, m_drawingUnits, m_dpi})
        field->removeEventFilter(this);
}

int OdqPlotDialog::exec()
{
    return vesk_qt_ui_core::execDialog(this);
}

// --- Tables -------------------------------------------------------------------

QStringList OdqPlotDialog::plotAreaNames()
{
    // The position of each name is the OdDbPlotSettings::PlotType value (kDisplay 0 up to kLayout
    // 5); fillPlotAreas stores it as item data and PlotArea_currentIndexChanged turns the chosen
    // text back into the type by indexOf.
    return {tr("Display"), tr("Extents"), tr("Limits"), tr("View"), tr("Window"), tr("Layout")};
}

QStringList OdqPlotDialog::scaleNames()
{
    // The position of each entry is the StdScaleType value: 1 is the first standard scale and the
    // last is k1and1_2in_1ft. Row 0, "Custom", stands where kScaleToFit is, so showScale shows it
    // both for a custom scale and for fit-to-paper.
    return {tr("Custom"),  QStringLiteral("1/128\" = 1'"), QStringLiteral("1/64\" = 1'"), QStringLiteral("1/32\" = 1'"),
            QStringLiteral("1/16\" = 1'"), QStringLiteral("3/32\" = 1'"), QStringLiteral("1/8\" = 1'"),
            QStringLiteral("3/16\" = 1'"), QStringLiteral("1/4\" = 1'"), QStringLiteral("3/8\" = 1'"),
            QStringLiteral("1/2\" = 1'"), QStringLiteral("3/4\" = 1'"), QStringLiteral("1\" = 1'"),
            QStringLiteral("3\" = 1'"), QStringLiteral("6\" = 1'"), QStringLiteral("1' = 1'"), QStringLiteral("1:1"),
            QStringLiteral("1:2"), QStringLiteral("1:4"), QStringLiteral("1:5"), QStringLiteral("1:8"),
            QStringLiteral("1:10"), QStringLiteral("1:16"), QStringLiteral("1:20"), QStringLiteral("1:30"),
            QStringLiteral("1:40"), QStringLiteral("1:50"), QStringLiteral("1:100"), QStringLiteral("2:1"),
            QStringLiteral("4:1"), QStringLiteral("8:1"), QStringLiteral("10:1"), QStringLiteral("100:1"),
            QStringLiteral("1000:1"), QStringLiteral("1-1/2\" = 1'")};
}

QStringList OdqPlotDialog::paperUnitNames()
{
    // The position is the PlotPaperUnits value, used both for the unit combo and for the unit
    // labels of the offsets.
    return {tr("inches"), tr("mm"), tr("pixels")};
}

int OdqPlotDialog::qualityDpi(int level, int customDpi)
{
    // Fixed DPI for each named quality level; kCustom, and any other value, gives back customDpi.
    // For example, Normal gives 300 whatever custom value is passed, and Custom with 250 gives
    // 250.
    switch (level) {
    case OdDbPlotSettings::kDraft:
        return 200;
    case OdDbPlotSettings::kPreview:
        return 150;
    case OdDbPlotSettings::kNormal:
        return 300;
    case OdDbPlotSettings::kPresentation:
    case OdDbPlotSettings::kMaximum:
        return 600;
    default:
        return customDpi;
    }
}

QString OdqPlotDialog::orientationPicture(OdDbPlotSettings::PlotRotation rotation, bool paperWide)
{
    // An odd rotation (90 or 270 degrees) turns the paper, so the drawing is landscape when
    // exactly one of the two holds. For example, k90degrees on tall paper gives
    // "orientation_l.png", and k180degrees on wide paper gives "orientation_l_rev.png".
    const bool landscape = ((int(rotation) & 1) != 0) != paperWide;
    const bool upsideDown = rotation == OdDbPlotSettings::k180degrees || rotation == OdDbPlotSettings::k270degrees;
    return QStringLiteral(":/images/plot/orientation_%1%2.png")
        .arg(landscape ? QStringLiteral("l") : QStringLiteral("p"), upsideDown ? QStringLiteral("_rev") : QString());
}

QString OdqPlotDialog::proposedPageSetupName(OdDbDatabase *database)
{
    // Counts up from 1 and returns the first "SetupN" that the database does not already hold, so
    // "Setup1" and "Setup2" existing gives "Setup3". With no database it returns "Setup1" at once.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Setup%1").arg(n);
        if (!database || database->findPlotSettings(od(name)).isNull())
            return name;
    }
}

// --- Controls -------------------------------------------------------------------

void OdqPlotDialog::buildControls()
{
    // Sets the object name and hands back the same typed pointer, so each member keeps its exact
    // widget type.
    const auto named = [this](auto *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    m_pageSetup = named(new QComboBox(this), "PageSetup");
    m_pageSetupAdd = named(new QPushButton(tr("Add..."), this), "PageSetupButtonAdd");
    m_printer = named(new QComboBox(this), "PrinterPlotter");
    m_printerName = named(new QLabel(this), "PrinterName");
    m_printerWhere = named(new QLabel(this), "PrinterWhere");
    m_printerDescription = named(new QLabel(this), "PrinterDescription");
    m_paper = named(new QComboBox(this), "PaperSizes");
    m_plotArea = named(new QComboBox(this), "PlotArea");
    m_plotAreaView = named(new QComboBox(this), "PlotAreaView");
    m_windowButton = named(new QPushButton(tr("Window<"), this), "PlotAreaWindowButton");
    m_offsetX = named(new QLineEdit(this), "PlotOffsetX");
    m_offsetY = named(new QLineEdit(this), "PlotOffsetY");
    m_offsetXUnit = named(new QLabel(this), "PlotOffsetXUnit");
    m_offsetYUnit = named(new QLabel(this), "PlotOffsetYUnit");
    m_center = named(new QCheckBox(tr("Center the plot"), this), "PlotOffsetCenter");
    m_fit = named(new QCheckBox(tr("Fit to paper"), this), "PlotScaleFitToPaper");
    m_scale = named(new QComboBox(this), "PlotScale");
    m_scale->addItems(scaleNames());
    m_paperUnits = named(new QLineEdit(this), "PlotScalePaperUnits");
    m_drawingUnits = named(new QLineEdit(this), "PlotScaleDrawingUnits");
    m_unit = named(new QComboBox(this), "PlotUnit");
    m_unit->addItems(paperUnitNames());
    m_scaleLineweights = named(new QCheckBox(tr("Scale lineweights"), this), "PlotScaleLineweights");
    m_plotStyles = named(new QComboBox(this), "PlotStyles");
    m_plotStyleEdit = named(new QPushButton(tr("Edit..."), this), "PlotStyleEditButton");
    m_shade = named(new QComboBox(this), "Shade");
    m_shade->addItems({tr("As displayed"), tr("Wireframe"), tr("Hidden"), tr("Rendered")});
    m_quality = named(new QComboBox(this), "Quality");
    m_quality->addItems({tr("Draft"), tr("Preview"), tr("Normal"), tr("Presentation"), tr("Maximum"), tr("Custom")});
    m_dpi = named(new QLineEdit(this), "DpiEdit");
    // The validator only keeps out non-digits; the 100..600 range is checked when the edit is
    // committed.
    m_dpi->setValidator(new QIntValidator(0, 99999, m_dpi));
    m_printLineweights = named(new QCheckBox(tr("Plot object lineweights"), this), "PlotOptionsLineweights");
    m_plotWithStyles = named(new QCheckBox(tr("Plot with plot styles"), this), "PlotOptionsPlotStyles");
    m_viewportsFirst = named(new QCheckBox(tr("Plot paperspace last"), this), "PlotOptionsViewportsFirst");
    m_plotHidden = named(new QCheckBox(tr("Hide paperspace objects"), this), "PlotOptionsHidden");
    m_portrait = named(new QRadioButton(tr("Portrait"), this), "OrientationPortrait");
    m_landscape = named(new QRadioButton(tr("Landscape"), this), "OrientationLandscape");
    // The group makes the two orientation buttons exclusive, so checking one unchecks the other.
    auto *orientationGroup = new QButtonGroup(this);
    orientationGroup->addButton(m_portrait);
    orientationGroup->addButton(m_landscape);
    m_upsideDown = named(new QCheckBox(tr("Plot upside-down"), this), "OrientationUpsideDown");
    m_orientationPicture = named(new QLabel(this), "OrientationPicture");
    m_applyOnOk = named(new QCheckBox(tr("Save changes to layout"), this), "ApplyToLayoutOnOk");
    // The "save changes" option exists only on the Plot form; on Page Setup, OK leaves the layout
    // to the caller.
    m_applyOnOk->setVisible(m_forPlot);

    m_buttons = named(new QDialogButtonBox(this), "ButtonBox");
    m_previewButton = m_buttons->addButton(tr("Preview"), QDialogButtonBox::ActionRole);
    m_previewButton->setObjectName(QStringLiteral("PreviewButton"));
    // Only the Plot form gets an Apply button; ButtonBox_clicked recognises it by its standard
    // role, not by its text.
    if (m_forPlot)
        m_buttons->addButton(QDialogButtonBox::Apply)->setText(tr("Apply to Layout"));
    m_buttons->addButton(QDialogButtonBox::Ok);
    m_buttons->addButton(QDialogButtonBox::Cancel);
    // The More button toggles the extra column; ButtonBox_clicked compares it by pointer before
    // the role switch, so its role never reaches that switch.
    m_moreButton = m_buttons->addButton(QStringLiteral(">"), QDialogButtonBox::HelpRole);
    m_moreButton->setObjectName(QStringLiteral("MoreButton"));
    m_moreButton->setToolTip(tr("More options"));

    // Layout: the main column on the left, the extra options on the right.
    auto *pageSetupBox = new QGroupBox(tr("Page setup"), this);
    auto *pageSetupRow = new QHBoxLayout(pageSetupBox);
    pageSetupRow->addWidget(m_pageSetup, 1);
    pageSetupRow->addWidget(m_pageSetupAdd);

    auto *printerBox = new QGroupBox(tr("Printer/plotter"), this);
    auto *printerForm = new QFormLayout(printerBox);
    printerForm->addRow(tr("Name:"), m_printer);
    printerForm->addRow(tr("Plotter:"), m_printerName);
    printerForm->addRow(tr("Where:"), m_printerWhere);
    printerForm->addRow(tr("Description:"), m_printerDescription);

    auto *paperBox = new QGroupBox(tr("Paper size"), this);
    (new QVBoxLayout(paperBox))->addWidget(m_paper);

    auto *areaBox = new QGroupBox(tr("Plot area"), this);
    auto *areaLayout = new QHBoxLayout(areaBox);
    areaLayout->addWidget(m_plotArea);
    areaLayout->addWidget(m_plotAreaView);
    areaLayout->addWidget(m_windowButton);

    auto *offsetBox = new QGroupBox(tr("Plot offset"), this);
    auto *offsetForm = new QFormLayout(offsetBox);
    auto *xRow = new QHBoxLayout;
    xRow->addWidget(m_offsetX);
    xRow->addWidget(m_offsetXUnit);
    auto *yRow = new QHBoxLayout;
    yRow->addWidget(m_offsetY);
    yRow->addWidget(m_offsetYUnit);
    offsetForm->addRow(tr("X:"), xRow);
    offsetForm->addRow(tr("Y:"), yRow);
    offsetForm->addRow(m_center);

    auto *scaleBox = new QGroupBox(tr("Plot scale"), this);
    auto *scaleForm = new QFormLayout(scaleBox);
    scaleForm->addRow(m_fit);
    scaleForm->addRow(tr("Scale:"), m_scale);
    auto *unitRow = new QHBoxLayout;
    unitRow->addWidget(m_paperUnits);
    unitRow->addWidget(m_unit);
    scaleForm->addRow(QString(), unitRow);
    scaleForm->addRow(tr("units"), m_drawingUnits);
    scaleForm->addRow(m_scaleLineweights);

    auto *offsetScaleRow = new QHBoxLayout;
    offsetScaleRow->addWidget(offsetBox);
    offsetScaleRow->addWidget(scaleBox);

    auto *main = new QVBoxLayout;
    main->addWidget(pageSetupBox);
    main->addWidget(printerBox);
    main->addWidget(paperBox);
    main->addWidget(areaBox);
    main->addLayout(offsetScaleRow);
    main->addWidget(m_applyOnOk);

    m_extra = new QWidget(this);
    m_extra->setObjectName(QStringLiteral("ExtraOptions"));
    auto *extra = new QVBoxLayout(m_extra);
    auto *stylesBox = new QGroupBox(tr("Plot style table (pen assignments)"), m_extra);
    auto *stylesRow = new QHBoxLayout(stylesBox);
    stylesRow->addWidget(m_plotStyles, 1);
    stylesRow->addWidget(m_plotStyleEdit);
    auto *shadeBox = new QGroupBox(tr("Shaded viewport options"), m_extra);
    auto *shadeForm = new QFormLayout(shadeBox);
    shadeForm->addRow(tr("Shade plot:"), m_shade);
    shadeForm->addRow(tr("Quality:"), m_quality);
    shadeForm->addRow(tr("DPI:"), m_dpi);
    auto *optionsBox = new QGroupBox(tr("Plot options"), m_extra);
    auto *optionsLayout = new QVBoxLayout(optionsBox);
    optionsLayout->addWidget(m_printLineweights);
    optionsLayout->addWidget(m_plotWithStyles);
    optionsLayout->addWidget(m_viewportsFirst);
    optionsLayout->addWidget(m_plotHidden);
    auto *orientationBox = new QGroupBox(tr("Drawing orientation"), m_extra);
    auto *orientationRow = new QHBoxLayout(orientationBox);
    auto *orientationButtons = new QVBoxLayout;
    orientationButtons->addWidget(m_portrait);
    orientationButtons->addWidget(m_landscape);
    orientationButtons->addWidget(m_upsideDown);
    orientationRow->addLayout(orientationButtons);
    orientationRow->addWidget(m_orientationPicture);
    extra->addWidget(stylesBox);
    extra->addWidget(shadeBox);
    extra->addWidget(optionsBox);
    extra->addWidget(orientationBox);
    extra->addStretch();
    // The extra options start hidden; showExtraOptions shows them and widens the dialog.
    m_extra->hide();

    // The controls scroll on a screen too small for them; the buttons stay in sight.
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("PlotDialogContent"));
    auto *columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->addLayout(main, 1);
    columns->addWidget(m_extra);
    // Only the content scrolls: the button box sits outside the scroll area in the top layout, so
    // OK and Cancel stay reachable on a small screen.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PlotDialogScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(content);
    auto *top = new QVBoxLayout(this);
    top->addWidget(m_scroll, 1);
    top->addWidget(m_buttons);
}

QRect OdqPlotDialog::availableScreenArea() const
{
    // Uses the screen of the parent window when there is one, so the dialog is sized for the
    // screen it will open on; without any screen a fixed 1024x720 area is assumed.
    const QWidget *anchor = parentWidget() ? parentWidget() : this;
    QScreen *screen = anchor->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Room for a window frame around the dialog.
    return screen ? screen->availableGeometry().adjusted(0, 0, -16, -48) : QRect(0, 0, 1024, 720);
}

QSize OdqPlotDialog::fittingSize() const
{
    // The size that shows every control, kept within the screen; what does
    // not fit scrolls.
    const QMargins margins = layout()->contentsMargins();
    // Width is the wider of the content and the buttons plus the side margins; height stacks
    // content, layout spacing and buttons plus the top and bottom margins.
    const QSize content = m_scroll->widget()->sizeHint();
    int width = std::max(content.width(), m_buttons->sizeHint().width()) + margins.left() + margins.right();
    int height = content.height() + layout()->spacing() + m_buttons->sizeHint().height() + margins.top()
                 + margins.bottom();
    const QRect area = availableScreenArea();
    // When the height will be clipped a vertical scroll bar appears, so its width is added to keep
    // the content from being squeezed sideways.
    if (height > area.height())
        width += m_scroll->verticalScrollBar()->sizeHint().width();
    return QSize(std::min(width, area.width()), std::min(height, area.height()));
}

void OdqPlotDialog::setVisible(bool visible)
{
    // Sized before the dialog places itself over its parent, so that it is
    // placed whole on the screen.
    if (visible && !m_sized) {
        m_sized = true;
        resize(fittingSize());
    }
    QDialog::setVisible(visible);
}

void OdqPlotDialog::keepOnScreen()
{
    // Moves the dialog left by as much as its frame passes the right edge of the screen area, but
    // never past that area's left edge. With the frame's right at 2000 and the area's right at
    // 1904, it moves 96 pixels left.
    const QRect area = availableScreenArea();
    const QRect frame = frameGeometry();
    const int overlap = frame.right() - area.right();
    if (overlap > 0)
        move(std::max(area.left(), x() - overlap), y());
}

void OdqPlotDialog::connectControls()
{
    using Combo = void (QComboBox::*)(const QString &);
    const Combo textChanged = &QComboBox::currentTextChanged;
    // textActivated fires only on a user's choice, even a repeat of the current row, and never on
    // the programmatic refills of fillPageSetups.
    connect(m_pageSetup, &QComboBox::textActivated, this, &OdqPlotDialog::PageSetup_currentIndexChanged);
    connect(m_pageSetupAdd, &QPushButton::clicked, this, &OdqPlotDialog::PageSetupButtonAdd_clicked);
    // The other combos react to any current-text change; the fill and show functions block their
    // signals while they write.
    connect(m_printer, textChanged, this, &OdqPlotDialog::PrinterPlotter_currentIndexChanged);
    connect(m_paper, textChanged, this, &OdqPlotDialog::PaperSizes_currentIndexChanged);
    connect(m_plotArea, textChanged, this, &OdqPlotDialog::PlotArea_currentIndexChanged);
    connect(m_plotAreaView, textChanged, this, &OdqPlotDialog::PlotAreaView_currentIndexChanged);
    connect(m_windowButton, &QPushButton::clicked, this, &OdqPlotDialog::PlotAreaWindowButton_clicked);
    connect(m_offsetX, &QLineEdit::editingFinished, this, &OdqPlotDialog::PlotOffset_edited);
    connect(m_offsetY, &QLineEdit::editingFinished, this, &OdqPlotDialog::PlotOffset_edited);
    connect(m_center, &QCheckBox::toggled, this, &OdqPlotDialog::PlotOffset_changed);
    connect(m_fit, &QCheckBox::toggled, this, &OdqPlotDialog::PlotScaleFitToPaper_changed);
    connect(m_scale, textChanged, this, &OdqPlotDialog::PlotScale_currentIndexChanged);
    connect(m_paperUnits, &QLineEdit::editingFinished, this, &OdqPlotDialog::Unit_edited);
    connect(m_drawingUnits, &QLineEdit::editingFinished, this, &OdqPlotDialog::Unit_edited);
    connect(m_unit, textChanged, this, &OdqPlotDialog::PlotUnit_currentIndexChanged);
    connect(m_scaleLineweights, &QCheckBox::toggled, this, &OdqPlotDialog::PlotScaleLineweights_changed);
    connect(m_plotStyles, textChanged, this, &OdqPlotDialog::PlotStyles_currentIndexChanged);
    connect(m_plotStyleEdit, &QPushButton::clicked, this, &OdqPlotDialog::PlotStyleEditButton_clicked);
    // Shade and quality are read by row index, which the slots cast straight to the settings'
    // enums, so their rows must stay in enum order.
    connect(m_shade, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OdqPlotDialog::Shade_currentIndexChanged);
    connect(m_quality, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OdqPlotDialog::Quality_currentIndexChanged);
    // The DPI field commits on Enter or when focus leaves it (see focusChanged), not on
    // editingFinished, so that Cancel can be reached without committing a bad value.
    connect(qApp, &QApplication::focusChanged, this, &OdqPlotDialog::focusChanged);
    connect(m_dpi, &QLineEdit::returnPressed, this, &OdqPlotDialog::DpiEdit_edited);
    for (QCheckBox *option : {m_printLineweights, m_plotWithStyles, m_viewportsFirst, m_plotHidden})
        connect(option, &QCheckBox::toggled, this, &OdqPlotDialog::PlotOptions_changed);
    // Only Portrait is connected: a switch between the grouped buttons toggles both, and listening
    // to one hears each switch once.
    connect(m_portrait, &QRadioButton::toggled, this, &OdqPlotDialog::DrawingOrientation_changed);
    connect(m_upsideDown, &QCheckBox::toggled, this, &OdqPlotDialog::DrawingOrientation_changed);
    connect(m_buttons, &QDialogButtonBox::clicked, this, &OdqPlotDialog::ButtonBox_clicked);
}

void OdqPlotDialog::refreshControls()
{
    // Refills every control from the settings; change() also calls it after a failed edit, so the
    // controls never show a value the settings refused.
    const OdDbPlotSettings &s = *m_settings;
    fillPageSetups();
    fillPrinters();
    fillPapers();
    fillPlotAreas();
    fillPlotStyles();
    showDeviceInfo();
    showOffsets();
    showScale();

    const bool model = s.modelType();
    const bool styles = s.plotPlotStyles();
    setChecked(m_scaleLineweights, s.scaleLineweights());
    // Model-space settings do not use lineweight scaling, paper-space-last or hiding paperspace
    // objects, so these are shown but disabled.
    m_scaleLineweights->setEnabled(!model);
    // Plotting with plot styles implies plotting lineweights, so the box is shown checked and
    // locked while styles are on, whatever the stored lineweight flag is.
    setChecked(m_printLineweights, s.printLineweights() || styles);
    m_printLineweights->setEnabled(!styles);
    setChecked(m_plotWithStyles, styles);
    setChecked(m_viewportsFirst, s.drawViewportsFirst());
    m_viewportsFirst->setEnabled(!model);
    setChecked(m_plotHidden, s.plotHidden());
    m_plotHidden->setEnabled(!model);

    {
        // Both combos are written quietly; their slots would otherwise treat this display as a
        // user's choice.
        const QSignalBlocker shadeBlocker(m_shade);
        m_shade->setCurrentIndex(int(s.shadePlot()));
        const QSignalBlocker qualityBlocker(m_quality);
        m_quality->setCurrentIndex(int(s.shadePlotResLevel()));
    }
    const bool custom = s.shadePlotResLevel() == OdDbPlotSettings::kCustom;
    // The DPI field shows 0 and is locked unless the level is Custom, where it shows the stored
    // custom DPI.
    showText(m_dpi, QString::number(custom ? s.shadePlotCustomDPI() : 0));
    m_dpi->setEnabled(custom);

    IqAppProps *props = getIqAppProps();
    // The option reflects the saved application preference, not the settings, and defaults to off
    // when there are no properties.
    setChecked(m_applyOnOk, props && props->toBool(L"Vars/plotsavechangestolayout", false));
    showOrientation();
}

void OdqPlotDialog::fillPageSetups()
{
    QStringList names;
    bool previous = false;
    // Setups that cannot be opened or have an empty name are left out; every "<Previous plot>"
    // variant is folded into one entry placed right after "<None>".
    if (OdDbDatabase *db = OdDbDatabase::cast(m_database).get()) {
        const OdArray<OdDbObjectId> ids = db->plotSettingsIds();
        for (int i = 0; i < ids.size(); ++i) {
            OdDbPlotSettingsPtr setup = OdDbPlotSettings::cast(ids[i].openObject());
            if (setup.isNull())
                continue;
            const QString name = qs(setup->getPlotSettingsName());
            if (name.startsWith(kPreviousPlot))
                previous = true;
            else if (!name.isEmpty())
                names << name;
        }
    }
    std::sort(names.begin(), names.end());
    if (previous)
        names.prepend(kPreviousPlot);
    names.prepend(kNoSetup);
    const QSignalBlocker blocker(m_pageSetup);
    m_pageSetup->clear();
    m_pageSetup->addItems(names);
    const int current = m_pageSetup->findText(qs(m_settings->getPlotSettingsName()));
    // A name not found, or one that matches row 0, selects "<None>".
    m_pageSetup->setCurrentIndex(current > 0 ? current : 0);
    // Refilled now, so changed() has no pending page-setup list to rebuild until the name is
    // dropped again.
    m_pageSetupsDirty = false;
}

void OdqPlotDialog::fillPrinters()
{
    const QSignalBlocker blocker(m_printer);
    m_printer->clear();
    const OdArray<OdString> devices = m_validator->plotDeviceList();
    for (int i = 0; i < devices.size(); ++i)
        m_printer->addItem(qs(devices[i]));
    const QString device = qs(m_settings->getPlotCfgName());
    // MatchFixedString compares case-insensitively, so a stored "my plotter" finds "My Plotter"; a
    // stored device the validator does not list is appended so the settings' own value stays
    // visible.
    int index = m_printer->findText(device, Qt::MatchFixedString);
    if (index < 0 && device.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0) {
        m_printer->addItem(device);
        index = m_printer->count() - 1;
    }
    // A "None" row is always present at the top, and it is selected when the stored device is
    // none.
    if (m_printer->findText(tr("None")) < 0)
        m_printer->insertItem(0, tr("None"));
    m_printer->setCurrentIndex(index < 0 ? m_printer->findText(tr("None")) : index);
}

void OdqPlotDialog::fillPapers()
{
    const QSignalBlocker blocker(m_paper);
    m_paper->clear();
    const OdArray<OdString> media = m_validator->canonicalMediaNameList(m_settings.get());
    for (int i = 0; i < media.size(); ++i)
        m_paper->addItem(qs(m_validator->getLocaleMediaName(m_settings.get(), media[i])), qs(media[i]));
    const QString paper = qs(m_settings->getCanonicalMediaName());
    int index = m_paper->findData(paper);
    // The stored paper is added only when the settings also hold a paper size for it; otherwise
    // the fallbacks below choose a listed paper.
    if (index < 0 && m_settings->hasPlotPaperSize()) {
        // A paper the device does not list is plotted at the size the settings store for it,
        // and shown by that size where it has no name.
        QString shown = qs(m_validator->getLocaleMediaName(m_settings.get(), od(paper))).trimmed();
        if (shown.isEmpty()) {
            double width = 0.0;
            double height = 0.0;
            m_settings->getPlotPaperSize(width, height);
            // For example, stored sizes of 210 and 297 show as "210 x 297 mm".
            shown = tr("%1 x %2 mm").arg(width).arg(height);
        }
        m_paper->addItem(shown, paper);
        index = m_paper->count() - 1;
    }
    // With no match, the first paper whose shown name contains "A4" is chosen, and failing that
    // the first row; an empty list stays with no selection.
    for (int i = 0; index < 0 && i < m_paper->count(); ++i)
        if (m_paper->itemText(i).contains(QLatin1String("A4")))
            index = i;
    m_paper->setCurrentIndex(index < 0 && m_paper->count() ? 0 : index);
}

void OdqPlotDialog::fillPlotAreas()
{
    const QStringList areas = plotAreaNames();
    const QSignalBlocker blocker(m_plotArea);
    m_plotArea->clear();
    const bool model = m_settings->modelType();
    // Model space lists every area but Layout, paper space every area but Limits; each row keeps
    // its PlotType as data.
    for (int type = 0; type < areas.size(); ++type) {
        if (model ? type == OdDbPlotSettings::kLayout : type == OdDbPlotSettings::kLimits)
            continue;
        m_plotArea->addItem(areas[type], type);
    }
    const int type = int(plottedType());
    // A stored type left out above is still added, so the current area is always selectable and
    // shown.
    if (m_plotArea->findData(type) < 0)
        m_plotArea->addItem(areas.value(type), type);
    m_plotArea->setCurrentIndex(m_plotArea->findData(type));

    const QSignalBlocker viewBlocker(m_plotAreaView);
    m_plotAreaView->clear();
    const QString view = qs(m_settings->getPlotViewName());
    // Only the stored view is offered; an empty view name leaves the combo empty and disabled.
    if (!view.isEmpty())
        m_plotAreaView->addItem(view);
    // The view combo appears only for the View area and the window button only for the Window
    // area.
    m_plotAreaView->setVisible(type == OdDbPlotSettings::kView);
    m_plotAreaView->setEnabled(m_plotAreaView->count() > 0);
    m_windowButton->setVisible(type == OdDbPlotSettings::kWindow);
}

void OdqPlotDialog::fillPlotStyles()
{
    const QSignalBlocker blocker(m_plotStyles);
    m_plotStyles->clear();
    // Row 0 is "None", so index 0 means no table and the Edit button is enabled only for a real
    // one.
    m_plotStyles->addItem(tr("None"));
    const OdArray<OdString> tables = m_validator->plotStyleSheetList();
    for (int i = 0; i < tables.size(); ++i)
        m_plotStyles->addItem(qs(tables[i]));
    const QString current = qs(m_settings->getCurrentStyleSheet());
    int index = 0;
    if (!current.isEmpty()) {
        index = m_plotStyles->findText(current, Qt::MatchFixedString);
        if (index < 0) {
            m_plotStyles->addItem(current + kMissing);
            index = m_plotStyles->count() - 1;
        }
    }
    m_plotStyles->setCurrentIndex(index);
    m_plotStyleEdit->setEnabled(index > 0);

    // Nothing but "None" and, possibly, a missing stored table means the validator listed no
    // tables.
    const bool onlyNone = m_plotStyles->count() == 1
                          || (m_plotStyles->count() == 2 && m_plotStyles->itemText(1).endsWith(kMissing));
    // The search-path warning is given at most once per dialog, since this runs on every refresh.
    if (!onlyNone || m_styleListChecked)
        return;
    m_styleListChecked = true;
    const QString fallback = qEnvironmentVariable("DDPLOTSTYLEPATHS");
    IqAppProps *props = getIqAppProps();
    // The application property takes precedence, with the DDPLOTSTYLEPATHS environment variable as
    // its default; a blank result gives the warning.
    const QString paths = props ? qs(props->toString(L"Vars/ddplotstylepaths", od(fallback))) : fallback;
    if (paths.trimmed().isEmpty())
        warn(tr("You should define environment variable DDPLOTSTYLEPATHS to get plot styles in this combo box."));
}

void OdqPlotDialog::showDeviceInfo()
{
    const QString device = m_printer->currentText();
    // Shows what the device combo holds; a named device is described as local.
    const bool none = device.isEmpty() || device == tr("None");
    m_printerName->setText(none ? tr("None") : device);
    m_printerWhere->setText(none ? tr("Not applicable") : tr("Local"));
    m_printerDescription->setText(none ? tr("Not applicable") : tr("Plot device %1").arg(device));
}

void OdqPlotDialog::showOffsets()
{
    double x = 0.0;
    double y = 0.0;
    m_settings->getPlotOrigin(x, y);
    const OdDbPlotSettings::PlotRotation rotation = m_settings->plotRotation();
    // The origin is stored for the unrotated paper; at 90 or 270 degrees its axes are swapped for
    // display, and PlotOffset_edited swaps them back.
    if (rotation == OdDbPlotSettings::k90degrees || rotation == OdDbPlotSettings::k270degrees)
        std::swap(x, y);
    const OdDbPlotSettings::PlotPaperUnits units = m_settings->plotPaperUnits();
    const bool inches = units == OdDbPlotSettings::kInches;
    const auto text = [inches](double value) {
        // Inches show six decimals and other units two; the stored millimetres are converted only
        // for inches. For example, a stored 25.4 shows as "1.000000" in inches and "25.40" in mm.
        return inches ? QString::number(value * kInchPerMm, 'f', 6) : QString::number(value, 'f', 2);
    };
    showText(m_offsetX, text(x));
    showText(m_offsetY, text(y));
    const QString unit = paperUnitNames().value(int(units));
    m_offsetXUnit->setText(unit);
    m_offsetYUnit->setText(unit);

    const bool centred = m_settings->plotCentered();
    setChecked(m_center, centred);
    // Centring is not offered for the Layout area; a centred plot locks both offset fields and
    // their unit labels.
    m_center->setEnabled(plottedType() != OdDbPlotSettings::kLayout);
    for (QWidget *widget : {static_cast<QWidget *>(m_offsetX), static_cast<QWidget *>(m_offsetY),
                            static_cast<QWidget *>(m_offsetXUnit), static_cast<QWidget *>(m_offsetYUnit)})
        widget->setEnabled(!centred);
}

void OdqPlotDialog::showScale()
{
    const OdDbPlotSettings &s = *m_settings;
    // Fit to paper is never shown for the Layout area, even when the settings hold kScaleToFit.
    const bool fit = s.isScaleToFit() && plottedType() != OdDbPlotSettings::kLayout;
    setChecked(m_fit, fit);
    {
        const QSignalBlocker blocker(m_scale);
        // A standard scale selects its own row by StdScaleType value; a custom scale selects row
        // 0.
        m_scale->setCurrentIndex(s.useStandardScale() ? int(s.stdScaleType()) : 0);
        m_scale->setEnabled(!fit);
    }
    {
        const QSignalBlocker blocker(m_unit);
        m_unit->setCurrentIndex(int(s.plotPaperUnits()));
    }
    // While fitting, the ratio fields show 1 and 1 and are locked; otherwise they show the custom
    // print scale, with two decimals for inches and four for the other units.
    if (fit) {
        showText(m_paperUnits, QStringLiteral("1"));
        showText(m_drawingUnits, QStringLiteral("1"));
    } else {
        double numerator = 1.0;
        double denominator = 1.0;
        s.getCustomPrintScale(numerator, denominator);
        const int decimals = s.plotPaperUnits() == OdDbPlotSettings::kInches ? 2 : 4;
        showText(m_paperUnits, QString::number(numerator, 'f', decimals));
        showText(m_drawingUnits, QString::number(denominator, 'f', decimals));
    }
    m_paperUnits->setEnabled(!fit);
    m_drawingUnits->setEnabled(!fit);
}

OdDbPlotSettings::PlotType OdqPlotDialog::plottedType() const
{
    const OdDbPlotSettings::PlotType type = m_settings->plotType();
    // Layout on model-space settings is treated as Limits, the area the model-space list offers
    // instead.
    return type == OdDbPlotSettings::kLayout && m_settings->modelType() ? OdDbPlotSettings::kLimits : type;
}

bool OdqPlotDialog::isPaperWide() const
{
    double width = 0.0;
    double height = 0.0;
    m_settings->getPlotPaperSize(width, height);
    // Square paper counts as tall.
    return width > height;
}

void OdqPlotDialog::showOrientation()
{
    const OdDbPlotSettings::PlotRotation rotation = m_settings->plotRotation();
    // Same rule as orientationPicture: an odd rotation on tall paper, or an even one on wide
    // paper, is landscape.
    const bool landscape = ((int(rotation) & 1) != 0) != isPaperWide();
    // Both buttons are quiet: checking one unchecks the other, whose toggle
    // would otherwise write a rotation while the controls are only shown.
    const QSignalBlocker portraitBlocker(m_portrait);
    const QSignalBlocker landscapeBlocker(m_landscape);
    m_landscape->setChecked(landscape);
    m_portrait->setChecked(!landscape);
    setChecked(m_upsideDown, rotation == OdDbPlotSettings::k180degrees || rotation == OdDbPlotSettings::k270degrees);
    // The heuristic mask makes the picture's background colour transparent; a missing resource
    // gives a null pixmap, which is shown as empty.
    QPixmap picture(orientationPicture(rotation, isPaperWide()));
    if (!picture.isNull())
        picture.setMask(picture.createHeuristicMask());
    m_orientationPicture->setPixmap(picture);
    m_orientationPicture->setProperty("picturePath", orientationPicture(rotation, isPaperWide()));
}

// --- Changes -------------------------------------------------------------------

bool OdqPlotDialog::change(const std::function<void()> &step)
{
    // Only OdError is caught; any other exception leaves this function and skips both the refresh
    // and changed().
    try {
        step();
    } catch (const OdError &error) {
        warn(qs(error.description()));
        // After a refused edit the controls are refilled, so the widget the user changed snaps
        // back to the stored value.
        refreshControls();
        return false;
    }
    changed();
    return true;
}

void OdqPlotDialog::changed()
{
    // Any successful edit marks the settings as differing from the layout until applyToLayout
    // succeeds.
    m_applied = false;
    const OdString name = m_settings->getPlotSettingsName();
    // An edited named setup no longer matches its stored version, so its name is cleared and the
    // page-setup combo rebuilt to show "<None>"; names that already mean no setup are left alone.
    if (!name.isEmpty() && name.compare(L"None") != 0 && name.compare(L"<None>") != 0) {
        m_settings->setPlotSettingsName(OdString());
        m_pageSetupsDirty = true;
    }
    if (m_pageSetupsDirty)
        fillPageSetups();
}

void OdqPlotDialog::warn(const QString &text)
{
    // The running warning count is what refusedOnTheWayToOk compares against.
    ++m_warnings;
    // Focus on OK at this moment means a click on OK took the focus and so finished the edit that
    // is being refused.
    m_warnedWithFocusOnOk = QApplication::focusWidget() == m_buttons->button(QDialogButtonBox::Ok);
    vesk_qt_ui_core::QVeskMessageBox::warning(this, windowTitle(), text, QMessageBox::Ok);
}

bool OdqPlotDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Enter in a watched field first finishes that field's edit and then becomes OK's default
        // click; noting the count here lets OK see whether that edit ended in a warning.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_warningsAtEnter = m_warnings;
    }
    // The event is never consumed, so the field still sees the key.
    return QDialog::eventFilter(watched, event);
}

bool OdqPlotDialog::refusedOnTheWayToOk()
{
    // An Enter in a field finishes the field's edit before the dialog clicks
    // OK; a click on OK takes the focus first, which finishes it as well.
    const bool byEnter = m_warningsAtEnter >= 0 && m_warnings != m_warningsAtEnter;
    const bool byFocus = m_warnedWithFocusOnOk;
    m_warningsAtEnter = -1;
    m_warnedWithFocusOnOk = false;
    return byEnter || byFocus;
}

void OdqPlotDialog::showExtraOptions(bool show)
{
    // The dialog widens from its narrow width and goes back to it, however
    // often the options are shown.
    if (show) {
        // The current width is remembered each time before widening, so hiding the options
        // restores it.
        m_narrowWidth = width();
        m_extra->show();
        m_scroll->widget()->layout()->activate();
        // The dialog grows to half again its width, or to the width that shows every control if
        // that is wider, capped at the screen area: from 600 wide it becomes 900 unless the
        // content needs more.
        const int wide = std::max(m_narrowWidth * 3 / 2, fittingSize().width());
        resize(std::min(wide, availableScreenArea().width()), height());
        keepOnScreen();
    } else {
        m_extra->hide();
        // The smaller minimum holds at once, so that the dialog may shrink.
        m_scroll->widget()->layout()->activate();
        layout()->activate();
        if (m_narrowWidth > 0)
            resize(m_narrowWidth, height());
    }
    // The button's arrow and tooltip show which way the next click will go.
    m_moreButton->setText(show ? QStringLiteral("<") : QStringLiteral(">"));
    m_moreButton->setToolTip(show ? tr("Less options") : tr("More options"));
}

// --- Slots -------------------------------------------------------------------

void OdqPlotDialog::PageSetup_currentIndexChanged(QString qsText)
{
    // An empty text or row 0 ("<None>") only drops the name; the current settings are kept as they
    // are.
    if (qsText.isEmpty() || m_pageSetup->findText(qsText) == 0) {
        m_settings->setPlotSettingsName(OdString());
        m_applied = false;
        return;
    }
    OdDbDatabase *db = OdDbDatabase::cast(m_database).get();
    // A name no longer found in the database leaves the settings unchanged.
    OdDbPlotSettingsPtr named = db ? OdDbPlotSettings::cast(db->findPlotSettings(od(qsText)).openObject())
                                   : OdDbPlotSettingsPtr();
    if (named.isNull())
        return;
    // The named setup's values replace the dialog's settings wholesale, so every control is
    // refilled; the copied name stays, so the combo keeps showing that setup.
    m_settings->copyFrom(named.get());
    m_applied = false;
    refreshControls();
}

void OdqPlotDialog::PageSetupButtonAdd_clicked()
{
    OdDbDatabase *db = OdDbDatabase::cast(m_database).get();
    // Page setups are stored in the database, so without one nothing is added.
    if (!db)
        return;
    QString name;
    // Returns quietly when the prompt is cancelled or the name is blank after trimming.
    if (!askPageSetupName(this, proposedPageSetupName(db), &name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    // A duplicate name is refused before anything is written, leaving the existing setup
    // untouched.
    if (!db->findPlotSettings(od(name)).isNull()) {
        warn(tr("A page setup named \"%1\" exists already; choose another name.").arg(name));
        return;
    }
    // The dictionary keeps a copy of the edits under the name; the dialog goes
    // on editing its own settings, which now carry that name.
    OdDbPlotSettingsPtr stored = OdRxObjectImpl<OdDbPlotSettings>::createObject();
    stored->copyFrom(m_settings.get());
    stored->setPlotSettingsName(od(name));
    try {
        stored->addToPlotSettingsDict(db);
    } catch (const OdError &error) {
        warn(qs(error.description()));
        return;
    }
    // The combo is rebuilt and selects the new name, because the dialog's settings now carry it.
    m_settings->setPlotSettingsName(od(name));
    fillPageSetups();
}

void OdqPlotDialog::PrinterPlotter_currentIndexChanged(QString qsText)
{
    // An empty text and the "None" row both select the device "None".
    const bool none = qsText == tr("None") || qsText.isEmpty();
    const OdString device = none ? OdString(L"None") : od(qsText);
    const OdString previousDevice = m_settings->getPlotCfgName();
    const OdString previousPaper = m_settings->getCanonicalMediaName();
    // The device name is compared case-insensitively, so picking the same device again does
    // nothing.
    if (device.iCompare(previousDevice.c_str()) == 0)
        return;
    try {
        if (none) {
            // Choosing no device sets the media name "none_user_media" along with it.
            m_validator->setPlotCfgName(m_settings.get(), device, OdString(L"none_user_media"));
        } else {
            try {
                // The previous paper is tried first so that it is kept where the new device
                // supports it; if the device rejects it, the device is set with no paper named.
                m_validator->setPlotCfgName(m_settings.get(), device, previousPaper);
            } catch (const OdError &) {
                m_validator->setPlotCfgName(m_settings.get(), device, OdString());
            }
        }
    } catch (const OdError &error) {
        // Neither way worked: the previous device and paper stay.
        try {
            m_validator->setPlotCfgName(m_settings.get(), previousDevice, previousPaper);
        } catch (const OdError &) {
        }
        warn(tr("The plot device \"%1\" cannot be used (%2); \"%3\" stays.")
                 .arg(qsText, qs(error.description()), qs(previousDevice)));
        refreshControls();
        return;
    }
    // The new device can change the paper list, the allowed areas and the offsets, so everything
    // that depends on it is refilled after changed() drops the setup name.
    changed();
    fillPapers();
    fillPlotAreas();
    showDeviceInfo();
    showOffsets();
    showScale();
    showOrientation();
}

void OdqPlotDialog::PaperSizes_currentIndexChanged(QString qsText)
{
    // The canonical name comes from the chosen row's data, since the text is the locale name.
    const int index = m_paper->findText(qsText);
    if (index < 0)
        return;
    const QString canonical = m_paper->itemData(index).toString();
    // Picking the paper already stored changes nothing and keeps the page-setup name.
    if (od(canonical).compare(m_settings->getCanonicalMediaName().c_str()) == 0)
        return;
    if (change([&] { m_validator->setCanonicalMediaName(m_settings.get(), od(canonical)); })) {
        // A new paper can move the offsets, the fitted scale and whether the paper is wide, so
        // those are shown again.
        showOffsets();
        showScale();
        showOrientation();
    }
}

void OdqPlotDialog::PlotArea_currentIndexChanged(QString qsText)
{
    // The text's position in plotAreaNames is the PlotType; the area already plotted changes
    // nothing.
    const int type = plotAreaNames().indexOf(qsText);
    if (type < 0 || type == int(plottedType()))
        return;
    if (type == OdDbPlotSettings::kWindow) {
        double xmin = 0.0;
        double ymin = 0.0;
        double xmax = 0.0;
        double ymax = 0.0;
        m_settings->getPlotWindowArea(xmin, ymin, xmax, ymax);
        // With no usable window stored, the dialog ends with result 2, which is neither Accepted
        // nor Rejected, instead of setting an empty window.
        if (!(xmax > xmin && ymax > ymin)) {
            done(2);
            return;
        }
    }
    change([&] {
        m_validator->setPlotType(m_settings.get(), OdDbPlotSettings::PlotType(type));
        // The Layout area offers neither centring nor fitting, so a checked centre resets the
        // origin to 0,0 and a checked fit switches to the custom scale.
        if (type == OdDbPlotSettings::kLayout) {
            if (m_center->isChecked())
                m_validator->setPlotOrigin(m_settings.get(), 0.0, 0.0);
            if (m_fit->isChecked())
                m_validator->setUseStandardScale(m_settings.get(), false);
        }
    });
    // Refilled after success or failure, so the list and the view and window controls always match
    // the stored type.
    fillPlotAreas();
    showOffsets();
    showScale();
}

void OdqPlotDialog::PlotAreaView_currentIndexChanged(QString qsText)
{
    // Only a view different from the stored one is sent to the validator.
    if (od(qsText).compare(m_settings->getPlotViewName().c_str()) == 0)
        return;
    change([&] { m_validator->setPlotViewName(m_settings.get(), od(qsText)); });
}

void OdqPlotDialog::PlotAreaWindowButton_clicked()
{
    // Ends the dialog with result 2, the same result as choosing Window with no window stored.
    done(2);
}

void OdqPlotDialog::PlotOffset_edited()
{
    // Only what the user typed is taken: leaving an untouched field keeps the
    // stored origin, not its rounded display.
    if (!m_offsetX->isModified() && !m_offsetY->isModified())
        return;
    double x = 0.0;
    double y = 0.0;
    // Both fields are read together, so one bad field rejects the pair.
    if (!readPair(m_offsetX, m_offsetY, x, y)) {
        // The fields show the stored offset before the warning takes the
        // focus away, which finishes the edit once more.
        showOffsets();
        warn(tr("The plot offset must be a number."));
        return;
    }
    // Typed inches are turned into the millimetres the settings store; at 90 or 270 degrees the
    // axes are swapped back, matching showOffsets. For example, typing X = 1 and Y = 0 in inches
    // at 90 degrees stores the origin 0, 25.4.
    if (m_settings->plotPaperUnits() == OdDbPlotSettings::kInches) {
        x *= kMmPerInch;
        y *= kMmPerInch;
    }
    const OdDbPlotSettings::PlotRotation rotation = m_settings->plotRotation();
    if (rotation == OdDbPlotSettings::k90degrees || rotation == OdDbPlotSettings::k270degrees)
        std::swap(x, y);
    double oldX = 0.0;
    double oldY = 0.0;
    m_settings->getPlotOrigin(oldX, oldY);
    // An unchanged origin is not written, so the page-setup name survives; the fields are redrawn
    // in either case, which also clears their modified flags.
    if (std::fabs(x - oldX) > kTolerance || std::fabs(y - oldY) > kTolerance)
        change([&] { m_validator->setPlotOrigin(m_settings.get(), x, y); });
    showOffsets();
}

void OdqPlotDialog::PlotOffset_changed()
{
    const bool centred = m_center->isChecked();
    // Writes only a real change, since the box is also set quietly by showOffsets; the offsets are
    // redrawn because centring locks or unlocks the fields.
    if (centred != m_settings->plotCentered())
        change([&] { m_validator->setPlotCentered(m_settings.get(), centred); });
    showOffsets();
}

void OdqPlotDialog::PlotScaleFitToPaper_changed()
{
    const bool fit = m_fit->isChecked();
    // Unchecking fit switches to the custom print scale, not to a standard scale.
    change([&] {
        if (fit)
            m_validator->setStdScaleType(m_settings.get(), OdDbPlotSettings::kScaleToFit);
        else
            m_validator->setUseStandardScale(m_settings.get(), false);
    });
    showScale();
}

void OdqPlotDialog::PlotScale_currentIndexChanged(QString qsText)
{
    const int type = scaleNames().indexOf(qsText);
    // Choosing "Custom" while a standard scale other than fit is in use switches to the custom
    // print scale; while fitting, row 0 is already shown, so the text leaves the settings as they
    // are.
    if (type == 0 && m_settings->useStandardScale() && !m_settings->isScaleToFit()) {
        // "Custom": the custom print scale takes over from the standard one.
        change([&] { m_validator->setUseStandardScale(m_settings.get(), false); });
        showScale();
        return;
    }
    // Only positions 1 up to k1and1_2in_1ft name standard scales; anything else is ignored.
    if (type < 1 || type > OdDbPlotSettings::k1and1_2in_1ft)
        return;
    if (m_settings->useStandardScale() && int(m_settings->stdScaleType()) == type)
        return;
    change([&] { m_validator->setStdScaleType(m_settings.get(), OdDbPlotSettings::StdScaleType(type)); });
    showScale();
}

void OdqPlotDialog::Unit_edited()
{
    // Runs only for typed text, so leaving an untouched field keeps the stored ratio rather than
    // its rounded display.
    if (!m_paperUnits->isModified() && !m_drawingUnits->isModified())
        return;
    const OdDbPlotSettings &s = *m_settings;
    // The ratio can be typed unless fit to paper is really in effect (a standard scale of
    // kScaleToFit outside the Layout area); then the fields are just redrawn.
    const bool custom = !s.useStandardScale() || plottedType() == OdDbPlotSettings::kLayout
                        || s.stdScaleType() != OdDbPlotSettings::kScaleToFit;
    if (!custom) {
        showScale();
        return;
    }
    double numerator = 0.0;
    double denominator = 0.0;
    // Both numbers must be finite and above zero, so "0", "-2" or "abc" in either field restores
    // the shown ratio before the warning.
    if (!readPair(m_paperUnits, m_drawingUnits, numerator, denominator) || !(numerator > 0.0)
        || !(denominator > 0.0)) {
        showScale();
        warn(tr("A plot scale needs two numbers above 0."));
        return;
    }
    double oldNumerator = 1.0;
    double oldDenominator = 1.0;
    s.getCustomPrintScale(oldNumerator, oldDenominator);
    // Sets the new ratio and, if a standard scale was in use, switches to the custom one in the
    // same change, so one failure undoes neither half separately.
    if (std::fabs(numerator - oldNumerator) > kTolerance || std::fabs(denominator - oldDenominator) > kTolerance) {
        // A typed ratio is a custom scale: a standard one stops applying.
        change([&] {
            m_validator->setCustomPrintScale(m_settings.get(), numerator, denominator);
            if (m_settings->useStandardScale())
                m_validator->setUseStandardScale(m_settings.get(), false);
        });
    }
    showScale();
}

void OdqPlotDialog::PlotUnit_currentIndexChanged(QString qsText)
{
    const int units = paperUnitNames().indexOf(qsText);
    // Unknown text or the stored unit changes nothing.
    if (units < 0 || units == int(m_settings->plotPaperUnits()))
        return;
    change([&] { m_validator->setPlotPaperUnits(m_settings.get(), OdDbPlotSettings::PlotPaperUnits(units)); });
    // Offsets and scale are redrawn in the new unit, since both are shown in paper units.
    showOffsets();
    showScale();
}

void OdqPlotDialog::PlotScaleLineweights_changed()
{
    const bool on = m_scaleLineweights->isChecked();
    // Written only when it differs, since the box is also set quietly from the settings.
    if (on != m_settings->scaleLineweights())
        change([&] { m_settings->setScaleLineweights(on); });
}

void OdqPlotDialog::PlotStyles_currentIndexChanged(QString qsText)
{
    // "None" becomes an empty table name, and a " (missing)" suffix is removed, so the stored name
    // is compared and written without it.
    QString table = qsText == tr("None") ? QString() : qsText;
    if (table.endsWith(kMissing))
        table.chop(kMissing.size());
    // Names are compared case-insensitively; choosing a table also turns on showing plot styles,
    // while choosing "None" leaves that flag as it was.
    if (od(table).iCompare(m_settings->getCurrentStyleSheet().c_str()) != 0) {
        change([&] {
            m_validator->setCurrentStyleSheet(m_settings.get(), od(table));
            if (!table.isEmpty())
                m_settings->setShowPlotStyles(true);
        });
    }
    // Edit is available whenever the settings hold a table, even one marked missing.
    m_plotStyleEdit->setEnabled(!m_settings->getCurrentStyleSheet().isEmpty());
}

void OdqPlotDialog::PlotStyleEditButton_clicked()
{
    // Loads the current table through the plot style services module and reports its description
    // and style count on the console; nothing in it is changed.
    const OdString table = m_settings->getCurrentStyleSheet();
    if (table.isEmpty())
        return;
    const OdString moduleName(L"PlotStyleServices");
    OdPsPlotStyleServicesPtr services = OdPsPlotStyleServices::cast(odrxDynamicLinker()->loadModule(moduleName));
    if (services.isNull()) {
        if (IqConsole *console = getIqConsole())
            console->printMessage(tr("Module %1 was not found").arg(qs(moduleName)), m_database);
        return;
    }
    OdDbDatabase *db = OdDbDatabase::cast(m_database).get();
    OdDbHostAppServices *appServices = db && db->appServices() ? db->appServices() : &odqServices();
    // The table name is resolved through the app services' file search; an empty result means it
    // was not found.
    const QString path = qs(appServices->findFile(table, m_database));
    if (path.isEmpty()) {
        warn(tr("The plot style table \"%1\" was not found.").arg(qs(table)));
        return;
    }
    QByteArray bytes;
    QString reason;
    if (!readWholeFile(path, &bytes, &reason)) {
        warn(tr("The plot style table \"%1\" cannot be read: %2").arg(path, reason));
        return;
    }
    try {
        // The whole file is read into memory first and parsed from a memory stream; any OdError
        // while parsing becomes a warning.
        OdStreamBufPtr stream = OdFlatMemStream::createNew(bytes.constData(), OdUInt64(bytes.size())).get();
        OdPsPlotStyleTablePtr loaded = services->loadPlotStyleTable(stream.get());
        if (IqConsole *console = getIqConsole())
            console->printMessage(tr("Plot style table %1: %2 (%n style(s))", nullptr, loaded->plotStyleSize())
                                      .arg(qs(table), qs(loaded->description())),
                                  m_database);
    } catch (const OdError &error) {
        warn(qs(error.description()));
    }
}

void OdqPlotDialog::Shade_currentIndexChanged(int index)
{
    // Row index is the ShadePlotType value; a negative index or the stored type changes nothing.
    if (index < 0 || index == int(m_settings->shadePlot()))
        return;
    change([&] { m_settings->setShadePlot(OdDbPlotSettings::ShadePlotType(index)); });
}

void OdqPlotDialog::Quality_currentIndexChanged(int index)
{
    // Row index is the ShadePlotResLevel value; a negative index or the stored level changes
    // nothing.
    if (index < 0 || index == int(m_settings->shadePlotResLevel()))
        return;
    change([&] {
        // The custom DPI is written while the level is Custom and then the chosen level is set, so
        // the stored DPI matches that level: choosing Normal stores 300, while choosing Custom
        // keeps the previous custom DPI.
        m_settings->setShadePlotResLevel(OdDbPlotSettings::kCustom);
        m_settings->setShadePlotCustomDPI(qualityDpi(index, m_settings->shadePlotCustomDPI()));
        m_settings->setShadePlotResLevel(OdDbPlotSettings::ShadePlotResLevel(index));
    });
    // The field then shows the custom DPI and unlocks for Custom, or shows 0 and locks for a fixed
    // level.
    const bool custom = index == OdDbPlotSettings::kCustom;
    showText(m_dpi, QString::number(custom ? m_settings->shadePlotCustomDPI() : 0));
    m_dpi->setEnabled(custom);
}

void OdqPlotDialog::focusChanged(QWidget *pOld, QWidget *pNew)
{
    // Only a move from the DPI field to another widget inside this dialog commits it; the quality
    // combo is left out because choosing a level rewrites the field anyway.
    if (pOld != m_dpi || !pNew || pNew == m_quality || !isAncestorOf(pNew))
        return;
    // Cancelling is always possible, whatever the field holds.
    if (auto *button = qobject_cast<QAbstractButton *>(pNew))
        if (m_buttons->buttonRole(button) == QDialogButtonBox::RejectRole)
            return;
    DpiEdit_edited();
}

void OdqPlotDialog::DpiEdit_edited()
{
    checkDpi();
}

bool OdqPlotDialog::checkDpi()
{
    // m_checkingDpi keeps the warning from being raised twice: the message box takes focus from
    // the field, which reaches focusChanged again while the first check is still running.
    if (m_checkingDpi || !m_dpi->isModified())
        return true;
    QString text = m_dpi->text();
    int position = 0;
    bool ok = m_dpi->validator()->validate(text, position) == QValidator::Acceptable;
    const int dpi = text.toInt(&ok);
    // A value outside 100..600 is refused, the warning shown and the focus put back on the field,
    // and false tells OK to stay open.
    if (!ok || dpi < kMinDpi || dpi > kMaxDpi) {
        m_checkingDpi = true;
        warn(tr("Please enter a DPI between 100 and 600."));
        m_dpi->setFocus();
        m_checkingDpi = false;
        return false;
    }
    // Cleared before the write, so a later focus change does not check the same value again; an
    // unchanged DPI is not written and keeps the page-setup name.
    m_dpi->setModified(false);
    if (dpi != m_settings->shadePlotCustomDPI())
        change([&] { m_settings->setShadePlotCustomDPI(dpi); });
    return true;
}

void OdqPlotDialog::PlotOptions_changed()
{
    // All four boxes are compared in one change, and only differences are written, since one
    // toggled box brings every option here.
    change([&] {
        if (m_plotWithStyles->isChecked() != m_settings->plotPlotStyles())
            m_settings->setPlotPlotStyles(m_plotWithStyles->isChecked());
        // The lineweight flag is written only while plot styles are off, since the box is locked
        // and shown checked while they are on.
        if (!m_settings->plotPlotStyles() && m_printLineweights->isChecked() != m_settings->printLineweights())
            m_settings->setPrintLineweights(m_printLineweights->isChecked());
        if (m_viewportsFirst->isChecked() != m_settings->drawViewportsFirst())
            m_settings->setDrawViewportsFirst(m_viewportsFirst->isChecked());
        if (m_plotHidden->isChecked() != m_settings->plotHidden())
            m_settings->setPlotHidden(m_plotHidden->isChecked());
    });
    // Redrawn after the change, because turning plot styles on or off checks or unlocks the
    // lineweight box.
    const bool styles = m_settings->plotPlotStyles();
    setChecked(m_printLineweights, m_settings->printLineweights() || styles);
    m_printLineweights->setEnabled(!styles);
}

void OdqPlotDialog::DrawingOrientation_changed()
{
    // Upside-down adds 2, and a landscape choice that differs from the paper's shape adds 1. On
    // wide paper, Portrait without upside-down gives 1 (k90degrees), and Landscape with
    // upside-down gives 2 (k180degrees).
    const int rotation = (m_upsideDown->isChecked() ? 2 : 0) | (m_landscape->isChecked() != isPaperWide() ? 1 : 0);
    if (rotation != int(m_settings->plotRotation()))
        change([&] { m_validator->setPlotRotation(m_settings.get(), OdDbPlotSettings::PlotRotation(rotation)); });
    // Offsets are redrawn because 90 and 270 degrees swap the axes they are shown on.
    showOffsets();
    showOrientation();
}

void OdqPlotDialog::ButtonBox_clicked(QAbstractButton *pButton)
{
    if (!pButton)
        return;
    if (pButton == m_previewButton) {
        // The Preview button is disabled by its click; nothing else happens here.
        m_previewButton->setEnabled(false);
        return;
    }
    if (pButton == m_moreButton) {
        showExtraOptions(m_extra->isHidden());
        return;
    }
    // The standard buttons go by their role: themes label them "&OK" and the like.
    switch (m_buttons->standardButton(pButton)) {
    case QDialogButtonBox::Apply:
        applyToLayout();
        break;
    case QDialogButtonBox::Ok: {
        // The Enter or click whose field edit was refused stays on that field.
        if (refusedOnTheWayToOk() || !checkDpi())
            return;
        // On the Plot form, a checked "save changes" option applies the settings to the layout
        // before the dialog closes, and the option is stored as the application preference only
        // when it differs.
        if (m_forPlot) {
            const bool apply = m_applyOnOk->isChecked();
            if (apply)
                applyToLayout();
            IqAppProps *props = getIqAppProps();
            if (props && props->toBool(L"Vars/plotsavechangestolayout", false) != apply)
                props->set(L"Vars/plotsavechangestolayout", OdVariant(apply), L"bool");
        }
        accept();
        break;
    }
    case QDialogButtonBox::Cancel:
        reject();
        break;
    default:
        break;
    }
}

void OdqPlotDialog::applyToLayout()
{
    OdDbDatabase *db = OdDbDatabase::cast(m_database).get();
    if (!db)
        return;
    // The target is the layout of the active layout block, opened for writing; a database without
    // one gets a warning.
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(db->getActiveLayoutBTRId().openObject());
    OdDbLayoutPtr layout = space.isNull() ? OdDbLayoutPtr()
                                          : OdDbLayout::cast(space->getLayoutId().openObject(OdDb::kForWrite));
    if (layout.isNull()) {
        warn(tr("The drawing has no active layout to apply the settings to."));
        return;
    }
    try {
        // Any OdError from the copy is shown and leaves m_applied unchanged.
        layout->copyFrom(m_settings.get());
    } catch (const OdError &error) {
        warn(qs(error.description()));
        return;
    }
    // Marks the layout as matching the settings until the next edit goes through changed().
    m_applied = true;
}

// --- The name prompt and the plotting library's hook ------------------------------

bool askPageSetupName(QWidget *parent, const QString &proposed, QString *name)
{
    // A small property dialog: the label, the name and OK/Cancel, one below the other.
    OdqPropertyDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("AddPageSetup"));
    dialog.setWindowTitle(QCoreApplication::translate("OdqPlotDialog", "Add page setup"));
    if (QBoxLayout *layout = dialog.topLayout())
        layout->setContentsMargins(9, 9, 9, 9);
    dialog.addWidget(new QLabel(QCoreApplication::translate("OdqPlotDialog", "New page setup name:"), &dialog));
    auto *edit = new QLineEdit(proposed, &dialog);
    edit->setObjectName(QStringLiteral("PageSetupName"));
    edit->selectAll();
    dialog.addWidget(edit);
    dialog.addButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // A cancelled prompt returns false and leaves *name untouched; an accepted one writes the text
    // untrimmed, and only when name is not null.
    if (vesk_qt_ui_core::execDialog(&dialog) != QDialog::Accepted)
        return false;
    if (name)
        *name = edit->text();
    return true;
}

QDialog *createOdqPlotDialog(OdDbDatabase *database, OdDbPlotSettings *settings, bool forPlot, QWidget *parent)
{
    // With a parent, the parent's object tree deletes the dialog; without one, the caller must.
    return new OdqPlotDialog(database, settings, forPlot, parent);
}
