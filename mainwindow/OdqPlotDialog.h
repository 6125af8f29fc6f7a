// Page-setup and plot dialog: edits one plot-settings object of a drawing
// (printer, paper, area, offset, scale, styles, shading, options, orientation) through the platform's validator.
#pragma once

#include <DbLayout.h>

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class OdDbDatabase;
class OdDbPlotSettingsValidator;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

class OdqPlotDialog : public QDialog
{
    Q_OBJECT
public:
    // Works on `settings` (the dialog keeps a reference) of `database`, which
    // may be null. With `forPlot` false (the page setup manager) the dialog
    // offers neither "Apply to Layout" nor the apply-on-OK check, and OK only
    // keeps the edits in `settings`. exec goes through the modal seam; it
    // answers 2 when the user wants to pick a plot window.
    OdqPlotDialog(OdRxObject *database, OdDbPlotSettings *settings, bool forPlot = true, QWidget *parent = nullptr);
    ~OdqPlotDialog() override;

    int exec() override;

    OdDbPlotSettings *plotSettings() const { return m_settings.get(); }
    // Set once the edits were written into the layout; cleared by every change.
    bool isApplied() const { return m_applied; }

    // The tables the controls offer, by index: plot areas (plot type), scales
    // (standard scale type) and paper units.
    static QStringList plotAreaNames();
    static QStringList scaleNames();
    static QStringList paperUnitNames();
    // The DPI a shade resolution level stands for; other levels keep `customDpi`.
    static int qualityDpi(int level, int customDpi);
    // The orientation picture for a rotation on a paper wider than high or not.
    static QString orientationPicture(OdDbPlotSettings::PlotRotation rotation, bool paperWide);
    // The first "Setup<n>" (n from 1) that names no page setup of the drawing.
    static QString proposedPageSetupName(OdDbDatabase *database);

    // The first showing sizes the dialog to its controls, within the screen.
    void setVisible(bool visible) override;

protected:
    // Notes an Enter in a field, so that the OK it clicks does not accept
    // after the field's edit was refused.
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void PageSetup_currentIndexChanged(QString qsText);
    void PageSetupButtonAdd_clicked();
    void PrinterPlotter_currentIndexChanged(QString qsText);
    void PaperSizes_currentIndexChanged(QString qsText);
    void PlotArea_currentIndexChanged(QString qsText);
    void PlotAreaView_currentIndexChanged(QString qsText);
    void PlotAreaWindowButton_clicked();
    void PlotOffset_edited();
    void PlotOffset_changed();
    void PlotScaleFitToPaper_changed();
    void PlotScale_currentIndexChanged(QString qsText);
    void Unit_edited();
    void PlotUnit_currentIndexChanged(QString qsText);
    void PlotScaleLineweights_changed();
    void PlotStyles_currentIndexChanged(QString qsText);
    void PlotStyleEditButton_clicked();
    void Shade_currentIndexChanged(int index);
    void Quality_currentIndexChanged(int index);
    void focusChanged(QWidget *pOld, QWidget *pNew);
    void DpiEdit_edited();
    void PlotOptions_changed();
    void DrawingOrientation_changed();
    void ButtonBox_clicked(QAbstractButton *pButton);

private:
    void buildControls();
    void connectControls();
    // Fills every list and shows every value of the settings; no signal is sent.
    void refreshControls();
    void fillPageSetups();
    void fillPrinters();
    void fillPapers();
    void fillPlotAreas();
    void fillPlotStyles();
    void showDeviceInfo();
    void showOffsets();
    void showScale();
    void showOrientation();
    // Runs a change through the validator: a refusal is shown as a message and
    // the controls show the settings again; answers whether it went through.
    bool change(const std::function<void()> &step);
    // After any change of a value: clears the applied flag and the name of a named setup.
    void changed();
    // The DPI check; true when the field holds nothing new or an accepted value.
    bool checkDpi();
    void warn(const QString &text);
    // Whether the Enter or click that is clicking OK finished a field edit
    // that was refused; forgets it.
    bool refusedOnTheWayToOk();
    void showExtraOptions(bool show);
    // The screen's room for the dialog, and the dialog's size within it.
    QRect availableScreenArea() const;
    QSize fittingSize() const;
    // Moves the dialog left as far as its right edge passes the screen's.
    void keepOnScreen();
    void applyToLayout();
    bool isPaperWide() const;
    // The settings' plot area as it is plotted: "Layout" in the model is its limits.
    OdDbPlotSettings::PlotType plottedType() const;

    OdRxObject *m_database;
    OdDbPlotSettingsPtr m_settings;
    OdDbPlotSettingsValidator *m_validator;
    bool m_forPlot;
    bool m_applied = false;
    bool m_pageSetupsDirty = false;
    bool m_styleListChecked = false;
    bool m_checkingDpi = false;
    int m_warnings = 0;
    int m_warningsAtEnter = -1;
    bool m_warnedWithFocusOnOk = false;
    int m_narrowWidth = 0;
    bool m_sized = false;

    QComboBox *m_pageSetup = nullptr;
    QPushButton *m_pageSetupAdd = nullptr;
    QComboBox *m_printer = nullptr;
    QLabel *m_printerName = nullptr;
    QLabel *m_printerWhere = nullptr;
    QLabel *m_printerDescription = nullptr;
    QComboBox *m_paper = nullptr;
    QComboBox *m_plotArea = nullptr;
    QComboBox *m_plotAreaView = nullptr;
    QPushButton *m_windowButton = nullptr;
    QLineEdit *m_offsetX = nullptr;
    QLineEdit *m_offsetY = nullptr;
    QLabel *m_offsetXUnit = nullptr;
    QLabel *m_offsetYUnit = nullptr;
    QCheckBox *m_center = nullptr;
    QCheckBox *m_fit = nullptr;
    QComboBox *m_scale = nullptr;
    QLineEdit *m_paperUnits = nullptr;
    QLineEdit *m_drawingUnits = nullptr;
    QComboBox *m_unit = nullptr;
    QCheckBox *m_scaleLineweights = nullptr;
    QComboBox *m_plotStyles = nullptr;
    QPushButton *m_plotStyleEdit = nullptr;
    QComboBox *m_shade = nullptr;
    QComboBox *m_quality = nullptr;
    QLineEdit *m_dpi = nullptr;
    QCheckBox *m_printLineweights = nullptr;
    QCheckBox *m_plotWithStyles = nullptr;
    QCheckBox *m_viewportsFirst = nullptr;
    QCheckBox *m_plotHidden = nullptr;
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QCheckBox *m_upsideDown = nullptr;
    QLabel *m_orientationPicture = nullptr;
    QCheckBox *m_applyOnOk = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QPushButton *m_previewButton = nullptr;
    QPushButton *m_moreButton = nullptr;
    QWidget *m_extra = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// Asks for the name of a new page setup in a small dialog ("Add page setup",
// "New page setup name:", a line edit with `proposed`, OK and Cancel) run
// through the modal seam. True with the typed name on OK.
bool askPageSetupName(QWidget *parent, const QString &proposed, QString *name);

// The plotting library's hook: makes the dialog for QPageSetupDlg
// (vesk_plot::setPageSetupDialogFactory(&createOdqPlotDialog)).
QDialog *createOdqPlotDialog(OdDbDatabase *database, OdDbPlotSettings *settings, bool forPlot, QWidget *parent);
