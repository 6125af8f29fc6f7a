/*
 * A dialog that shows the sheet of a plot settings object in a Qt print preview. The constructor
 * sets a high-resolution printer up from the settings, and the preview widget asks for its pages
 * through paintRequested, which paintSheet answers on the printer it is given. The dialog owns the
 * printer, and the preview widget keeps a pointer to it, so the widget is deleted first in the
 * destructor. ShowPreviewModal runs the dialog modally.
 */
#include "PlotPreview.h"
#include "PlotOutput.h"

#include <QDialogButtonBox>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace vesk_plot;

QPlotPreviewDlg::QPlotPreviewDlg(const OdDbPlotSettingsPtr &settings, Mode mode, QWidget *parent)
    : QVeskPlotDialog(parent), m_settings(settings), m_printer(new QPrinter(QPrinter::HighResolution))
{
    setWindowTitle(tr("Plot Preview"));
    setObjectName(QStringLiteral("PlotPreview"));
    // With null settings the printer keeps Qt's defaults and every page is left blank.
    if (!m_settings.isNull())
        setUpPrinter(*m_printer, *m_settings);
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
    // The preview emits this whenever it regenerates its pages. The count grows only when the
    // painter could begin on the printer, even when nothing is drawn.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        QPainter painter;
        if (!painter.begin(printer))
            return;
        if (!m_settings.isNull())
            paintSheet(painter, *printer, *m_settings);
        ++m_paintCount;
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The box's accepted signal is not connected, so Plot reaches accept through its own clicked
    // connection. Close has RejectRole and arrives through rejected.
    if (mode == kPreviewWithPlot) {
        QPushButton *plot = buttons->addButton(tr("Plot"), QDialogButtonBox::AcceptRole);
        plot->setObjectName(QStringLiteral("plotButton"));
        connect(plot, &QPushButton::clicked, this, &QDialog::accept);
    }
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *box = new QVBoxLayout(this);
    box->addWidget(m_preview, 1);
    box->addWidget(buttons);
    resize(700, 800);
}

QPlotPreviewDlg::~QPlotPreviewDlg()
{
    // The preview widget uses the printer until it is gone.
    delete m_preview;
}

int ShowPreviewModal(const OdDbPlotSettingsPtr &settings, int mode, QWidget *parent)
{
    // A caller that plots on Accepted therefore does nothing for null settings.
    if (settings.isNull())
        return QDialog::Rejected;
    // For example, mode 0 gives kPreviewWithPlot, while 1, -1 or 7 give kPreviewOnly.
    QPlotPreviewDlg dialog(settings, mode == QPlotPreviewDlg::kPreviewWithPlot ? QPlotPreviewDlg::kPreviewWithPlot
                                                                               : QPlotPreviewDlg::kPreviewOnly,
                           parent);
    return dialog.exec();
}
