#include "GuardedCopy.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace {

struct sigaction g_previous;
std::once_flag g_installed;
// The jump target of the copy running on this thread, null outside of one.
thread_local sigjmp_buf *t_jump = nullptr;

void onBusError(int signal, siginfo_t *info, void *context)
{
    // Only a fault of the running copy is ours; a SIGBUS sent by kill has
    // a code of 0 or less.
    sigjmp_buf *jump = t_jump;
    if (jump && info && info->si_code > 0) {
        t_jump = nullptr;
        siglongjmp(*jump, 1);
    }
    // Any other bus error is handled as it was before the guard existed.
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // The default action: returning repeats the fault, which now ends the process.
    ::signal(signal, SIG_DFL);
}

void install()
{
    struct sigaction action = {};
    action.sa_sigaction = onBusError;
    // SA_NODEFER: the jump leaves the handler without restoring the signal
    // mask, so the signal must not be blocked while it runs.
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous);
}

} // namespace

bool guardedCopy(void *target, const void *source, std::size_t count)
{
    std::call_once(g_installed, install);
    sigjmp_buf jump;
    // No saved signal mask: sigsetjmp then needs no system call.
    if (sigsetjmp(jump, 0) != 0)
        return false;
    t_jump = &jump;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(target, source, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_jump = nullptr;
    return true;
}
