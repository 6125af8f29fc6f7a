// A module that says where it was loaded from: each load appends the path of its file, as
// the system opened it, to the file QD_MARKER_RECORD, one a line. The file-name tests put
// copies where the program must load from and where it must not.
#include <RxModule.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

class MarkerModule : public OdRxModule
{
};

__attribute__((constructor)) void recordLoad()
{
    const char *record = std::getenv("QD_MARKER_RECORD");
    Dl_info info;
    if (!record || !::dladdr(reinterpret_cast<void *>(&recordLoad), &info) || !info.dli_fname)
        return;
    if (std::FILE *file = std::fopen(record, "a")) {
        std::fprintf(file, "%s\n", info.dli_fname);
        std::fclose(file);
    }
}

} // namespace

OD_IMPLEMENT_MODULE(MarkerModule)
