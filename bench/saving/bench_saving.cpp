// Times saving a drawing of about 1 MB over its file through the application's
// file services (written beside it, flushed to the disk, renamed into place), in
// an empty folder and in a folder of 100,000 other entries (files of other
// programs, hidden ones among them), the runs of the two taking turns. Prints
// the median of each. Target: the crowded folder's save takes at most 1.1 times
// the empty one's.
#include "BenchDrawings.h"
#include "BenchTiming.h"
#include "ExSystemServices.h"

#include <DbDxfWriter.h>
#include <DbHostAppServices.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const int kEntries = 100000;
const int kRuns = 31;

// Makes `count` empty files in `folder`: drawings, and every tenth one hidden as
// backups and sync tools name theirs.
void fill(const std::string &folder, int count)
{
    char name[64];
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0)
            std::snprintf(name, sizeof name, "/.plan.dxf.%06d", i);
        else
            std::snprintf(name, sizeof name, "/sheet-%06d.dxf", i);
        const int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    OdStaticRxObject<ExSystemServices> system;
    odInitialize(&system);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const std::string source = dir.filePath(QStringLiteral("source.dxf")).toStdString();
    writeLineDrawing(source, 14000);
    OdStaticRxObject<OdDbHostAppServices> host;
    OdDbDatabasePtr drawing = host.readFile(OdString(source.c_str()));
    const std::string empty = dir.filePath(QStringLiteral("empty")).toStdString();
    const std::string crowded = dir.filePath(QStringLiteral("crowded")).toStdString();
    ::mkdir(empty.c_str(), 0755);
    ::mkdir(crowded.c_str(), 0755);
    QElapsedTimer filling;
    filling.start();
    fill(crowded, kEntries);
    std::printf("folder of %d entries made in %.1f s\n", kEntries, filling.nsecsElapsed() / 1e9);

    OdDbFileWriterPtr writer = OdDbDxfWriter::createObject();
    const auto save = [&](const std::string &folder) {
        const OdString path((folder + "/plan.dxf").c_str());
        QElapsedTimer timer;
        timer.start();
        writer->write(drawing.get(), path, 0);
        return timer.nsecsElapsed() / 1e6;
    };
    save(empty);
    save(crowded);
    struct stat saved;
    ::stat((empty + "/plan.dxf").c_str(), &saved);
    std::vector<double> emptyMs;
    std::vector<double> crowdedMs;
    for (int run = 0; run < kRuns; ++run) {
        emptyMs.push_back(save(empty));
        crowdedMs.push_back(save(crowded));
    }
    const double emptyMedian = median(emptyMs);
    const double crowdedMedian = median(crowdedMs);
    std::printf("save of a %.2f MB drawing over its file, median of %d:\n", saved.st_size / 1e6, kRuns);
    std::printf("  empty folder:                %8.2f ms\n", emptyMedian);
    std::printf("  folder of %d entries:    %8.2f ms  (%.2fx; target <= 1.1x)\n", kEntries, crowdedMedian,
                crowdedMedian / emptyMedian);
    drawing.release();
    odUninitialize();
    return 0;
}
