/*
 * A page setup dialog that edits one plot settings object, opened for write from a layout or a
 * named page setup, and can plot it. The constructor fills the combos from fixed lists, then from
 * the settings through fillFromSettings; accept writes the widgets back through writeToSettings
 * and, when opened for plotting, plots. exec may instead run an application dialog from a
 * registered factory on a copy of the settings, and plot writes a PDF under a file name asked
 * through the user IO. The outcome of the last plot stays in m_plottedFile and m_plotError.
 */
#include "QPageSetupDlg.h"
#include "PlotOutput.h"
#include "PlotStyleManager.h"

#include <DbDatabase.h>
#include <DbHostAppServices.h>
#include <EdCommand.h>
#include <OdCancelRequest.h>
#include <QVeskModal.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointF>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace vesk_plot;

namespace {

// Shared by all dialogs. While it is null, exec shows the built-in widgets.
PageSetupDialogFactory dialogFactory = nullptr;

// A paper item's size sits under these roles, beside the canonical name that addItem stores as the
// item's data under Qt::UserRole.
const int kWidthRole = Qt::UserRole + 1;
const int kHeightRole = Qt::UserRole + 2;

struct NamedScale
{
    const char *text;
    double numerator;
    double denominator;
};

// Each entry is stored as QPointF(numerator, denominator): "1:50" becomes (1, 50).
const NamedScale kScales[] = {{"1:1", 1, 1},     {"1:2", 1, 2},   {"1:5", 1, 5},  {"1:10", 1, 10}, {"1:20", 1, 20},
                              {"1:50", 1, 50},   {"1:100", 1, 100}, {"2:1", 2, 1}, {"5:1", 5, 1},   {"10:1", 10, 1}};

struct NamedArea
{
    const char *text;
    OdDbPlotSettings::PlotType type;
};

// fillFromSettings reads the label by the plot type's value, so these entries follow the enum's
// order.
const NamedArea kAreas[] = {{"Display", OdDbPlotSettings::kDisplay}, {"Extents", OdDbPlotSettings::kExtents},
                            {"Limits", OdDbPlotSettings::kLimits},   {"View", OdDbPlotSettings::kView},
                            {"Window", OdDbPlotSettings::kWindow},   {"Layout", OdDbPlotSettings::kLayout}};

// Selects the entry whose data is `value`, adding it under `text` when missing.
void selectData(QComboBox *combo, const QVariant &value, const QString &text)
{
    // QVariant comparison matches a QPointF scale or a string name by value.
    int index = combo->findData(value);
    if (index < 0) {
        combo->addItem(text, value);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

} // namespace

namespace vesk_plot {

PageSetupDialogFactory setPageSetupDialogFactory(PageSetupDialogFactory factory)
{
    // Hands the previous factory back so that a caller can restore it.
    const PageSetupDialogFactory previous = dialogFactory;
    dialogFactory = factory;
    return previous;
}

PageSetupDialogFactory pageSetupDialogFactory()
{
    return dialogFactory;
}

OdDbPlotSettingsValidator *validatorOf(OdDbDatabase *database)
{
    OdDbHostAppServices *services = database ? database->appServices() : nullptr;
    OdDbPlotSettingsValidator *validator = services ? services->plotSettingsValidator() : nullptr;
    // The database's own validator is used when there is one; otherwise the library's default
    // validator is used.
    return validator ? validator : odDefaultPlotSettingsValidator();
}

} // namespace vesk_plot

QPageSetupDlg::QPageSetupDlg(const OdDbObjectId &layoutId, OdEdUserIO *io, CallFrom from, QWidget *parent)
    : QVeskPlotDialog(parent), m_settings(OdDbPlotSettings::cast(layoutId.openObject(OdDb::kForWrite))), m_io(io),
      m_from(from)
{
    // Any object that is not a plot settings object makes the constructor throw, so no dialog
    // exists without settings.
    if (m_settings.isNull())
        throw OdError_NotThatKindOfClass();
    OdDbLayoutPtr layout = OdDbLayout::cast(m_settings.get());
    // A layout shows its layout name; a named page setup shows its plot settings name.
    const QString name = toQString(layout.isNull() ? m_settings->getPlotSettingsName() : layout->getLayoutName());
    setWindowTitle(tr("Page Setup - %1").arg(name));
    setObjectName(QStringLiteral("PageSetup"));

    m_device = new QComboBox(this);
    m_device->setObjectName(QStringLiteral("deviceCombo"));
    // The device name is both the shown text and the data written back.
    for (const QString &device : plotDevices())
        m_device->addItem(device, device);

    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paperCombo"));
    for (const PaperSize &paper : standardPapers()) {
        m_paper->addItem(paperDisplayName(paper.canonicalName), paper.canonicalName);
        m_paper->setItemData(m_paper->count() - 1, paper.width, kWidthRole);
        m_paper->setItemData(m_paper->count() - 1, paper.height, kHeightRole);
    }

    m_area = new QComboBox(this);
    m_area->setObjectName(QStringLiteral("plotAreaCombo"));
    // Only the area types up to Limits are offered. View, Window or Layout appear only when the
    // settings already use them, added by fillFromSettings.
    for (const NamedArea &area : kAreas)
        if (area.type <= OdDbPlotSettings::kLimits)
            m_area->addItem(tr(area.text), int(area.type));

    m_fit = new QCheckBox(tr("Fit to paper"), this);
    m_fit->setObjectName(QStringLiteral("fitCheck"));
    m_scale = new QComboBox(this);
    m_scale->setObjectName(QStringLiteral("scaleCombo"));
    for (const NamedScale &scale : kScales)
        m_scale->addItem(QString::fromLatin1(scale.text), QPointF(scale.numerator, scale.denominator));
    m_centred = new QCheckBox(tr("Center the plot"), this);
    m_centred->setObjectName(QStringLiteral("centerCheck"));

    m_portrait = new QRadioButton(tr("Portrait"), this);
    m_portrait->setObjectName(QStringLiteral("portraitRadio"));
    m_landscape = new QRadioButton(tr("Landscape"), this);
    m_landscape->setObjectName(QStringLiteral("landscapeRadio"));
    auto *orientationGroup = new QButtonGroup(this);
    orientationGroup->addButton(m_portrait);
    orientationGroup->addButton(m_landscape);
    m_upsideDown = new QCheckBox(tr("Plot upside-down"), this);
    m_upsideDown->setObjectName(QStringLiteral("upsideDownCheck"));

    m_styleTable = new QComboBox(this);
    m_styleTable->setObjectName(QStringLiteral("styleTableCombo"));
    m_styleTable->addItem(tr("None"), QString());
    // "None" carries an empty string, which writeToSettings stores as no table.
    for (const QString &table : plotStyleTables(m_settings->database()))
        m_styleTable->addItem(table, table);

    auto *form = new QFormLayout;
    form->addRow(tr("Printer/plotter:"), m_device);
    form->addRow(tr("Paper size:"), m_paper);
    form->addRow(tr("What to plot:"), m_area);
    form->addRow(tr("Plot style table:"), m_styleTable);
    auto *scaleBox = new QGroupBox(tr("Plot scale"), this);
    auto *scaleLayout = new QHBoxLayout(scaleBox);
    scaleLayout->addWidget(m_fit);
    scaleLayout->addWidget(m_scale);
    auto *orientationBox = new QGroupBox(tr("Drawing orientation"), this);
    auto *orientationLayout = new QVBoxLayout(orientationBox);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);
    orientationLayout->addWidget(m_upsideDown);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    if (m_from == kFromPlot)
        buttons->button(QDialogButtonBox::Ok)->setText(tr("Plot"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(form);
    layoutBox->addWidget(scaleBox);
    layoutBox->addWidget(m_centred);
    layoutBox->addWidget(orientationBox);
    layoutBox->addWidget(buttons);

    // fillFromSettings ends with updateScaleState itself, so the toggled connection only serves
    // the user's clicks.
    fillFromSettings();
    connect(m_fit, &QCheckBox::toggled, this, &QPageSetupDlg::updateScaleState);
}

void QPageSetupDlg::fillFromSettings()
{
    const OdDbPlotSettings &s = *m_settings;
    const QString device = toQString(s.getPlotCfgName());
    // A device that is not in the list is added under its own name so that writing back keeps it.
    selectData(m_device, device, device);

    const QString paper = toQString(s.getCanonicalMediaName());
    double width = 0.0;
    double height = 0.0;
    s.getPlotPaperSize(width, height);
    if (m_paper->findData(paper) < 0) {
        // A paper of the drawing that the list does not offer keeps its own size.
        m_paper->addItem(paperDisplayName(paper), paper);
        m_paper->setItemData(m_paper->count() - 1, width, kWidthRole);
        m_paper->setItemData(m_paper->count() - 1, height, kHeightRole);
    }
    // The paper was added above if it was missing, so this index is never -1.
    m_paper->setCurrentIndex(m_paper->findData(paper));

    const int type = int(s.plotType());
    // A Window type (not offered in the constructor) is added here under its label from kAreas.
    selectData(m_area, type, tr(kAreas[type].text));

    m_fit->setChecked(s.isScaleToFit());
    double numerator = 1.0;
    double denominator = 1.0;
    s.getCustomPrintScale(numerator, denominator);
    // A custom 1:25 adds "1:25", while 1:50 selects the existing item. 2.5:1 shows as "2.5:1".
    selectData(m_scale, QPointF(numerator, denominator), QStringLiteral("%1:%2").arg(numerator).arg(denominator));
    m_centred->setChecked(s.plotCentered());

    const OdDbPlotSettings::PlotRotation rotation = s.plotRotation();
    // 0° gives portrait, 90° landscape, 180° portrait upside-down and 270° landscape upside-down;
    // writeToSettings reverses this mapping.
    const bool landscape = rotation == OdDbPlotSettings::k90degrees || rotation == OdDbPlotSettings::k270degrees;
    m_landscape->setChecked(landscape);
    m_portrait->setChecked(!landscape);
    m_upsideDown->setChecked(rotation == OdDbPlotSettings::k180degrees || rotation == OdDbPlotSettings::k270degrees);

    const QString table = toQString(s.getCurrentStyleSheet());
    // A table not found in the style folders keeps its name as data, so writing back does not drop
    // it.
    selectData(m_styleTable, table, table.isEmpty() ? tr("None") : tr("%1 (missing)").arg(table));
    updateScaleState();
}

void QPageSetupDlg::updateScaleState()
{
    m_scale->setEnabled(!m_fit->isChecked());
}

void QPageSetupDlg::writeToSettings()
{
    OdDbPlotSettings &s = *m_settings;
    s.setPlotCfgName(toOdString(m_device->currentData().toString()));
    s.setCanonicalMediaName(toOdString(m_paper->currentData().toString()));
    s.setPlotPaperSize(m_paper->currentData(kWidthRole).toDouble(), m_paper->currentData(kHeightRole).toDouble());
    s.setPlotType(OdDbPlotSettings::PlotType(m_area->currentData().toInt()));
    if (m_fit->isChecked()) {
        // Fitting switches the standard scale on and leaves the stored custom scale untouched.
        s.setUseStandardScale(true);
        s.setStdScaleType(OdDbPlotSettings::kScaleToFit);
    } else {
        const QPointF scale = m_scale->currentData().toPointF();
        s.setUseStandardScale(false);
        s.setCustomPrintScale(scale.x(), scale.y());
    }
    s.setPlotCentered(m_centred->isChecked());
    const bool upsideDown = m_upsideDown->isChecked();
    if (m_landscape->isChecked())
        s.setPlotRotation(upsideDown ? OdDbPlotSettings::k270degrees : OdDbPlotSettings::k90degrees);
    else
        s.setPlotRotation(upsideDown ? OdDbPlotSettings::k180degrees : OdDbPlotSettings::k0degrees);
    s.setCurrentStyleSheet(toOdString(m_styleTable->currentData().toString()));
}

void QPageSetupDlg::accept()
{
    // The settings are written and the dialog closed before plotting, and plot reads the written
    // m_settings.
    writeToSettings();
    QDialog::accept();
    if (m_from == kFromPlot)
        plot(*m_settings);
}

int QPageSetupDlg::exec()
{
    // A registered factory takes over. A factory that returns no dialog falls back to these
    // widgets inside execApplicationDialog.
    if (PageSetupDialogFactory factory = pageSetupDialogFactory())
        return execApplicationDialog(factory);
    return QVeskPlotDialog::exec();
}

int QPageSetupDlg::execApplicationDialog(PageSetupDialogFactory factory)
{
    OdDbDatabase *database = m_settings->database();
    // The copy takes the values as the drawing holds them, in its code page:
    // accepted as shown, they go back as the very bytes they were.
    OdDbPlotSettingsPtr edited = OdRxObjectImpl<OdDbPlotSettings>::createObject();
    // Edits go to this copy; the drawing's object changes only when the dialog is accepted outside
    // the plot path.
    edited->copyFrom(m_settings.get());
    for (;;) {
        std::unique_ptr<QDialog> dialog(factory(database, edited.get(), m_from == kFromPlot, parentWidget()));
        if (!dialog)
            return QVeskPlotDialog::exec();
        const int result = vesk_qt_ui_core::execDialog(dialog.get());
        // The dialog is destroyed before any window pick, so a fresh one opens on the updated
        // copy.
        dialog.reset();
        // A result of 2 asks for a window: pickWindow prompts for the corners and the loop shows
        // the dialog again, whether or not the pick worked.
        if (result == 2) {
            pickWindow(edited.get());
            continue;
        }
        if (result != QDialog::Accepted)
            return result;
        // Plotting leaves the drawing's settings as they were.
        if (m_from == kFromPlot) {
            // The copy holds the dialog's choices, the device included, but
            // belongs to no drawing: it plots the layout's drawing.
            plot(*edited);
        } else {
            // A named page setup's name is kept aside and put back after copyFrom, so the copy
            // cannot change it.
            const bool named = OdDbLayout::cast(m_settings.get()).isNull();
            const OdString name = m_settings->getPlotSettingsName();
            m_settings->copyFrom(edited.get());
            if (named)
                m_settings->setPlotSettingsName(name);
        }
        return result;
    }
}

bool QPageSetupDlg::pickWindow(OdDbPlotSettings *settings)
{
    // Without user IO nothing is picked and the copy stays as it was.
    if (!m_io)
        return false;
    const auto corner = [this](const QString &prompt, double &x, double &y) {
        for (;;) {
            // "10, 20" gives (10, 20). "10;20" and "inf,0" are both asked again: the first has no
            // comma, and the second is not finite.
            const QStringList parts = toQString(m_io->getString(toOdString(prompt))).split(QLatin1Char(','));
            bool okX = false;
            bool okY = false;
            if (parts.size() == 2) {
                x = parts[0].trimmed().toDouble(&okX);
                y = parts[1].trimmed().toDouble(&okY);
            }
            if (okX && okY && std::isfinite(x) && std::isfinite(y))
                return;
            m_io->putString(toOdString(tr("Enter a point as x,y.")));
        }
    };
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    // A cancel at either prompt leaves the settings unchanged.
    try {
        corner(tr("Specify first corner: "), x1, y1);
        corner(tr("Specify opposite corner: "), x2, y2);
    } catch (const OdEdCancel &) {
        return false;
    }
    // Corners (0,0) and (5,0), for example, give zero height and are refused.
    if (x1 == x2 || y1 == y2) {
        m_io->putString(toOdString(tr("The window has no area; the plot area is unchanged.")));
        return false;
    }
    OdDbPlotSettingsValidator *validator = validatorOf(m_settings->database());
    // The corners are ordered, so (10,20) and (0,5) give the window from (0,5) to (10,20).
    validator->setPlotWindowArea(settings, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    validator->setPlotType(settings, OdDbPlotSettings::kWindow);
    return true;
}

void QPageSetupDlg::plot(const OdDbPlotSettings &settings)
{
    // Cleared first so that each call reports only its own outcome.
    m_plottedFile.clear();
    m_plotError.clear();
    const QString device = toQString(settings.getPlotCfgName());
    // Only the PDF device plots; any other device name, the empty one included, ends here with an
    // error.
    if (device != pdfDeviceName()) {
        m_plotError = tr("No plot device is chosen; nothing was plotted.");
        if (m_io)
            m_io->putString(toOdString(m_plotError));
        return;
    }
    // The layout's drawing, which is also used when an edited copy that belongs to no drawing is
    // plotted.
    OdDbDatabase *drawing = m_settings->database();
    // Named after the layout (or page setup) being plotted, beside its drawing.
    QString fileName = defaultPlotFileName(*m_settings);
    if (m_io) {
        try {
            // The default name is offered as the answer, so an empty reply keeps it.
            const OdString answer = m_io->getString(toOdString(tr("Enter the plot file name <%1>: ").arg(fileName)), 0,
                                                    toOdString(fileName));
            // Blanks at either end belong to the name, as open keeps them.
            const QString typed = toQString(answer);
            if (!typed.isEmpty())
                fileName = typed;
        } catch (const OdEdCancel &) {
            m_io->putString(toOdString(tr("The plot was cancelled.")));
            return;
        }
    }
    QString error;
    // plotFileName may refuse the name, returning it empty with error set.
    fileName = plotFileName(fileName, drawing, &error);
    if (fileName.isEmpty() || !mayReplace(fileName, parentWidget(), tr("Plot"), &error)) {
        // Refused by the rules or by the user: said where the name was given.
        m_plotError = error;
        if (m_io)
            m_io->putString(toOdString(error));
        return;
    }
    // Only the given settings are plotted, as a single-entry list.
    if (plotToPdf({&settings}, fileName, &error, drawing)) {
        m_plottedFile = fileName;
        if (m_io)
            m_io->putString(toOdString(tr("Plotted to %1").arg(QDir::toNativeSeparators(fileName))));
        return;
    }
    m_plotError = error;
    if (m_io)
        m_io->putString(toOdString(error));
    // A plot stopped by a cancel request (the program ending on a signal) asks nobody.
    if (odCancelRequested())
        return;
    // Reached only after a failed plot that was not stopped by a cancel request.
    vesk_qt_ui_core::ModalRequest request;
    request.kind = vesk_qt_ui_core::ModalKind::MessageBox;
    request.icon = QMessageBox::Warning;
    request.parent = parentWidget();
    request.title = tr("Plot");
    request.text = error;
    vesk_qt_ui_core::runModal(request);
}
