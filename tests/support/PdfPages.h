// A page of a written PDF file as a person would see it: rendered with QtPdf, and looked at for
// ink (anything clearly darker than the paper).
#pragma once

#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointF>
#include <QString>

// Page `page` of the PDF file rendered at `dpi`; null when the file cannot be loaded. *pages,
// when given, is set to the document's page count.
inline QImage renderedPage(const QString &fileName, int page, double dpi, int *pages = nullptr)
{
    QPdfDocument document;
    if (document.load(fileName) != QPdfDocument::NoError)
        return QImage();
    if (pages)
        *pages = document.pageCount();
    const QSizeF points = document.pageSize(page);
    const QSize size(qRound(points.width() * dpi / 72.0), qRound(points.height() * dpi / 72.0));
    return document.render(page, size).convertToFormat(QImage::Format_RGB32);
}

// Whether the page shows ink within `radius` pixels of `point`.
inline bool inkNear(const QImage &page, const QPointF &point, int radius)
{
    for (int y = qRound(point.y()) - radius; y <= qRound(point.y()) + radius; ++y)
        for (int x = qRound(point.x()) - radius; x <= qRound(point.x()) + radius; ++x)
            if (page.valid(x, y) && qGray(page.pixel(x, y)) < 200)
                return true;
    return false;
}

// Whether the page shows red ink (as colour 1 draws) within `radius` pixels of `point`.
inline bool redInkNear(const QImage &page, const QPointF &point, int radius)
{
    for (int y = qRound(point.y()) - radius; y <= qRound(point.y()) + radius; ++y)
        for (int x = qRound(point.x()) - radius; x <= qRound(point.x()) + radius; ++x) {
            const QRgb pixel = page.valid(x, y) ? page.pixel(x, y) : qRgb(255, 255, 255);
            // A thin red line is drawn smoothed into pink: red well above the other two.
            if (qRed(pixel) > 150 && qRed(pixel) - qGreen(pixel) > 60 && qRed(pixel) - qBlue(pixel) > 60)
                return true;
        }
    return false;
}

// The text of page `page` of the PDF file as a person copies it from a viewer; empty when the
// file cannot be loaded.
inline QString pdfText(const QString &fileName, int page)
{
    QPdfDocument document;
    if (document.load(fileName) != QPdfDocument::NoError)
        return QString();
    return document.getAllText(page).text();
}
