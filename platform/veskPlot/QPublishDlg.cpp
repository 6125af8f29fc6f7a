/*
 * Lets the user check layouts of a drawing and writes them as the pages of one PDF file.
 * setDrawing fills a checkable list, each item carrying its layout's handle as text under
 * Qt::UserRole, and proposes a file name from the first layout. publish reopens the records
 * through those handles, resolves the file name and confirms any replacement, and accepts only
 * when the PDF is written. Every failure leaves the dialog open with the reason in the status
 * label; the user IO, when given, also hears plot errors and the success message.
 */
#include "QPublishDlg.h"
#include "PlotOutput.h"

#include <DbDatabase.h>
#include <EdCommand.h>
#include <QVeskModal.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace vesk_plot;

QPublishDlg::QPublishDlg(OdEdUserIO *io, QWidget *parent)
    : QVeskPlotDialog(parent), m_io(io), m_sheets(new QListWidget(this)), m_file(new QLineEdit(this)),
      m_status(new QLabel(this))
{
    setWindowTitle(tr("Publish"));
    setObjectName(QStringLiteral("Publish"));
    m_sheets->setObjectName(QStringLiteral("sheetList"));
    m_file->setObjectName(QStringLiteral("fileEdit"));
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setWordWrap(true);

    auto *browse = new QPushButton(tr("Browse..."), this);
    // Browsing starts from the text already in the field; a cancelled choice leaves the field
    // unchanged.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = vesk_qt_ui_core::getSaveFileName(this, tr("Publish to"), m_file->text(),
                                                                tr("PDF files (*.pdf)"));
        if (!chosen.isEmpty())
            m_file->setText(chosen);
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_publish = buttons->addButton(tr("Publish"), QDialogButtonBox::AcceptRole);
    m_publish->setObjectName(QStringLiteral("publishButton"));
    connect(m_publish, &QPushButton::clicked, this, &QPublishDlg::publish);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(tr("PDF file:"), this));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(tr("Sheets to publish:"), this));
    box->addWidget(m_sheets);
    box->addLayout(fileRow);
    box->addWidget(m_status);
    box->addWidget(buttons);
    // Runs last because setDrawing enables or disables m_publish, which must exist by then.
    setDrawing(currentDrawing());
}

void QPublishDlg::setDrawing(OdDbDatabase *db)
{
    m_db = db;
    m_sheets->clear();
    m_status->clear();
    if (!db) {
        m_status->setText(tr("No drawing is open."));
        m_file->clear();
        // With no drawing Publish is disabled, and a direct call to publish returns at once on the
        // null m_db.
        m_publish->setEnabled(false);
        return;
    }
    const OdArray<OdDbObjectId> ids = db->layoutIds();
    for (int i = 0; i < ids.size(); ++i) {
        OdDbLayoutPtr layout = OdDbLayout::cast(ids[i].openObject());
        if (layout.isNull())
            continue;
        auto *item = new QListWidgetItem(toQString(layout->getLayoutName()), m_sheets);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        // The handle, not a pointer, is kept, so publish opens the record afresh in m_db when the
        // user publishes.
        item->setData(Qt::UserRole, toQString(ids[i].getHandle()));
        // A name is proposed only when the first id opens as a layout; otherwise the field keeps
        // its previous text.
        if (i == 0)
            m_file->setText(QDir::toNativeSeparators(defaultPlotFileName(*layout)));
    }
    m_publish->setEnabled(m_sheets->count() > 0);
}

void QPublishDlg::publish()
{
    if (!m_db)
        return;
    // held keeps each opened record referenced, so the raw pointers in sheets stay valid while
    // plotToPdf runs.
    QVector<OdDbPlotSettingsPtr> held;
    QVector<const OdDbPlotSettings *> sheets;
    for (int i = 0; i < m_sheets->count(); ++i) {
        QListWidgetItem *item = m_sheets->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        OdDbPlotSettingsPtr settings =
            OdDbPlotSettings::cast(OdDbObjectId(m_db, toOdString(item->data(Qt::UserRole).toString())).openObject());
        // Records that no longer open as plot settings are skipped without a message.
        if (settings.isNull())
            continue;
        held.append(settings);
        sheets.append(settings.get());
    }
    if (sheets.isEmpty()) {
        m_status->setText(tr("Check at least one sheet to publish."));
        return;
    }
    QString error;
    const QString fileName = plotFileName(m_file->text(), m_db, &error);
    // An empty name means plotFileName failed; mayReplace answers false when the file may not be
    // replaced. In both cases the status shows whatever error they left.
    if (fileName.isEmpty() || !mayReplace(fileName, this, windowTitle(), &error)) {
        m_status->setText(error);
        return;
    }
    if (!plotToPdf(sheets, fileName, &error)) {
        m_status->setText(error);
        if (m_io)
            m_io->putString(toOdString(error));
        return;
    }
    if (m_io)
        m_io->putString(toOdString(tr("Published %n sheet(s) to %1", nullptr, sheets.size()).arg(QDir::toNativeSeparators(fileName))));
    // Accepts only after the file was written.
    accept();
}
