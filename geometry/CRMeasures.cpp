/*
 * Computes the direction angle between two points and the length of a straight or bulged segment.
 */
#include "CRMeasures.h"

#include "KVAlgo.h"

#include <cmath>

double DirectionAngle(const tagRPOINT &from, const tagRPOINT &to)
{
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    if (std::fabs(dx) <= KV_TOLERANCE) {
        if (std::fabs(dy) > KV_TOLERANCE)
            return dy > 0.0 ? KV_PI_2 : KV_3PI_2;
        return 0.0;
    }
    if (std::fabs(dy) <= KV_TOLERANCE)
        return dx > 0.0 ? 0.0 : KV_PI;
    // atan2 of positive values only, then placed into its quadrant.
    if (dx > 0.0)
        return dy > 0.0 ? std::atan2(dy, dx) : KV_2PI - std::atan2(-dy, dx);
    // From (0, 0) to (-1, -1) both offsets are negative, so the answer is pi + atan2(1, 1) = 5 pi
    // / 4.
    return dy > 0.0 ? KV_PI - std::atan2(dy, -dx) : KV_PI + std::atan2(-dy, -dx);
}

double SegmentLength(const tagRPOINT &start, const tagRPOINT &end, double bulge)
{
    tagRPOINT centre;
    double radius = 0.0;
    if (SegmentToCircleParameters(&start, &end, bulge, &centre, &radius))
        return std::fabs(4.0 * std::atan(bulge)) * radius;
    return std::hypot(end.x - start.x, end.y - start.y);
}
