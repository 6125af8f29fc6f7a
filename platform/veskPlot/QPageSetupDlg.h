// Page set-up of one layout or named page setup: device, paper, plot area,
// scale, centring and orientation; opened from plot, it plots on OK.
#pragma once

#include "QVeskPlotDialog.h"

#include <DbLayout.h>

class OdEdUserIO;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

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

    // Writes the choices into the plot settings, then plots when opened from plot.
    void accept() override;

private:
    void fillFromSettings();
    void writeToSettings();
    void plot();
    void updateScaleState();

    OdDbPlotSettingsPtr m_settings;
    OdEdUserIO *m_io;
    CallFrom m_from;
    QString m_plottedFile;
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
