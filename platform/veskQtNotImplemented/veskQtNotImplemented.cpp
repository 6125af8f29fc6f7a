/*
 * Keeps one process-wide list of reported names under a single mutex: StaticReport records and
 * prints a name only the first time, and reportedOperations returns a copy taken under the same
 * lock.
 */
#include "veskQtNotImplemented.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

std::mutex &reportMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::wstring> &reports()
{
    static std::vector<std::wstring> list;
    return list;
}

} // namespace

void StaticReport(int, const wchar_t *name, int)
{
    // A null name is reported as the empty name.
    const std::wstring operation = name ? name : L"";
    std::lock_guard<std::mutex> lock(reportMutex());
    std::vector<std::wstring> &list = reports();
    if (std::find(list.begin(), list.end(), operation) != list.end())
        return;
    list.push_back(operation);
    std::fprintf(stderr, "Not implemented: %ls\n", operation.c_str());
}

std::vector<std::wstring> reportedOperations()
{
    std::lock_guard<std::mutex> lock(reportMutex());
    return reports();
}
