// Times OdString::format on a malformed format, on text that is not in the
// encoding, on the longest text it formats and on a short line, and prints
// the median time and the growth of the peak resident memory of each.
#include <OdString.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int runs = 5;

long peakKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void measure(const char *name, const std::function<int()> &body)
{
    std::vector<double> ms;
    const long before = peakKiB();
    int length = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        length = body();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s %10.3f ms  peak +%6ld KiB  length %d\n", name, ms[ms.size() / 2], peakKiB() - before, length);
}

} // namespace

int main()
{
    measure("malformed format", [] {
        OdString s;
        return s.format(L"%ls %", L"text").getLength();
    });
    measure("text not in the encoding", [] {
        OdString s;
        return s.format(L"%s", "\xd0\x96").getLength();
    });
    measure("short line", [] {
        OdString s;
        return s.format(L"%ls=%d (%2.2lf)", L"OSMODE", 4133, 0.5).getLength();
    });
    measure("longest text", [] {
        OdString s;
        return s.format(L"%*ls", OdString::kMaxFormatLength, L"x").getLength();
    });
    return 0;
}
