// Plot preview: the sheet as it will print, on the paper and in the
// orientation of its plot settings.
#pragma once

#include "QVeskPlotDialog.h"

#include <DbLayout.h>

#include <memory>

class QPrinter;
class QPrintPreviewWidget;

class VESKPLOT_EXPORT QPlotPreviewDlg : public QVeskPlotDialog
{
    Q_OBJECT
public:
    // What the preview offers besides closing: with kPreviewWithPlot a "Plot"
    // button closes the dialog as accepted, so that the caller plots.
    enum Mode { kPreviewWithPlot = 0, kPreviewOnly = 1 };

    QPlotPreviewDlg(const OdDbPlotSettingsPtr &settings, Mode mode, QWidget *parent = nullptr);
    ~QPlotPreviewDlg() override;

    QPrinter *printer() const { return m_printer.get(); }
    QPrintPreviewWidget *previewWidget() const { return m_preview; }
    // How many times the sheet was painted for the preview.
    int paintCount() const { return m_paintCount; }

private:
    OdDbPlotSettingsPtr m_settings;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_preview;
    int m_paintCount = 0;
};

// Shows the preview of `settings` modally (mode as QPlotPreviewDlg::Mode; other
// values preview only) and answers the dialog's result; QDialog::Rejected,
// without a dialog, for null settings.
VESKPLOT_EXPORT int ShowPreviewModal(const OdDbPlotSettingsPtr &settings, int mode, QWidget *parent);
