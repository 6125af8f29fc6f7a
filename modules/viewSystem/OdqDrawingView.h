// One drawing view of the workspace: paints its database on the model-space
// background ("Options/Display/ModelBackground" of the application variables)
// and lets the user pan, zoom about the cursor and zoom to extents.
#pragma once

#include <IqViewSystem.h>

#include <RxObject.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QTransform>
#include <QWidget>

class OdqDrawingView : public QWidget, public IqView
{
    Q_OBJECT
public:
    // Holds a reference to `database` for as long as the view lives.
    explicit OdqDrawingView(OdRxObject *database, QWidget *parent = nullptr);
    ~OdqDrawingView() override;

    OdRxObject *database() override { return m_database.get(); }
    QWidget *widget() override { return this; }
    bool screenToWorld(const QPoint &globalPoint, int flags, double *worldPoint, int reserved = 0) override;
    void refresh(int flags = 0) override;
    // The model-space background setting as it stands now.
    QColor backgroundColor() const override;

    // Shows the whole drawing, with a small margin; the view keeps showing
    // it whole when resized until the user pans or zooms.
    void zoomExtents();
    const QTransform &worldToDevice() const { return m_worldToDevice; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Applies a device-space change to the transform unless it would make the
    // scale unusable.
    void changeView(const QTransform &deviceChange);
    // Paints the drawing into the cache at the current transform.
    void renderCache();
    // The world box of the drawing, worked out once for each change of the
    // drawing (which refresh tells of) however often the view zooms to it.
    QRectF extents();

    OdRxObjectPtr m_database;
    QTransform m_worldToDevice;
    // The drawing as last painted, and the transform it was painted with:
    // exposes show it as it is, and a pan shows it shifted until the button is let go.
    QImage m_cache;
    QTransform m_cacheTransform;
    QColor m_cacheBackground;
    bool m_cacheValid = false;
    QRectF m_extents;
    bool m_extentsValid = false;
    bool m_atExtents = true;
    bool m_panning = false;
    QPoint m_lastPan;
};
