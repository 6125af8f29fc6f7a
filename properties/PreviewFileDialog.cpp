/*
 * Adds a preview label to the widget-based file dialog. The constructor places the label in its
 * own column of the dialog's grid and connects the dialog's current-path signal to
 * OnCurrentChanged, which reloads and rescales the picture on each change.
 */
#include "PreviewFileDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

PreviewFileDialog::PreviewFileDialog(QWidget *parent, const QString &caption, const QString &directory,
                                     const QString &filter)
    : QFileDialog(parent, caption, directory, filter)
    , m_preview(new QLabel(this))
{
    // Only the widget-based dialog offers a Qt layout the preview can join below; without a grid
    // found there the label stays unplaced.
    setOption(QFileDialog::DontUseNativeDialog, true);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setMinimumSize(160, 160);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    // The preview takes a column of its own to the right of Qt's dialog grid.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(m_preview, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(this, &QFileDialog::currentChanged, this, &PreviewFileDialog::OnCurrentChanged);
}

PreviewFileDialog::~PreviewFileDialog() = default;

void PreviewFileDialog::OnCurrentChanged(const QString &path)
{
    // The pixmap is null for any path that cannot be read as a picture, such as a directory.
    const QPixmap picture(path);
    if (picture.isNull()) {
        m_preview->setText(tr("not an image"));
        return;
    }
    // Scaled to the label's size at the moment of the change, keeping the aspect ratio.
    m_preview->setPixmap(picture.scaled(m_preview->width(), m_preview->height(), Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation));
}
