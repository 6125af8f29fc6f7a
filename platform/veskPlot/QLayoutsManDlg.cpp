/*
 * A dialog that lists the layouts reported by PaperLayoutLogic and renames them in place. fill
 * builds the rows with signals blocked; editing a row emits itemChanged, and itemRenamed passes
 * the row index and trimmed text to the logic, then writes back whatever name the logic holds. Row
 * indexes are the logic's layout indexes, so the list must not be sorted or reordered. The red
 * label keeps the last refusal and also serves as lastError.
 */
#include "QLayoutsManDlg.h"
#include "PaperLayoutLogic.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

QLayoutsManDlg::QLayoutsManDlg(PaperLayoutLogic *logic, QWidget *parent)
    : QVeskPlotDialog(parent), m_logic(logic), m_list(new QListWidget(this)), m_error(new QLabel(this))
{
    setWindowTitle(tr("Layouts"));
    setObjectName(QStringLiteral("LayoutsManager"));
    m_list->setObjectName(QStringLiteral("layoutList"));
    // A name is edited by double-click, the platform's edit key, or the Rename button, and only on
    // rows that carry the editable flag.
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));

    auto *rename = new QPushButton(tr("Rename"), this);
    rename->setObjectName(QStringLiteral("renameButton"));
    connect(rename, &QPushButton::clicked, this, [this] {
        QListWidgetItem *item = m_list->currentItem();
        // The model row has the editable flag removed, so Rename does nothing there.
        if (item && (item->flags() & Qt::ItemIsEditable))
            m_list->editItem(item);
    });
    connect(m_list, &QListWidget::itemChanged, this, &QLayoutsManDlg::itemRenamed);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(tr("Layouts of the drawing (the model layout cannot be renamed):"), this));
    box->addWidget(m_list);
    box->addWidget(rename);
    box->addWidget(m_error);
    box->addWidget(buttons);
    fill();
}

void QLayoutsManDlg::fill()
{
    // Without the blocker, each item added here would emit itemChanged and reach itemRenamed as a
    // rename.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    if (!m_logic)
        return;
    for (int i = 0; i < m_logic->layoutCount(); ++i) {
        auto *item = new QListWidgetItem(m_logic->layoutName(i), m_list);
        if (m_logic->isModelLayout(i))
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        else
            item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    // The first row is made current so that Rename works at once.
    m_list->setCurrentRow(0);
}

void QLayoutsManDlg::itemRenamed(QListWidgetItem *item)
{
    const int row = m_list->row(item);
    QString error;
    // Renaming "Layout1" to " Sheet A " passes "Sheet A". After a refusal the logic's error stays
    // shown until a later rename works.
    if (m_logic->renameLayout(row, item->text().trimmed(), &error))
        m_error->clear();
    else
        m_error->setText(error);
    // The list shows what the drawing holds, the refused name not.
    const QSignalBlocker blocker(m_list);
    // Blocked so that this setText does not come back as another rename. After a success it also
    // shows the name as the logic stored it.
    item->setText(m_logic->layoutName(row));
}

QString QLayoutsManDlg::lastError() const
{
    return m_error->text();
}
