#include "OdqDrawingView.h"

#include <IqAppProps.h>

#include <DbDatabase.h>
#include <DrawingPainter.h>
#include <OdCancelRequest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {

// The application variable the drawings are painted on, a Windows colour
// value 0x00BBGGRR; white when it is not set.
const OdChar kModelBackgroundPath[] = L"Options/Display/ModelBackground";
const unsigned kDefaultModelBackground = 0xFFFFFF;

// Device units left free around the drawing when zoomed to extents.
constexpr double kExtentsMargin = 10.0;
// One wheel notch (120 eighths of a degree) zooms by this factor.
constexpr double kWheelZoomStep = 1.2;
// Scales beyond these lose the drawing to rounding.
constexpr double kMinScale = 1e-9;
constexpr double kMaxScale = 1e9;

OdDbDatabase *drawingOf(OdRxObject *database)
{
    return OdDbDatabase::cast(database);
}

} // namespace

OdqDrawingView::OdqDrawingView(OdRxObject *database, QWidget *parent)
    : QWidget(parent)
    , m_database(database)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 48);
    zoomExtents();
}

OdqDrawingView::~OdqDrawingView() = default;

QColor OdqDrawingView::backgroundColor() const
{
    IqAppProps *props = getIqAppProps();
    const unsigned value = props ? props->toColorref(OdString(kModelBackgroundPath), kDefaultModelBackground)
                                 : kDefaultModelBackground;
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

bool OdqDrawingView::screenToWorld(const QPoint &globalPoint, int, double *worldPoint, int)
{
    if (!isVisible())
        return false;
    const QPoint local = mapFromGlobal(globalPoint);
    if (!rect().contains(local))
        return false;
    bool invertible = false;
    const QTransform toWorld = m_worldToDevice.inverted(&invertible);
    if (!invertible)
        return false;
    if (worldPoint) {
        const QPointF world = toWorld.map(QPointF(local));
        worldPoint[0] = world.x();
        worldPoint[1] = world.y();
        worldPoint[2] = 0.0;
    }
    return true;
}

void OdqDrawingView::refresh(int)
{
    m_cacheValid = false;
    m_extentsValid = false;
    // Painted now when shown, so that a caller sees the change before it goes on.
    if (isVisible())
        repaint();
}

QRectF OdqDrawingView::extents()
{
    if (!m_extentsValid) {
        m_extents = drawingExtents(drawingOf(m_database.get()));
        m_extentsValid = true;
    }
    return m_extents;
}

void OdqDrawingView::zoomExtents()
{
    m_worldToDevice = fitTransform(extents(), QRectF(rect()), kExtentsMargin);
    m_atExtents = true;
    update();
}

void OdqDrawingView::changeView(const QTransform &deviceChange)
{
    const QTransform changed = m_worldToDevice * deviceChange;
    const double scale = std::sqrt(std::fabs(changed.determinant()));
    if (!(scale >= kMinScale && scale <= kMaxScale))
        return;
    m_worldToDevice = changed;
    m_atExtents = false;
    update();
}

void OdqDrawingView::renderCache()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_cache.size() != pixels)
        m_cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_cache.setDevicePixelRatio(ratio);
    QPainter painter(&m_cache);
    painter.setRenderHint(QPainter::Antialiasing);
    m_cacheBackground = backgroundColor();
    m_cacheTransform = m_worldToDevice;
    // Once a cancel request came (the program ends on a signal), a large
    // drawing would hold up the end: the view shows its background only.
    if (odCancelRequested()) {
        painter.fillRect(QRectF(QPointF(), size()), m_cacheBackground);
        m_cacheValid = false;
        return;
    }
    paintDrawing(painter, drawingOf(m_database.get()), m_worldToDevice, m_cacheBackground);
    m_cacheValid = true;
}

void OdqDrawingView::paintEvent(QPaintEvent *)
{
    const bool sameSize = m_cache.size() == (QSizeF(size()) * devicePixelRatioF()).toSize();
    // While panning, the last picture moves with the mouse (a pan changes only the offset).
    const bool panned = m_panning && m_cacheTransform.m11() == m_worldToDevice.m11()
                     && m_cacheTransform.m12() == m_worldToDevice.m12() && m_cacheTransform.m21() == m_worldToDevice.m21()
                     && m_cacheTransform.m22() == m_worldToDevice.m22();
    // A changed background setting shows at the next paint.
    if (!m_cacheValid || !sameSize || (m_cacheTransform != m_worldToDevice && !panned)
        || m_cacheBackground != backgroundColor())
        renderCache();
    QPainter painter(this);
    const QPointF offset(m_worldToDevice.dx() - m_cacheTransform.dx(), m_worldToDevice.dy() - m_cacheTransform.dy());
    if (!offset.isNull())
        painter.fillRect(rect(), m_cacheBackground);
    painter.drawImage(offset, m_cache);
}

void OdqDrawingView::resizeEvent(QResizeEvent *event)
{
    if (m_atExtents) {
        zoomExtents();
        return;
    }
    // The point at the centre stays at the centre.
    const QSize delta = event->size() - event->oldSize();
    if (event->oldSize().isValid())
        m_worldToDevice *= QTransform::fromTranslate(delta.width() / 2.0, delta.height() / 2.0);
}

void OdqDrawingView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        m_panning = true;
        m_lastPan = event->pos();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void OdqDrawingView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_panning) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = event->pos() - m_lastPan;
    m_lastPan = event->pos();
    if (!delta.isNull())
        changeView(QTransform::fromTranslate(delta.x(), delta.y()));
    event->accept();
}

void OdqDrawingView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_panning && (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)) {
        m_panning = false;
        unsetCursor();
        // The shifted picture lacks what came into view: paint it whole.
        update();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void OdqDrawingView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        m_panning = false;
        unsetCursor();
        zoomExtents();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void OdqDrawingView::wheelEvent(QWheelEvent *event)
{
    const int notches = event->angleDelta().y();
    if (notches == 0) {
        event->ignore();
        return;
    }
    // The world point under the cursor stays under it.
    const QPointF at = event->position();
    const double factor = std::pow(kWheelZoomStep, notches / 120.0);
    changeView(QTransform::fromTranslate(-at.x(), -at.y()) * QTransform::fromScale(factor, factor)
               * QTransform::fromTranslate(at.x(), at.y()));
    event->accept();
}
