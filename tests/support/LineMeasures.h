// Lines of a rendered page or image measured as a person would with a loupe: how wide a line is
// and where its dashes and gaps lie.
#pragma once

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QVector>

#include <algorithm>
#include <cmath>

// The ink of a pixel, from 0 (white paper) to 1: one less its weakest channel, so that a
// saturated colour (red, yellow, ...) counts as fully inked like black. 0 outside the image.
inline double inkAt(const QImage &image, int x, int y)
{
    if (!image.valid(x, y))
        return 0.0;
    const QRgb pixel = image.pixel(x, y);
    return 1.0 - std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) / 255.0;
}

// The ink across a line that runs in `direction` through `point`: the pixels on its
// perpendicular up to `reach` pixels to either side, summed. For a horizontal or vertical line
// on white this is its width in pixels (antialiased edges count by their share).
inline double inkAcross(const QImage &image, const QPointF &point, const QPointF &direction, int reach)
{
    const double length = std::hypot(direction.x(), direction.y());
    if (!(length > 0))
        return 0.0;
    const QPointF normal(-direction.y() / length, direction.x() / length);
    double ink = 0.0;
    for (int step = -reach; step <= reach; ++step) {
        const QPointF at = point + normal * step;
        ink += inkAt(image, int(std::lround(at.x())), int(std::lround(at.y())));
    }
    return ink;
}

// The widest ink across a line that runs in `direction` through `point`, looked for over
// `along` pixels to either side of `point` on the line (so that a dash is found on a dashed
// line).
inline double widestAcross(const QImage &image, const QPointF &point, const QPointF &direction, int reach,
                           int along)
{
    const double length = std::hypot(direction.x(), direction.y());
    double widest = 0.0;
    for (int step = -along; step <= along; ++step)
        widest = std::max(widest, inkAcross(image, point + direction * (step / length), direction, reach));
    return widest;
}

// The lengths, in pixels, of the inked and the empty stretches along `line`, taken every half
// pixel: inked where the ink across it (inkAcross with `reach`) comes to `threshold`. The list
// alternates and starts with an inked stretch, of length 0 when the line starts empty.
inline QVector<double> inkRuns(const QImage &image, const QLineF &line, int reach, double threshold)
{
    QVector<double> runs{0.0};
    const double length = line.length();
    const QPointF direction = line.p2() - line.p1();
    bool inked = true;
    for (double t = 0.0; t < length; t += 0.5) {
        const bool here = inkAcross(image, line.pointAt(t / length), direction, reach) >= threshold;
        if (here != inked) {
            runs.append(0.0);
            inked = here;
        }
        runs.last() += 0.5;
    }
    return runs;
}

// How many dashes of a dashed line `runs` (from inkRuns) shows: gaps at least `least` pixels long
// that follow an inked stretch at least as long. A line too faint or too thin to read gives few.
inline int dashGaps(const QVector<double> &runs, double least)
{
    int gaps = 0;
    for (int i = 1; i < runs.size(); i += 2)
        gaps += runs[i - 1] >= least && runs[i] >= least ? 1 : 0;
    return gaps;
}
