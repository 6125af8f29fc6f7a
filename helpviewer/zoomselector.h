// Editable zoom choice of the help viewer: the two fit modes and fixed percentages,
// or a typed percentage; it reports the chosen zoom mode and zoom factor.
#pragma once

#include <QComboBox>
#include <QPdfView>

class ZoomSelector : public QComboBox
{
    Q_OBJECT

public:
    // Bounds of every zoom factor the viewer sets, typed or stepped.
    static constexpr qreal minimumZoomFactor = 0.1;
    static constexpr qreal maximumZoomFactor = 16.0;

    explicit ZoomSelector(QWidget *parent = nullptr);

    // Wide enough to show the longest entry whole in the edit field.
    QSize sizeHint() const override;

    // Chooses the fit-page item (the view starts in fit-page mode).
    void selectDefaultZoom();
    // Shows the factor as a rounded percentage without choosing a zoom again.
    void showZoomFactor(qreal factor);

signals:
    void zoomModeChanged(QPdfView::ZoomMode zoomMode);
    void zoomFactorChanged(qreal zoomFactor);

private slots:
    void onCurrentTextChanged(const QString &text);

private:
    void showText(const QString &text);

    // What the box last showed as an accepted choice; a refused entry goes back to it.
    QString m_shownText;
};
