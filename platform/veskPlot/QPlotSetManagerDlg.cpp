/*
 * Lists the active layout's page setup followed by the drawing's named page setups, and opens the
 * page setup dialog for the selected one. The constructor collects the record ids into m_ids once,
 * in that order, so that list row i always maps to m_ids[i] through setupAt. fill rebuilds only
 * the entry texts from those ids and keeps the current row; it runs again after an accepted
 * change, so a new device or paper shows. Records that no longer open as plot settings stay listed
 * as "<missing>", so rows and ids keep lining up.
 */
#include "QPlotSetManagerDlg.h"
#include "PlotOutput.h"
#include "QPageSetupDlg.h"

#include <DbDatabase.h>
#include <EdCommand.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using namespace vesk_plot;

QPlotSetManagerDlg::QPlotSetManagerDlg(OdEdCommandContext *context, QWidget *parent)
    : QVeskPlotDialog(parent), m_context(context), m_list(new QListWidget(this)),
      m_modify(new QPushButton(tr("Modify..."), this))
{
    // With no context, or a base database that is not a drawing database, the constructor throws
    // eNoDatabase before the window is set up.
    OdDbDatabasePtr db = OdDbDatabase::cast(context ? context->baseDatabase() : nullptr);
    if (db.isNull())
        throw OdError(eNoDatabase);
    setWindowTitle(tr("Page Setup Manager"));
    setObjectName(QStringLiteral("PageSetupManager"));
    m_list->setObjectName(QStringLiteral("setupList"));
    m_modify->setObjectName(QStringLiteral("modifyButton"));

    OdDbLayoutPtr layout = activeLayout(db);
    auto *current = new QLabel(tr("Current layout: %1").arg(layout.isNull() ? tr("None") : toQString(layout->getLayoutName())), this);
    // The first slot is always the layout, even with no active layout: a null id then keeps the
    // named setups at rows 1 onwards and is listed as "<missing>".
    m_ids.append(layout.isNull() ? OdDbObjectId() : layout->objectId());
    const OdArray<OdDbObjectId> setups = db->plotSettingsIds();
    for (int i = 0; i < setups.size(); ++i)
        m_ids.append(setups[i]);
    fill();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_modify, &QPushButton::clicked, this, &QPlotSetManagerDlg::modifySelected);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QPlotSetManagerDlg::modifySelected);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_modify->setEnabled(row >= 0); });

    auto *side = new QVBoxLayout;
    side->addWidget(m_modify);
    side->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_list);
    middle->addLayout(side);
    auto *box = new QVBoxLayout(this);
    box->addWidget(current);
    box->addWidget(new QLabel(tr("Page setups:"), this));
    box->addLayout(middle);
    box->addWidget(buttons);
    // Starts on the layout entry; the change from no row to row 0 enables Modify through the
    // currentRowChanged connection above.
    m_list->setCurrentRow(0);
}

void QPlotSetManagerDlg::fill()
{
    // Remembered before clearing, so that a refresh after editing leaves the same entry selected;
    // on the first fill it is -1.
    const int row = m_list->currentRow();
    m_list->clear();
    for (int i = 0; i < m_ids.size(); ++i) {
        OdDbPlotSettingsPtr settings = OdDbPlotSettings::cast(m_ids[i].openObject());
        if (settings.isNull()) {
            m_list->addItem(tr("<missing>"));
            continue;
        }
        OdDbLayoutPtr layout = OdDbLayout::cast(settings.get());
        // The layout's own setup is shown as *name*, as it is no named setup.
        const QString name = layout.isNull() ? toQString(settings->getPlotSettingsName())
                                             : QStringLiteral("*%1*").arg(toQString(layout->getLayoutName()));
        // Each entry reads as the name, then the device configuration name, then the display name
        // of the canonical paper.
        m_list->addItem(QStringLiteral("%1 (%2, %3)")
                            .arg(name, toQString(settings->getPlotCfgName()),
                                 paperDisplayName(toQString(settings->getCanonicalMediaName()))));
    }
    m_list->setCurrentRow(row);
    fitListToEntries();
}

void QPlotSetManagerDlg::fitListToEntries()
{
    // Wide enough for the longest entry beside a vertical scroll bar, and high
    // enough for a few rows, so that no entry hides behind a scroll bar.
    const int frame = 2 * m_list->frameWidth();
    // Falls back to the font height when the list cannot size a first row, for example when it is
    // empty.
    const int rowHeight = std::max(m_list->sizeHintForRow(0), m_list->fontMetrics().height());
    // Room for between 4 and 10 rows: 2 entries still get 4 rows, 25 entries get 10 and then
    // scroll.
    const int rows = std::min(std::max(int(m_list->count()), 4), 10);
    m_list->setMinimumWidth(m_list->sizeHintForColumn(0) + frame
                            + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list) + 4);
    m_list->setMinimumHeight(rows * rowHeight + frame);
}

OdDbObjectId QPlotSetManagerDlg::setupAt(int row) const
{
    // Rows outside the list, such as -1 with nothing selected, give a null id.
    return row >= 0 && row < m_ids.size() ? m_ids[row] : OdDbObjectId();
}

void QPlotSetManagerDlg::modifySelected()
{
    const OdDbObjectId id = setupAt(m_list->currentRow());
    // The entry must still open as plot settings, because QPageSetupDlg throws for any other
    // record; otherwise nothing happens.
    if (OdDbPlotSettings::cast(id.openObject()).isNull())
        return;
    // Opened from the manager, so OK only keeps the settings; without a context the dialog gets no
    // user IO and falls back to the default file.
    QPageSetupDlg dialog(id, m_context ? m_context->userIO() : nullptr, QPageSetupDlg::kFromPageSetupManager, this);
    if (dialog.exec() == QDialog::Accepted)
        fill();
}
