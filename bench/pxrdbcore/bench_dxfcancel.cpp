// How soon the DXF reader stops after a cancel request (what a signal raises
// during an open): reads a drawing of 200,000 lines in a thread, raises the
// request part-way and prints the CPU time the reading thread spent between
// the request and its stop (median of the runs), and the whole read's time
// without a request for comparison.
#include <DbHostAppServices.h>
#include <OdCancelRequest.h>
#include <OdError.h>
#include <OdFlatMemStream.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

const int runs = 5;

std::string bigDrawing()
{
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 200000; ++i) {
        const std::string x = std::to_string(i % 1000), y = std::to_string(i / 1000);
        text += "0\nLINE\n8\n0\n10\n" + x + ".25\n20\n" + y + ".75\n30\n0.0\n11\n" + y + ".75\n21\n" + x + ".25\n31\n0.0\n";
    }
    return text + "0\nENDSEC\n0\nEOF\n";
}

double cpuMs(clockid_t clock)
{
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    const std::string text = bigDrawing();
    OdStaticRxObject<OdDbHostAppServices> services;

    std::vector<double> whole;
    for (int i = 0; i < runs; ++i) {
        OdFlatMemStreamPtr stream = OdFlatMemStream::createNew(text.data(), text.size());
        const auto start = std::chrono::steady_clock::now();
        services.readFile(stream.get());
        whole.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }

    std::vector<double> afterRequest;
    for (int i = 0; i < runs; ++i) {
        odClearCancelRequest();
        std::atomic<bool> started{false};
        std::atomic<bool> cancelled{false};
        double stoppedAt = 0;
        clockid_t clock{};
        std::thread reader([&] {
            ::pthread_getcpuclockid(::pthread_self(), &clock);
            started = true;
            OdFlatMemStreamPtr stream = OdFlatMemStream::createNew(text.data(), text.size());
            try {
                services.readFile(stream.get());
            } catch (const OdEdCancel &) {
                cancelled = true;
            }
            stoppedAt = cpuMs(clock);
        });
        while (!started)
            std::this_thread::yield();
        // Part-way through the read.
        std::this_thread::sleep_for(std::chrono::milliseconds(int(median(whole) / 3)));
        const double requestedAt = cpuMs(clock);
        odRequestCancel();
        reader.join();
        if (cancelled)
            afterRequest.push_back(stoppedAt - requestedAt);
    }
    odClearCancelRequest();

    std::printf("whole read             %10.3f ms\n", median(whole));
    if (afterRequest.empty())
        std::printf("every read ended before the request\n");
    else
        std::printf("CPU from request to stop %8.3f ms  (%zu of %d runs cancelled)\n", median(afterRequest),
                    afterRequest.size(), runs);
    return 0;
}
