// The child-process manager: keeps track of the programs the library launches and reaps them.
// Started when the library loads (it installs its SIGCHLD handler, keeping the action it
// replaced) and stopped when it unloads (the kept action is restored).
#pragma once

class CLanceProcessus {
  public:
    static void sInit();
    static void sTerm();
};
