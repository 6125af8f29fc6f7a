// Preloaded into the real program by the tests of runs without HOME: the password database's
// entry of the user names the folder QD_TEST_PASSWD_HOME as the home folder; with it set to
// nothing the database has no entry for the user. Unset, the database answers as it is.
#include <cstdlib>
#include <dlfcn.h>
#include <pwd.h>

extern "C" __attribute__((visibility("default"))) struct passwd *getpwuid(uid_t uid)
{
    using Lookup = struct passwd *(*)(uid_t);
    static const auto real = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getpwuid"));
    struct passwd *entry = real ? real(uid) : nullptr;
    const char *home = std::getenv("QD_TEST_PASSWD_HOME");
    if (!home || !entry)
        return entry;
    if (!*home)
        return nullptr;
    static struct passwd changed;
    changed = *entry;
    changed.pw_dir = const_cast<char *>(home);
    return &changed;
}
