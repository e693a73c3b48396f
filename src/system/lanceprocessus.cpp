// The child-process manager's lifecycle; see lanceprocessus.h.
#include "system/lanceprocessus.h"

#include <signal.h>

namespace {
struct sigaction gstOldAct;
bool gbInstalle = false;

// Reaping is done by the library's own handler, which chains to this one.
void manager_sigchld(int, siginfo_t*, void*) {}
}  // namespace

void CLanceProcessus::sInit() {
    if (gbInstalle) return;
    struct sigaction act {};
    act.sa_sigaction = manager_sigchld;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGCHLD, &act, &gstOldAct);
    gbInstalle = true;
}

void CLanceProcessus::sTerm() {
    if (!gbInstalle) return;
    sigaction(SIGCHLD, &gstOldAct, nullptr);
    gbInstalle = false;
}
