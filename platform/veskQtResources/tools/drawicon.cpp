// Build tool: draws one of our small pictures and writes it as a Windows icon file
// holding 16 and 32 pixel images (32-bit with alpha), so the build needs no image library.
//
// Usage: qd_draw_icon <picture> <output.ico>
// Pictures: details, zoom_in, zoom_out, help_book.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Straight, not premultiplied, colour channels in 0..1; alpha 0 is fully transparent.
struct Colour
{
    double r, g, b, a;
};

// Pictures are described in a unit square (0..1, y downwards) and sampled at any size.
using Shape = std::function<bool(double x, double y)>;

// Edges are inclusive, so points on the border count as inside.
Shape rect(double x0, double y0, double x1, double y1)
{
    return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

Shape disc(double cx, double cy, double r)
{
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
}

Shape ring(double cx, double cy, double r, double width)
{
    // Inside when the distance from the centre lies within width/2 of r: r 0.27 and width 0.09
    // cover 0.225 to 0.315.
    return [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - r) <= width / 2; };
}

// A line of the given width with round ends.
Shape stroke(double x0, double y0, double x1, double y1, double width)
{
    return [=](double x, double y) {
        const double dx = x1 - x0, dy = y1 - y0;
        const double len2 = dx * dx + dy * dy;
        // t projects the point onto the segment; a zero-length segment gives t 0 and so a round
        // dot.
        double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
        // Clamping to the segment ends turns the distance test into round caps.
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2;
    };
}

class Canvas
{
public:
    // Every pixel starts fully transparent.
    explicit Canvas(int size) : m_size(size), m_pixels(size * size, Colour{0, 0, 0, 0}) {}

    // Paints the colour over the shape; 4x4 samples per pixel give smooth edges.
    void fill(const Shape &shape, Colour colour)
    {
        constexpr int samples = 4;
        for (int py = 0; py < m_size; ++py) {
            for (int px = 0; px < m_size; ++px) {
                int hits = 0;
                for (int sy = 0; sy < samples; ++sy)
                    for (int sx = 0; sx < samples; ++sx)
                        if (shape((px + (sx + 0.5) / samples) / m_size, (py + (sy + 0.5) / samples) / m_size))
                            ++hits;
                // Pixels with no hits are left untouched, so uncovered areas stay transparent.
                if (hits)
                    blend(m_pixels[py * m_size + px], colour, double(hits) / (samples * samples));
            }
        }
    }

    int size() const { return m_size; }
    const Colour &pixel(int x, int y) const { return m_pixels[y * m_size + x]; }

private:
    static void blend(Colour &dst, const Colour &src, double coverage)
    {
        // Coverage scales alpha: 6 of 16 samples of opaque ink give a = 0.375.
        const double a = src.a * coverage;
        const double outA = a + dst.a * (1 - a);
        // Nothing is painted when the result would be fully transparent, which also avoids
        // dividing by zero below.
        if (outA <= 0)
            return;
        // Source-over compositing; dividing by outA turns the weighted sum back into straight
        // colour.
        dst.r = (src.r * a + dst.r * dst.a * (1 - a)) / outA;
        dst.g = (src.g * a + dst.g * dst.a * (1 - a)) / outA;
        dst.b = (src.b * a + dst.b * dst.a * (1 - a)) / outA;
        dst.a = outA;
    }

    int m_size;
    std::vector<Colour> m_pixels;
};

const Colour ink{0.15, 0.22, 0.35, 1};
const Colour paper{1, 1, 1, 1};
const Colour pane{0.74, 0.85, 0.97, 1};
const Colour rule{0.55, 0.60, 0.66, 1};
const Colour glass{0.88, 0.94, 1.0, 0.9};
const Colour cover{0.16, 0.42, 0.75, 1};

// A page with the bookmark pane on its left.
void drawDetails(Canvas &c)
{
    // Later fills paint over earlier ones, so the order is frame, page, pane, then the divider
    // over the pane's edge.
    c.fill(rect(0.06, 0.12, 0.94, 0.88), ink);
    c.fill(rect(0.12, 0.18, 0.88, 0.82), paper);
    c.fill(rect(0.12, 0.18, 0.38, 0.82), pane);
    c.fill(rect(0.38, 0.12, 0.44, 0.88), ink);
    for (double y : {0.32, 0.50, 0.68}) {
        c.fill(stroke(0.18, y, 0.32, y, 0.07), ink);
        c.fill(stroke(0.52, y, 0.82, y, 0.06), rule);
    }
}

void drawMagnifier(Canvas &c, bool plus)
{
    // The translucent glass comes before the ring, so the ring covers its edge.
    c.fill(disc(0.42, 0.42, 0.27), glass);
    c.fill(ring(0.42, 0.42, 0.27, 0.09), ink);
    c.fill(stroke(0.63, 0.63, 0.88, 0.88, 0.14), ink);
    // The horizontal bar alone makes the minus; the plus adds the vertical bar.
    c.fill(stroke(0.29, 0.42, 0.55, 0.42, 0.09), ink);
    if (plus)
        c.fill(stroke(0.42, 0.29, 0.42, 0.55, 0.09), ink);
}

// A closed book with a light page edge: the manual.
void drawHelpBook(Canvas &c)
{
    c.fill(rect(0.18, 0.06, 0.86, 0.94), cover);
    c.fill(rect(0.74, 0.10, 0.82, 0.90), paper);
    c.fill(rect(0.18, 0.06, 0.26, 0.94), ink);
    c.fill(stroke(0.36, 0.30, 0.64, 0.30, 0.07), paper);
    c.fill(stroke(0.36, 0.44, 0.58, 0.44, 0.05), paper);
}

void put16(std::string &out, unsigned v)
{
    // Little-endian, low byte first.
    out.push_back(char(v & 0xff));
    out.push_back(char((v >> 8) & 0xff));
}

void put32(std::string &out, unsigned v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// One icon image: a bitmap header with doubled height, the colour rows bottom-up
// in BGRA order, then the 1-bit transparency mask (rows padded to 32 bits).
std::string iconImage(const Canvas &c)
{
    const int n = c.size();
    // Each mask row is padded to 4-byte multiples: 16 or 32 pixels both give 4 bytes.
    const int maskStride = ((n + 31) / 32) * 4;
    std::string out;
    put32(out, 40);
    put32(out, n);
    // The height is doubled because the colour image and the mask are stacked in one bitmap.
    put32(out, 2 * n);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    // Image data size: at 16 pixels, 16*16*4 + 4*16 = 1088 bytes.
    put32(out, n * n * 4 + maskStride * n);
    // Zeroes for the two resolutions and the two palette counts.
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    // Rounds a 0..1 channel to 0..255, clamping any overshoot.
    auto byte = [](double v) { return char(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    for (int y = n - 1; y >= 0; --y) {
        for (int x = 0; x < n; ++x) {
            const Colour &p = c.pixel(x, y);
            out.push_back(byte(p.b));
            out.push_back(byte(p.g));
            out.push_back(byte(p.r));
            out.push_back(byte(p.a));
        }
    }
    for (int y = n - 1; y >= 0; --y) {
        std::string row(maskStride, '\0');
        for (int x = 0; x < n; ++x)
            if (c.pixel(x, y).a <= 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

std::string iconFile(const std::vector<Canvas> &images)
{
    std::string out;
    // Reserved word, type 1 for an icon, then the image count.
    put16(out, 0);
    put16(out, 1);
    put16(out, unsigned(images.size()));
    std::vector<std::string> data;
    for (const Canvas &c : images)
        data.push_back(iconImage(c));
    // The first image follows the 6-byte header and one 16-byte directory entry per image: with
    // two images, offset 38.
    unsigned offset = unsigned(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // Width and height each take one byte; 16 and 32 fit.
        out.push_back(char(images[i].size() & 0xff));
        out.push_back(char(images[i].size() & 0xff));
        // No palette, then the reserved byte.
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, unsigned(data[i].size()));
        put32(out, offset);
        offset += unsigned(data[i].size());
    }
    for (const std::string &d : data)
        out += d;
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <details|zoom_in|zoom_out|help_book> <output.ico>\n", argv[0]);
        // Exit code 2 for wrong usage, 1 for a file error.
        return 2;
    }
    const std::string picture = argv[1];
    std::function<void(Canvas &)> draw;
    if (picture == "details")
        draw = drawDetails;
    else if (picture == "zoom_in")
        draw = [](Canvas &c) { drawMagnifier(c, true); };
    else if (picture == "zoom_out")
        draw = [](Canvas &c) { drawMagnifier(c, false); };
    else if (picture == "help_book")
        draw = drawHelpBook;
    else {
        std::fprintf(stderr, "unknown picture: %s\n", argv[1]);
        return 2;
    }

    std::vector<Canvas> images;
    // Every picture is drawn at 16 and then 32 pixels, in that order in the file.
    for (int size : {16, 32}) {
        images.emplace_back(size);
        draw(images.back());
    }
    const std::string data = iconFile(images);

    std::FILE *f = std::fopen(argv[2], "wb");
    if (!f) {
        std::perror(argv[2]);
        return 1;
    }
    // Both a short write and a failed close count as errors, and the file is closed either way.
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
