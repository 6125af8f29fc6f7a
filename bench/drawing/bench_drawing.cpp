// Writes a drawing of 100,000 entities (lines, circles, arcs, texts and
// polylines on five layers) into a temporary folder and times, as the median
// of several runs: reading its bytes; reading them and splitting them into
// lines (as views, and as strings); opening it with readFile; writing it back.
// Target: opening takes less than twice the time of reading and splitting.
//
// Then opens a drawing of 1,000,000 LINE records (about 74 MB, as drawing
// programs write them) once in a child process and reports the time and the
// peak memory the open added. The reader holds a drawing's records to a
// multiple of its size: this drawing must still open.
#include "BenchDrawings.h"
#include "BenchTiming.h"

#include <DbHostAppServices.h>
#include <OdMemoryStream.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const int kEntities = 100000;

std::string drawingText()
{
    std::ostringstream out;
    auto tag = [&out](int code, const std::string &value) { out << (code < 10 ? "  " : code < 100 ? " " : "") << code << "\r\n" << value << "\r\n"; };
    tag(0, "SECTION"); tag(2, "HEADER"); tag(9, "$ACADVER"); tag(1, "AC1015"); tag(0, "ENDSEC");
    tag(0, "SECTION"); tag(2, "TABLES"); tag(0, "TABLE"); tag(2, "LAYER");
    for (int i = 0; i < 5; ++i) {
        tag(0, "LAYER"); tag(2, "Layer" + std::to_string(i)); tag(70, "0"); tag(62, std::to_string(i + 1)); tag(6, "CONTINUOUS");
    }
    tag(0, "ENDTAB"); tag(0, "ENDSEC");
    tag(0, "SECTION"); tag(2, "ENTITIES");
    for (int i = 0; i < kEntities; ++i) {
        const std::string x = std::to_string(i % 1000) + ".25", y = std::to_string(i / 1000) + ".75";
        static const char *kinds[] = {"LINE", "CIRCLE", "ARC", "TEXT", "LWPOLYLINE"};
        tag(0, kinds[i % 5]);
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", 0x100 + i);
        tag(5, handle);
        tag(8, "Layer" + std::to_string(i % 5));
        switch (i % 5) {
        case 0: tag(10, x); tag(20, y); tag(30, "0.0"); tag(11, y); tag(21, x); tag(31, "0.0"); break;
        case 1: tag(10, x); tag(20, y); tag(30, "0.0"); tag(40, "2.5"); break;
        case 2: tag(10, x); tag(20, y); tag(30, "0.0"); tag(40, "3.5"); tag(50, "15.0"); tag(51, "165.0"); break;
        case 3: tag(10, x); tag(20, y); tag(30, "0.0"); tag(40, "1.8"); tag(1, "Label number " + std::to_string(i)); break;
        default:
            tag(90, "4"); tag(70, "1");
            for (int v = 0; v < 4; ++v) { tag(10, x); tag(20, y); }
        }
    }
    tag(0, "ENDSEC"); tag(0, "EOF");
    return out.str();
}

// The peak resident memory of this process in KiB (VmHWM), and its reset to the present.
long peakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stol(line.substr(6));
    return -1;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Opens the drawing at `path` in a child process, so that nothing this
// program made before counts, and prints its open time and added peak memory.
void openInChild(const std::string &path, const char *what)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        resetPeak();
        const long before = peakKiB();
        OdStaticRxObject<OdDbHostAppServices> services;
        QElapsedTimer timer;
        timer.start();
        int entities = -1;
        std::string error;
        try {
            entities = services.readFile(OdString(path.c_str()))->numEntities();
        } catch (const OdError &e) {
            error = e.description().toUtf8();
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("%-30s %8.1f ms, peak memory +%.0f MiB, %d entities%s%s\n", what, ms,
                    (peakKiB() - before) / 1024.0, entities, error.empty() ? "" : ": ", error.c_str());
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

std::string readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class Line>
size_t splitLines(const std::string &bytes, std::vector<Line> &lines)
{
    lines.clear();
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        size_t length = end - start;
        if (length > 0 && bytes[start + length - 1] == '\r')
            --length;
        lines.emplace_back(bytes.data() + start, length);
        start = end + 1;
    }
    return lines.size();
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const std::string path = dir.filePath(QStringLiteral("big.dxf")).toStdString();
    const std::string text = drawingText();
    std::ofstream(path, std::ios::binary) << text;
    std::printf("drawing: %d entities, %.1f MiB, %zu lines\n", kEntities, text.size() / 1048576.0,
                size_t(std::count(text.begin(), text.end(), '\n')));

    const int runs = 7;
    size_t sink = 0;
    const double bytesMs = medianMs(runs, [&] { sink += readBytes(path).size(); });
    std::vector<std::string_view> views;
    const double viewsMs = medianMs(runs, [&] { sink += splitLines(readBytes(path), views); });
    std::vector<std::string> strings;
    const double stringsMs = medianMs(runs, [&] { sink += splitLines(readBytes(path), strings); });

    OdStaticRxObject<OdDbHostAppServices> services;
    OdDbDatabasePtr database;
    const double openMs = medianMs(runs, [&] {
        database = services.readFile(OdString(path.c_str()));
        sink += size_t(database->numEntities());
    });
    const double writeMs = medianMs(runs, [&] {
        OdSmartPtr<OdMemoryStream> out = OdRxObjectImpl<OdMemoryStream>::createObject();
        database->writeFile(out.get());
        sink += out->bytes().size();
    });

    std::printf("read bytes:                    %8.1f ms\n", bytesMs);
    std::printf("read and split (views):        %8.1f ms\n", viewsMs);
    std::printf("read and split (strings):      %8.1f ms\n", stringsMs);
    std::printf("open with readFile:            %8.1f ms  (%.2fx views, %.2fx strings; target < 2x)\n", openMs,
                openMs / viewsMs, openMs / stringsMs);
    std::printf("write to memory:               %8.1f ms\n", writeMs);
    std::printf("entities read: %d (checksum %zu)\n", database->numEntities(), sink);
    database.release();

    const std::string lines = dir.filePath(QStringLiteral("lines.dxf")).toStdString();
    writeLineDrawing(lines, 1000000);
    std::printf("\ndrawing: 1,000,000 LINE records, %.1f MB\n", readBytes(lines).size() / 1e6);
    openInChild(lines, "open with readFile:");
    return 0;
}
