// What another component obtains from the component, and the memory report, through the
// substitute host and the real library: the memory-zone interface and the persistence object of
// slot 7, called slot by slot with the numbers of abi/host_api.h, and Execution(5238) with a
// dump interface of our own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <string>
#include <vector>

#include "../support/host_test.h"
#include "abi/host_api.h"
#include "frame/xerror.h"
#include "runtime/any.h"
#include "system/shared_memory.h"

namespace {

namespace api = yv::host;
using yvhost::Value;

// A scratch directory, removed with its content at the end of the scope.
struct Scratch {
    std::filesystem::path path;
    Scratch() {
        char modele[] = "/tmp/yv_frame_objects_XXXXXX";
        if (mkdtemp(modele)) path = modele;
    }
    ~Scratch() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// An environment variable changed for the scope.
class Environnement {
  public:
    Environnement(const char* nom, const std::string& valeur) : m_nom(nom) {
        if (const char* v = getenv(nom)) m_ancien = v;
        m_avait = getenv(nom) != nullptr;
        setenv(nom, valeur.c_str(), 1);
    }
    ~Environnement() {
        if (m_avait)
            setenv(m_nom, m_ancien.c_str(), 1);
        else
            unsetenv(m_nom);
    }
    Environnement(const Environnement&) = delete;
    Environnement& operator=(const Environnement&) = delete;

  private:
    const char* m_nom;
    bool m_avait = false;
    std::string m_ancien;
};

std::wstring Texte(const CAny& v) {
    const wchar_t* p = nullptr;
    return v.nGetPCWSTR(&p) == 0 && p ? p : L"";
}

class ComponentObjects : public yvtest::HostTest {
  protected:
    void TearDown() override {
        Call(L"MemSupprimeTout", {Value::FromString(L"*")});
        HostTest::TearDown();
    }
    // Slot 7 of a component, as another component asks it.
    static void* Proxy(void* pComposante, int nNumero) {
        return api::CallSlot<void*>(pComposante, api::compo::kSlotQueryProxy, nNumero);
    }
    static int Refs(void* pi, unsigned nSlot) { return api::CallSlot<int>(pi, nSlot); }
    bool Ok(const wchar_t* f, std::vector<Value> args) {
        auto r = Call(f, std::move(args));
        return r.status == yvhost::CallResult::Status::Ok && r.level == 1;
    }
};

TEST_F(ComponentObjects, MemoryZoneInterface) {
    ASSERT_TRUE(Ok(L"MemCree", {Value::FromString(L"Objets")}));
    for (const wchar_t* k : {L"un", L"deux", L"trois"})
        ASSERT_TRUE(Ok(L"MemAjoute", {Value::FromString(L"Objets"), Value::FromString(k),
                                      Value::FromString(std::wstring(L"valeur ") + k)}));

    void* pi = Proxy(m_host.Component(), api::compo::kProxyZoneMemoire);
    ASSERT_NE(pi, nullptr);
    void* pAutre = Proxy(m_host.Component(), api::compo::kProxyZoneMemoire);
    EXPECT_NE(pAutre, pi);  // a new interface for each request
    EXPECT_EQ(Refs(pAutre, api::objet::kSlotRelease), 0);
    EXPECT_EQ(api::CallSlot<int>(pi, api::objet::kSlotVersion), 1);
    EXPECT_EQ(api::CallSlot<int>(pi, api::objet::kSlotCompatibilite), 1);
    EXPECT_EQ(api::CallSlot<int>(pi, api::objet::kSlotNumeroDll), 8);

    // Each operation leaves its outcome in the caller's error object, replacing what was there.
    CXError err;
    err.SetErrorLevel(ERRORLEVEL_ERREUR);
    err.SetUserErrorCode(12345);
    {
        const CAny v =
            api::CallSlot<CAny>(pi, api::zonememoire::kSlotRecupere, L"objets", int32_t{2}, &err);
        EXPECT_EQ(Texte(v), L"valeur deux");
        EXPECT_EQ(err.eGetErrorLevel(), ERRORLEVEL_AUCUNE);
        EXPECT_EQ(err.nGetUserErrorCode(), 0u);
    }
    EXPECT_EQ(api::CallSlot<int32_t>(pi, api::zonememoire::kSlotOccurrence, L"OBJETS", &err), 3);
    EXPECT_EQ(err.eGetErrorLevel(), ERRORLEVEL_AUCUNE);
    EXPECT_EQ(api::CallSlot<int>(pi, api::zonememoire::kSlotExiste, L"Objets", &err), 1);

    struct Cas {
        const wchar_t* table;
        unsigned nSlot;
        int32_t attendu;
        uint32_t nCode;  // user error code left in the caller's object, 0 for none
    };
    const Cas cas[] = {
        {L"Absente", api::zonememoire::kSlotOccurrence, 0, 80261},
        {L"Absente", api::zonememoire::kSlotExiste, 0, 0},  // MemExiste never raises
        {L"Objets", api::zonememoire::kSlotOccurrence, 3, 0},
    };
    for (const Cas& c : cas) {
        err.SetErrorLevel(ERRORLEVEL_ERREUR);
        err.SetUserErrorCode(12345);
        EXPECT_EQ(api::CallSlot<int32_t>(pi, c.nSlot, c.table, &err), c.attendu) << c.nSlot;
        EXPECT_EQ(err.nGetUserErrorCode(), c.nCode) << c.nSlot;
        EXPECT_EQ(err.eGetErrorLevel(), c.nCode ? ERRORLEVEL_ERREUR : ERRORLEVEL_AUCUNE);
        if (c.nCode) {
            EXPECT_NE(std::wstring(err.pszGetUserMessage()), L"");
        }
    }
    {
        const CAny v =
            api::CallSlot<CAny>(pi, api::zonememoire::kSlotRecupere, L"Absente", 1, &err);
        EXPECT_EQ(err.nGetUserErrorCode(), 80261u);
        const CAny w =
            api::CallSlot<CAny>(pi, api::zonememoire::kSlotRecupere, L"Objets", 9, nullptr);
        EXPECT_EQ(w.nGetType(), yv::rt::kAnyVide);  // no error object: nothing to copy into
    }
    // The component's own error object is the one the operation cleared and filled.
    auto* pclErreurComposante =
        api::CallSlot<CXError*>(m_host.Component(), api::compo::kSlotGetError);
    EXPECT_EQ(pclErreurComposante->eGetErrorLevel(), ERRORLEVEL_AUCUNE);

    EXPECT_EQ(Refs(pi, api::objet::kSlotAddRef), 2);
    EXPECT_EQ(Refs(pi, api::objet::kSlotRelease), 1);
    EXPECT_EQ(Refs(pi, api::objet::kSlotRelease), 0);
}

TEST_F(ComponentObjects, PersistenceObject) {
    Scratch dir;
    ASSERT_FALSE(dir.path.empty());
    Environnement home("HOME", dir.path.string());
    Environnement xdg("XDG_DATA_HOME", (dir.path / "xdg").string());

    void* pi = Proxy(m_host.Component(), api::compo::kProxyPersistance);
    ASSERT_NE(pi, nullptr);
    // The component keeps its own reference and hands out the same object every time.
    EXPECT_EQ(Proxy(m_host.Component(), api::compo::kProxyPersistance), pi);
    EXPECT_EQ(Refs(pi, api::objet::kSlotAddRef), 4);
    EXPECT_EQ(Refs(pi, api::objet::kSlotRelease), 3);
    EXPECT_EQ(Refs(pi, api::objet::kSlotRelease), 2);

    CXError err;
    EXPECT_EQ(api::CallSlot<int>(pi, api::persistance::kSlotSauve, L"Fenetre\\Largeur",
                                 L"640 points", &err),
              1);
    EXPECT_EQ(err.eGetErrorLevel(), ERRORLEVEL_AUCUNE);
    // Saved through the object, read back through the object and by the Korvane function.
    EXPECT_EQ(Texte(api::CallSlot<CAny>(pi, api::persistance::kSlotCharge, L"Fenetre\\Largeur",
                                        L"rien", &err)),
              L"640 points");
    auto r = Call(L"ChargeParametre", {Value::FromString(L"Fenetre\\Largeur")});
    EXPECT_EQ(r.value.text, L"640 points");

    EXPECT_EQ(api::CallSlot<int>(pi, api::persistance::kSlotSupprime, L"Fenetre\\Largeur", &err),
              1);
    EXPECT_EQ(Texte(api::CallSlot<CAny>(pi, api::persistance::kSlotCharge, L"Fenetre\\Largeur",
                                        L"rien", &err)),
              L"rien");
    EXPECT_EQ(api::CallSlot<int>(pi, api::persistance::kSlotSupprime, L"", &err), 0);
    EXPECT_EQ(err.nGetUserErrorCode(), 80800u);  // an empty name
    EXPECT_EQ(api::CallSlot<int>(pi, api::persistance::kSlotSauve, L"Autre", L"1", &err), 1);
    EXPECT_EQ(api::CallSlot<int>(pi, api::persistance::kSlotSupprime, nullptr, &err), 1);
    EXPECT_EQ(Texte(api::CallSlot<CAny>(pi, api::persistance::kSlotCharge, L"Autre", L"-", &err)),
              L"-");
    EXPECT_EQ(Refs(pi, api::objet::kSlotRelease), 1);  // the component's reference is left
}

// Objects held by another component after theirs is destroyed: they stay callable and fail.
TEST_F(ComponentObjects, ObjectsOutliveTheirComponent) {
    using PFNQueryProxy = void* (*)(int);
    auto pfn = reinterpret_cast<PFNQueryProxy>(dlsym(m_host.LibraryHandle(), "pQueryProxy"));
    ASSERT_NE(pfn, nullptr);
    void* pComposante = pfn(60);
    ASSERT_NE(pComposante, nullptr);
    void* piZone = Proxy(pComposante, api::compo::kProxyZoneMemoire);
    void* piPersistance = Proxy(pComposante, api::compo::kProxyPersistance);
    ASSERT_NE(piZone, nullptr);
    ASSERT_NE(piPersistance, nullptr);
    ASSERT_TRUE(Ok(L"MemAjoute", {Value::FromString(L"clé"), Value::FromString(L"valeur")}));
    CXError err;
    EXPECT_EQ(api::CallSlot<int32_t>(piZone, api::zonememoire::kSlotOccurrence, nullptr, &err), 1);

    api::CallSlot<int>(pComposante, api::compo::kSlotRelease);  // destroys the component
    err.RAZ();
    EXPECT_EQ(api::CallSlot<int32_t>(piZone, api::zonememoire::kSlotOccurrence, nullptr, &err), 0);
    EXPECT_EQ(err.eGetErrorLevel(), ERRORLEVEL_FATALE);
    err.RAZ();
    EXPECT_EQ(api::CallSlot<int>(piPersistance, api::persistance::kSlotSauve, L"a", L"b", &err), 0);
    EXPECT_EQ(err.eGetErrorLevel(), ERRORLEVEL_FATALE);
    EXPECT_EQ(Refs(piZone, api::objet::kSlotRelease), 0);
    EXPECT_EQ(Refs(piPersistance, api::objet::kSlotRelease), 0);  // the component gave its own
}

// The dump interface of a host: slot 3 receives each report.
struct Rapport {
    struct Entree {
        const void* pObjet;
        int32_t nGenre;
        intptr_t nTaille;
        std::wstring nom;
    };
    virtual void Slot0() {}
    virtual void Slot1() {}
    virtual void Slot2() {}
    virtual void Rapporte(const void* pObjet, int32_t nGenre, intptr_t nTaille,
                          const wchar_t* pszNom) {
        entrees.push_back({pObjet, nGenre, nTaille, pszNom ? pszNom : L"(null)"});
    }
    virtual ~Rapport() = default;
    std::vector<Entree> entrees;
};

// A shared-memory zone named after a file of the scratch directory; its System V objects are
// removed on the way out whatever happened.
struct ZoneScratch {
    std::wstring nom;
    explicit ZoneScratch(const std::filesystem::path& dir) {
        std::ofstream(dir / "z");
        std::ofstream(dir / "z_ADM");
        nom = L"Q" + (dir / "z").wstring();
    }
    ~ZoneScratch() {
        key_t k = -1, ka = -1;
        if (!yv::shm::bClesZone(nom, &k, &ka)) return;
        for (key_t cle : {k, ka})
            if (int id = shmget(cle, 0, 0); id >= 0) shmctl(id, IPC_RMID, nullptr);
        if (int id = semget(k, 0, 0); id >= 0) semctl(id, 0, IPC_RMID);
    }
};

TEST_F(ComponentObjects, MemoryReport) {
    Scratch dir;
    ASSERT_FALSE(dir.path.empty());
    // A table of three small records: keys and values are wide strings with their terminator.
    ASSERT_TRUE(Ok(L"MemCree", {Value::FromString(L"Petite")}));
    intptr_t nPetite = 0;
    for (const wchar_t* k : {L"a", L"bb", L"ccc"}) {
        const std::wstring v = std::wstring(k) + L"!";
        ASSERT_TRUE(Ok(L"MemAjoute",
                       {Value::FromString(L"Petite"), Value::FromString(k), Value::FromString(v)}));
        nPetite += static_cast<intptr_t>(4 + 7 + 4 * (wcslen(k) + 1) + 4 * (v.size() + 1));
    }
    // A table with most of its records in memory and the rest in its file; one record is
    // removed, so it no longer counts.
    ASSERT_TRUE(Ok(L"MemCree", {Value::FromString(L"Grande")}));
    const std::wstring valeur(15000, L'x');
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(Ok(L"MemAjoute", {Value::FromString(L"Grande"),
                                      Value::FromString(L"k" + std::to_wstring(1000 + i)),
                                      Value::FromString(valeur)}));
    ASSERT_TRUE(Ok(L"MemSupprime", {Value::FromString(L"Grande"), Value::FromInt(40)}));
    const intptr_t nGrande = 99 * (4 + 7 + 4 * 6 + 4 * 15001);
    ASSERT_TRUE(Ok(L"MemCree", {Value::FromString(L"Vide")}));  // no records: not reported

    const std::string fichier = (dir.path / "ouvert.txt").string();
    auto r = Call(L"fCree", {Value::FromString(std::wstring(fichier.begin(), fichier.end()))});
    ASSERT_EQ(r.level, 1);
    const int64_t nFichier = r.value.integer;
    ZoneScratch zone(dir.path);
    r = Call(L"fMemOuvre", {Value::FromString(zone.nom), Value::FromInt(4096), Value::FromInt(0),
                            Value::FromInt(2)});
    ASSERT_EQ(r.level, 1) << std::string(r.message.begin(), r.message.end());
    const int64_t nZone = r.value.integer;

    Rapport rapport;
    EXPECT_EQ(m_host.LibraryExecution(5238, &rapport), 1);
    Call(L"fFerme", {Value::FromInt(nZone)});
    Call(L"fFerme", {Value::FromInt(nFichier)});

    std::vector<std::tuple<int32_t, intptr_t, std::wstring>> vu;
    for (const Rapport::Entree& e : rapport.entrees) {
        EXPECT_NE(e.pObjet, nullptr);
        vu.emplace_back(e.nGenre, e.nTaille, e.nom);
    }
    const std::vector<std::tuple<int32_t, intptr_t, std::wstring>> attendu = {
        // tables first, newest first
        {api::dump::kGenreTableMemoire, nGrande, L"GRANDE"},
        {api::dump::kGenreTableMemoire, nPetite, L"PETITE"},
        // then the handles, in handle order
        {api::dump::kGenreFichier, api::dump::kTailleFichier,
         std::wstring(fichier.begin(), fichier.end())},
        {api::dump::kGenreZonePartagee, 4096, zone.nom},
    };
    EXPECT_EQ(vu, attendu);

    // Once closed, the handles are no longer reported.
    Rapport apres;
    EXPECT_EQ(m_host.LibraryExecution(5238, &apres), 1);
    for (const Rapport::Entree& e : apres.entrees)
        EXPECT_EQ(e.nGenre, api::dump::kGenreTableMemoire);
}

}  // namespace
