// Opening drawings, measured side by side in one run. Writes into a temporary
// folder:
//   lines.dxf        1,000,000 LINE records (LF line ends, as drawing programs write them)
//   texts-ascii.dxf  100,000 TEXT records of an R2000 drawing in ANSI_1251, ASCII texts
//   texts-1251.dxf   the same drawing with Cyrillic texts of the same length in bytes
//   texts-utf8.dxf   the same drawing as an R2007 one (read as UTF-8)
// and opens each several times, each open in a child process: the CPU time of
// readFile plus one read of every entity's layer and text (what a view asks
// for), and the peak memory the open added. Prints the least and the median
// CPU time of each (the least is the one other load disturbed least) and the
// ratios of the code-page drawing to the ASCII one (target: within 1.05).
//
//   bench_dxfio                 the whole run
//   bench_dxfio open <file>     one open of <file> in this process (for valgrind --tool=callgrind)
//   bench_dxfio make <folder>   writes the drawings into <folder>
#include "BenchDrawings.h"

#include <DbHostAppServices.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// 100,000 texts; `word` is the text's first word (its bytes as the file holds them).
// A drawing without `codePage` is an R2007 one, whose texts are UTF-8.
void writeTexts(const std::string &path, const char *codePage, const std::string &word)
{
    std::ofstream out(path, std::ios::binary);
    out << "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\n" << (codePage ? "AC1015" : "AC1021")
        << "\r\n";
    if (codePage)
        out << "  9\r\n$DWGCODEPAGE\r\n  3\r\n" << codePage << "\r\n";
    out << "  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
    char record[512];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(record, sizeof record,
                      "  0\r\nTEXT\r\n  5\r\n%X\r\n  8\r\n%s\r\n 10\r\n%d.5\r\n 20\r\n%d.5\r\n 30\r\n0.0\r\n"
                      " 40\r\n2.5\r\n  1\r\n%s %d %s\r\n",
                      0x100 + i, word.c_str(), i % 1000, i / 1000, word.c_str(), i, word.c_str());
        out << record;
    }
    out << "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

struct Figures
{
    double cpuMs = 0;
    long peakKiB = 0;
};

// One open in this process: the drawing read, then each entity's layer and text.
size_t openOnce(const char *path)
{
    OdStaticRxObject<OdDbHostAppServices> services;
    OdDbDatabasePtr database = services.readFile(OdString(path));
    size_t sink = 0;
    for (int i = 0; i < database->numEntities(); ++i) {
        OdDbEntityPtr entity = database->entityAt(i);
        sink += size_t(entity->layer().getLength());
        if (entity->isKindOf(OdDbText::desc()))
            sink += size_t(static_cast<OdDbText *>(entity.get())->textString().getLength());
    }
    return sink;
}

double cpuMs(const rusage &usage)
{
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Opens `path` in a child process; its CPU time and peak memory (the child's
// whole peak minus what it had before the open).
Figures openInChild(const std::string &path)
{
    std::fflush(stdout);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const size_t sink = openOnce(path.c_str());
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const double figures[3] = {cpuMs(after) - cpuMs(before), double(after.ru_maxrss - before.ru_maxrss),
                                   double(sink)};
        (void)!::write(pipeFds[1], figures, sizeof figures);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    double figures[3] = {0, 0, 0};
    (void)!::read(pipeFds[0], figures, sizeof figures);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {figures[0], long(figures[1])};
}

void makeDrawings(const std::string &folder)
{
    writeLineDrawing(folder + "/lines.dxf", 1000000);
    // "Stena" in Cyrillic (6 bytes in windows-1251) against an ASCII word of 6 bytes.
    writeTexts(folder + "/texts-1251.dxf", "ANSI_1251", "\xD1\xF2\xE5\xED\xE0\xE0");
    writeTexts(folder + "/texts-ascii.dxf", "ANSI_1251", "Stenaa");
    writeTexts(folder + "/texts-utf8.dxf", nullptr, "Stenaa");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "open") == 0) {
        std::printf("%zu\n", openOnce(argv[2]));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "make") == 0) {
        makeDrawings(argv[2]);
        return 0;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const std::string folder = dir.path().toStdString();
    makeDrawings(folder);
    const char *const names[] = {"lines.dxf", "texts-utf8.dxf", "texts-ascii.dxf", "texts-1251.dxf"};
    const int kinds = 4;
    const int runs = 7;
    std::vector<std::vector<Figures>> results(kinds);
    // Rounds of every drawing in turn, so that a change of the machine's load touches them alike.
    for (int run = 0; run < runs; ++run)
        for (int k = 0; k < kinds; ++k)
            results[size_t(k)].push_back(openInChild(folder + "/" + names[k]));
    std::vector<double> medianCpu(kinds);
    std::vector<double> leastCpu(kinds);
    for (int k = 0; k < kinds; ++k) {
        std::vector<Figures> &r = results[size_t(k)];
        std::sort(r.begin(), r.end(), [](const Figures &a, const Figures &b) { return a.cpuMs < b.cpuMs; });
        medianCpu[size_t(k)] = r[r.size() / 2].cpuMs;
        leastCpu[size_t(k)] = r.front().cpuMs;
        long peak = 0;
        for (const Figures &f : r)
            peak = std::max(peak, f.peakKiB);
        std::printf("%-16s open %8.1f ms CPU least, %8.1f ms median of %d, peak memory +%.1f MiB\n", names[k],
                    leastCpu[size_t(k)], medianCpu[size_t(k)], runs, peak / 1024.0);
    }
    std::printf("ANSI_1251 texts / ASCII texts: %.3f least, %.3f median (target <= 1.05)\n", leastCpu[3] / leastCpu[2],
                medianCpu[3] / medianCpu[2]);
    return 0;
}
