// Page set-up of one layout or named page setup: device, paper, plot area,
// scale, centring and orientation; opened from plot, it plots on OK.
#pragma once

#include "QVeskPlotDialog.h"

#include <DbLayout.h>

class OdDbPlotSettingsValidator;
class OdEdUserIO;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace vesk_plot {

// The application's own page-setup dialog, when it has one. The factory makes
// it over `settings`, a copy of the record's settings that belongs to no
// drawing, for the drawing `database`; `forPlot` tells the plot command from
// the page setup manager. The caller owns and runs the dialog: it answers
// QDialog::Accepted, QDialog::Rejected, or 2 when the user wants to pick a
// plot window, after which the dialog is made again over the same settings.
using PageSetupDialogFactory = QDialog *(*)(OdDbDatabase *database, OdDbPlotSettings *settings, bool forPlot,
                                            QWidget *parent);
// Sets the factory (null goes back to the library's own form); answers the previous one.
VESKPLOT_EXPORT PageSetupDialogFactory setPageSetupDialogFactory(PageSetupDialogFactory factory);
VESKPLOT_EXPORT PageSetupDialogFactory pageSetupDialogFactory();

// The validator the drawing's services give, else the platform's own.
VESKPLOT_EXPORT OdDbPlotSettingsValidator *validatorOf(OdDbDatabase *database);

} // namespace vesk_plot

class VESKPLOT_EXPORT QPageSetupDlg : public QVeskPlotDialog
{
    Q_OBJECT
public:
    // Where the dialog is opened from: the plot command (OK plots with the
    // chosen device) or the page setup manager (OK only keeps the settings).
    enum CallFrom { kFromPlot = 0, kFromPageSetupManager = 1 };

    // `layoutId` names a layout or a named page setup; raises
    // OdError_NotThatKindOfClass for any other record. `io` asks for the plot file
    // and hears about the plot; it may be null (the default file is used).
    QPageSetupDlg(const OdDbObjectId &layoutId, OdEdUserIO *io, CallFrom from, QWidget *parent = nullptr);

    OdDbPlotSettings *plotSettings() const { return m_settings.get(); }
    CallFrom callFrom() const { return m_from; }
    // The file the last plot went to; empty when nothing was plotted.
    QString plottedFile() const { return m_plottedFile; }
    // Why the last plot wrote nothing, as the user was told; empty when it
    // plotted or was cancelled at its file name.
    QString plotError() const { return m_plotError; }

    // Writes the choices into the plot settings, then plots when opened from plot.
    void accept() override;
    // With an application dialog set (setPageSetupDialogFactory) runs that one
    // instead of this form: over a copy of the settings, asking at the command
    // line for the corners when the user wants to pick a window. On OK the copy
    // is plotted (from plot) or written into the record (from the manager,
    // the record's own name kept). Otherwise runs this form.
    int exec() override;

private:
    int execApplicationDialog(vesk_plot::PageSetupDialogFactory factory);
    // Asks for two corners at the command line and makes them the plot window;
    // false when there is nobody to ask or the user cancels.
    bool pickWindow(OdDbPlotSettings *settings);
    void fillFromSettings();
    void writeToSettings();
    void plot(const OdDbPlotSettings &settings);
    void updateScaleState();

    OdDbPlotSettingsPtr m_settings;
    OdEdUserIO *m_io;
    CallFrom m_from;
    QString m_plottedFile;
    QString m_plotError;
    QComboBox *m_device;
    QComboBox *m_paper;
    QComboBox *m_area;
    QCheckBox *m_fit;
    QComboBox *m_scale;
    QCheckBox *m_centred;
    QRadioButton *m_portrait;
    QRadioButton *m_landscape;
    QCheckBox *m_upsideDown;
    QComboBox *m_styleTable;
};
