/*
 * Makes a plain-text label that the mouse can select; each paint measures the text so that mouse
 * moves can switch the cursor between an I-beam over the text and an arrow elsewhere.
 */
#include "SelectableLabel.h"

#include <QFontMetrics>
#include <QMouseEvent>

SelectableLabel::SelectableLabel(const QString &text)
    : QLabel(text), hoverCursor(Qt::IBeamCursor)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Top-left alignment keeps the drawn text at the origin, where paintEvent places its measured
    // rectangle.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
}

SelectableLabel::~SelectableLabel() = default;

void SelectableLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    setSelection(0, text().size());
}

void SelectableLabel::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    const QPoint position = mapFromGlobal(event->globalPos());
    // Until the first paint, textRect is empty and the arrow shows.
    setCursor(textRect.contains(position) ? hoverCursor : QCursor(Qt::ArrowCursor));
}

void SelectableLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    const QRect bounds = QFontMetrics(font()).boundingRect(text());
    textRect = QRect(0, 0, bounds.width(), bounds.height());
}
