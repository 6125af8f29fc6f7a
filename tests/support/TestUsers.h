// The system's users and group that the tests of shared files act as when they run as root:
// daemon owns a shared file, nobody saves it, as a member of the group users where a case says.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>

struct TestUsers
{
    bool found = false; // all of them are known to the system
    uid_t daemon = 0;
    uid_t nobody = 0;
    gid_t nobodyGroup = 0;
    gid_t users = 0;
};

inline TestUsers testUsers()
{
    TestUsers result;
    // Each look-up answers in the same static record: the numbers are taken at once.
    const struct passwd *daemon = ::getpwnam("daemon");
    if (!daemon)
        return result;
    result.daemon = daemon->pw_uid;
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return result;
    result.nobody = nobody->pw_uid;
    result.nobodyGroup = nobody->pw_gid;
    const struct group *users = ::getgrnam("users");
    if (!users)
        return result;
    result.users = users->gr_gid;
    result.found = true;
    return result;
}
