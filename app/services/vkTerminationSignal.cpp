/*
 * Puts a handler in front of those already installed for three signals; it notes the arrival and
 * then calls the earlier handler. tWatchTerminationSignals has to run after those handlers are
 * installed, because a signal with default or ignored handling is left as it is.
 */
#include "services/vkTerminationSignal.h"

#include <csignal>

namespace
{
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCount = sizeof(kSignals) / sizeof(kSignals[0]);

volatile std::sig_atomic_t g_nArrived = 0;
struct sigaction g_aHandedOn[kCount];

void tOnSignal(int nSignal, siginfo_t* pInfo, void* pContext)
{
    g_nArrived = nSignal;
    for (int i = 0; i < kCount; ++i)
    {
        if (kSignals[i] != nSignal)
            continue;
        // SA_SIGINFO tells which of the two handler forms was saved.
        const struct sigaction& a = g_aHandedOn[i];
        if (a.sa_flags & SA_SIGINFO)
            a.sa_sigaction(nSignal, pInfo, pContext);
        else
            a.sa_handler(nSignal);
    }
}
} // namespace

void tWatchTerminationSignals()
{
    for (int i = 0; i < kCount; ++i)
    {
        struct sigaction old = {};
        // Watched already, or nothing to hand on to.
        if (sigaction(kSignals[i], nullptr, &old) != 0 || ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction == &tOnSignal))
            continue;
        const bool bFunction = (old.sa_flags & SA_SIGINFO) ? old.sa_sigaction != nullptr
                                                           : old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN;
        if (!bFunction)
            continue;
        // Saved before the new handler is installed, since a signal may arrive at once and
        // tOnSignal needs the entry.
        g_aHandedOn[i] = old;
        struct sigaction a = {};
        a.sa_sigaction = tOnSignal;
        a.sa_mask = old.sa_mask;
        // Without SA_RESETHAND the watch outlasts the first signal.
        a.sa_flags = (old.sa_flags & ~SA_RESETHAND) | SA_SIGINFO;
        sigaction(kSignals[i], &a, nullptr);
    }
}

bool tTerminationRequested() { return g_nArrived != 0; }

void tForgetTerminationRequest() { g_nArrived = 0; }
