// Loads the application library `libqd.so` from the launcher's own folder and
// runs its exported `main`; the whole application lives inside that call.
#include <cstdio>
#include <dlfcn.h>
#include <exception>
#include <string>
#include <unistd.h>

int main(int argc, char *argv[])
{
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", &self[0], self.size() - 1);
    self.resize(n > 0 ? size_t(n) : 0);
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    const std::string library = folder + "libqd.so";

    void *qd = dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!qd) {
        std::fprintf(stderr, "quadrel: cannot load %s: %s\n", library.c_str(), dlerror());
        return 1;
    }
    using Entry = int (*)(int, char **);
    auto entry = reinterpret_cast<Entry>(dlsym(qd, "main"));
    if (!entry) {
        std::fprintf(stderr, "quadrel: %s exports no main\n", library.c_str());
        return 1;
    }
    // qd stays loaded until the process ends, so its static objects are
    // destroyed at exit, after everything main started has finished.
    try {
        return entry(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quadrel: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "quadrel: start-up failed\n");
    }
    return 1;
}
