// Drawings the benchmark programs open.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

// Writes a drawing of `count` LINE records with handles, a layer and six
// coordinates, with LF line ends, as drawing programs write them.
inline void writeLineDrawing(const std::string &path, int count)
{
    std::ofstream out(path, std::ios::binary);
    out << "0\nSECTION\n2\nENTITIES\n";
    char record[256];
    for (int i = 0; i < count; ++i) {
        const int x = i % 1000, y = i / 1000;
        std::snprintf(record, sizeof record,
                      "0\nLINE\n5\n%X\n8\nWalls\n10\n%d.25\n20\n%d.75\n30\n0.0\n11\n%d.75\n21\n%d.25\n31\n0.0\n",
                      0x100 + i, x, y, y, x);
        out << record;
    }
    out << "0\nENDSEC\n0\nEOF\n";
}
