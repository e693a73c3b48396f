// Loading, initialisation counts, unknown codes and the component's variables, calling the
// entry points directly (the test program holds the library's code).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "../runtime/test_allocator.h"
#include "frame/composante.h"
#include "abi/exports.h"

namespace {

class Lifecycle : public CTestAllocFixture {
  protected:
    void TearDown() override {
        while (Execution(4875, nullptr) == 1 && gpclExecutionDLL8) {
        }
        CTestAllocFixture::TearDown();
    }
    yv::host::STInitBloc bloc_{12, nullptr, 0, 0, nullptr};
};

TEST_F(Lifecycle, InitialisationsAreCounted) {
    EXPECT_EQ(Execution(4875, nullptr), 1);  // nothing to terminate
    EXPECT_EQ(gpclExecutionDLL8, nullptr);
    ASSERT_EQ(Execution(3985, &bloc_), 1);
    ASSERT_EQ(Execution(3985, &bloc_), 1);
    EXPECT_NE(gpclExecutionDLL8, nullptr);
    EXPECT_EQ(Execution(4875, nullptr), 1);
    EXPECT_NE(gpclExecutionDLL8, nullptr);  // one initialiser is left
    EXPECT_EQ(Execution(4875, nullptr), 1);
    EXPECT_EQ(gpclExecutionDLL8, nullptr);
    EXPECT_EQ(Execution(4875, nullptr), 1);
}

TEST_F(Lifecycle, UnknownAndObjectlessCodes) {
    EXPECT_EQ(Execution(1234, nullptr), 0);
    EXPECT_EQ(Execution(5238, nullptr), 0);  // memory report without execution object
    EXPECT_EQ(Execution(4879, nullptr), 1);
    EXPECT_EQ(Execution(5684, nullptr), 1);
    EXPECT_EQ(Execution(5864, nullptr), 1);
    EXPECT_EQ(Execution(4963, nullptr), 1);  // no global factory
    EXPECT_EQ(CommandeComposante(99, nullptr), 0);
    EXPECT_EQ(pQueryProxy(7), nullptr);
    // pQueryProxy(6): the random-number object, called through its table as another component
    // would.
    struct Hasard {
        struct Table {
            int (*pRelease)(void*);
            int (*pAddRef)(void*);
            int (*pHasard)(void*, int, int);
        } * pTable;
    };
    auto* pHasard = static_cast<Hasard*>(pQueryProxy(6));
    ASSERT_NE(pHasard, nullptr);
    for (int i = 0; i < 100; ++i) {
        const int n = pHasard->pTable->pHasard(pHasard, 3, 7);
        EXPECT_GE(n, 3);
        EXPECT_LE(n, 7);
    }
    EXPECT_EQ(pHasard->pTable->pAddRef(pHasard), 2);
    EXPECT_EQ(pHasard->pTable->pRelease(pHasard), 1);
    EXPECT_EQ(pHasard->pTable->pRelease(pHasard), 0);
    EXPECT_EQ(DLLRES_pLoadResourceModule(), nullptr);
    void* p[4] = {&p, &p, &p, &p};
    DeclareProxy(&p[0], &p[1], &p[2], &p[3]);
    for (void* q : p) EXPECT_EQ(q, nullptr);
}

TEST_F(Lifecycle, HostWithoutEntryPointFailsInitialisation) {
    void* hLibm = dlopen("libm.so.6", RTLD_NOW);
    ASSERT_NE(hLibm, nullptr);
    bloc_.hModuleHote = hLibm;
    EXPECT_EQ(Execution(3985, &bloc_), 0);
    EXPECT_NE(gpclExecutionDLL8, nullptr);  // stays registered, without host entry point
    dlclose(hLibm);
}

TEST_F(Lifecycle, LoadingInstallsAndUnloadingRestoresSignals) {
    struct sigaction avant {};
    sigaction(SIGCHLD, nullptr, &avant);
    ASSERT_EQ(bInitLibrary(nullptr), 1);
    struct sigaction pendant {};
    sigaction(SIGCHLD, nullptr, &pendant);
    EXPECT_EQ(pendant.sa_flags & (SA_SIGINFO | SA_NODEFER), SA_SIGINFO | SA_NODEFER);
    struct sigaction alarme {};
    sigaction(SIGALRM, nullptr, &alarme);
    EXPECT_EQ(alarme.sa_flags & SA_RESTART, 0);  // alarms interrupt system calls
    TermLibrary();
    struct sigaction apres {};
    sigaction(SIGCHLD, nullptr, &apres);
    EXPECT_EQ(apres.sa_handler, avant.sa_handler);
}

// A child that stops and continues sends SIGCHLD too: the handler must not wait for it to end.
TEST_F(Lifecycle, StoppedChildDoesNotHangTheSignalHandler) {
    ASSERT_EQ(bInitLibrary(nullptr), 1);
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(tube[1]);
        raise(SIGSTOP);
        char c;
        (void)!read(tube[0], &c, 1);  // ends when the parent closes its end
        _exit(0);
    }
    close(tube[0]);
    // Until the child has stopped (its state stays to be collected).  The stop's signal reaches
    // the handler at the latest as this call returns; if the handler waited for the child to
    // end, this thread would hang there, since the child ends only after the parent closes the
    // pipe below.
    siginfo_t info{};
    int r;
    while ((r = waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOWAIT)) != 0 &&
           errno == EINTR) {
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(info.si_code, CLD_STOPPED);
    kill(pid, SIGCONT);
    close(tube[1]);
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < fin)
        usleep(10000);  // reaped by the handler
    EXPECT_NE(kill(pid, 0), 0);
    if (kill(pid, 0) == 0) kill(pid, SIGKILL);
    TermLibrary();
}

TEST_F(Lifecycle, ComponentVariables) {
    auto* pclCompo = static_cast<CComposanteStandard*>(pQueryProxy(60));
    auto* pclAutre = static_cast<CComposanteStandard*>(pQueryProxy(60));
    ASSERT_NE(pclCompo, nullptr);
    EXPECT_NE(pclCompo, pclAutre);
    EXPECT_EQ(pclCompo->pGetVariableAdresse(46), nullptr);
    EXPECT_EQ(pclCompo->pGetVariableAdresse(38), nullptr);
    EXPECT_FALSE(pclCompo->bVariable44Lue());
    EXPECT_NE(pclCompo->pGetVariableAdresse(44), nullptr);
    EXPECT_TRUE(pclCompo->bVariable44Lue());
    pclCompo->bFinInit();
    EXPECT_FALSE(pclCompo->bVariable44Lue());

    // the host stores the count, then signals the write
    *static_cast<int32_t*>(pclCompo->pGetVariableAdresse(54)) = 3;
    yv::host::STJXAppel appel{nullptr, nullptr, 54, 3, nullptr};
    EXPECT_EQ(pclCompo->bSignaleEcritureVariable(&appel), 1);
    auto* tab51 = static_cast<CJXINTArray*>(pclCompo->pGetVariableAdresse(51));
    auto* tab52 = static_cast<CJXINTArray*>(pclCompo->pGetVariableAdresse(52));
    EXPECT_GE(tab51->m_nNombre, 3);
    EXPECT_GE(tab52->m_nNombre, 3);
    *static_cast<int32_t*>(pclCompo->pGetVariableAdresse(54)) = -1;
    pclCompo->bSignaleEcritureVariable(&appel);
    EXPECT_EQ(tab51->m_nNombre, 0);
    EXPECT_EQ(tab52->m_nNombre, 0);

    pclCompo->TermCompo();
    EXPECT_EQ(pclCompo->Release(), 0);
    EXPECT_EQ(pclAutre->Release(), 0);
}

TEST_F(Lifecycle, FailedStartMakesStopANoOp) {
    // Without a library shop the currency service cannot be had: the start fails.
    auto* pclCompo = static_cast<CComposanteStandard*>(pQueryProxy(60));
    int32_t nAvant = CComposanteStandard::m_snStaticCountInit;
    EXPECT_EQ(pclCompo->bFinInit(), 0);
    EXPECT_FALSE(pclCompo->bEstInitialise());
    pclCompo->TermCompo();
    EXPECT_EQ(CComposanteStandard::m_snStaticCountInit, nAvant + 1);  // nothing undone
    pclCompo->Release();
}

TEST_F(Lifecycle, ComponentSlotsAnswerTheirConstants) {
    auto* pclCompo = static_cast<CComposanteStandard*>(pQueryProxy(60));
    EXPECT_EQ(pclCompo->nGetVersion(), 7);
    EXPECT_EQ(pclCompo->nGetCompatSince(), 2);
    EXPECT_EQ(pclCompo->nGetDllNum(), 8);
    EXPECT_EQ(pclCompo->nGetVersionJX_OBSOLETE(), 558);
    EXPECT_EQ(pclCompo->dwActionGenerique(1, 77), 1u);
    EXPECT_EQ(pclCompo->dwActionGenerique(2, 77), 0u);
    EXPECT_STREQ(pclCompo->pzGetHelpFile_DEPRECATED(), L"");
    EXPECT_EQ(pclCompo->InfoComposante_OBSOLETE(34, 0), 508);
    pclCompo->Release();
}

}  // namespace
