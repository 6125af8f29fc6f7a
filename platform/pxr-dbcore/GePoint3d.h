// A point of the drawing's three-dimensional space.
#pragma once

struct OdGePoint3d
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    bool operator==(const OdGePoint3d &o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const OdGePoint3d &o) const { return !(*this == o); }
};
