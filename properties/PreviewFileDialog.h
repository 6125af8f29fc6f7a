// File dialog that shows a preview of the picture file under the cursor beside its file list;
// non-native, so the preview label can sit inside it.
#pragma once

#include <QFileDialog>

class QLabel;

class PreviewFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    explicit PreviewFileDialog(QWidget *parent = nullptr, const QString &caption = QString(),
                               const QString &directory = QString(), const QString &filter = QString());
    ~PreviewFileDialog() override;

    QLabel *previewLabel() const { return m_preview; }

public slots:
    // Shows the picture at `path` scaled into the preview, or "not an image".
    void OnCurrentChanged(const QString &path);

private:
    QLabel *m_preview;
};
