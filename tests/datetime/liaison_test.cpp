// The date functions that talk to host services, called on a component with stand-in host
// objects: Maintenant's multiple-value result (VM slots 273, 274 and 149) and the named-zone
// conversions through the calendar component of the library shop (slot 7, then its interface:
// source zone, date-time, target zone, result; released through slot 1 when the component
// goes).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../runtime/test_allocator.h"
#include "datetime/calendar.h"
#include "frame/composante.h"
#include "frame/handler.h"
#include "frame/kit.h"
#include "abi/information.h"
#include "outils_test.h"


using namespace yv::dt;
using yv::dt::test::HorlogeFixe;
using yv::dt::test::Utc;

namespace {

// An object whose first word is its slot table.
template <size_t N>
struct Objet {
    // pVtbl must stay the first member so that the object's first word is the slot table; it
    // points at the object's own table array.
    void* const* pVtbl;
    void* table[N] = {};
    Objet() : pVtbl(table) {}
    template <typename F>
    void Pose(unsigned n, F f) {
        table[n] = reinterpret_cast<void*>(f);
    }
};

// ------------------------------------------------------------------------------ VM stand-in
struct Lecture {
    // nIndex is the position in the multiple value and nType the type code the reading came with;
    // only texte or dateHeure is filled, depending on that type.
    int nIndex;
    int nType;
    std::wstring texte;       // strings (121, 24, 25)
    CDateTimeBase dateHeure;  // 26
};

// Slot 273 creates the multiple value and returns the address of nHandle as its handle. Slot 274
// stores each reading under that handle, and slot 149 receives the finished result and its type.
struct FausseVM : Objet<300> {
    int nHandle = 0;  // the multiple value's handle is its address
    std::vector<Lecture> lectures;
    int nTypeResultat = -1;
    const void* pResultat = nullptr;
    void* hRecu = nullptr;

    FausseVM() {
        Pose(
            273, +[](FausseVM* s) -> void* { return &s->nHandle; });
        Pose(
            274, +[](FausseVM* s, void* h, int n, const void* v, int t) {
                EXPECT_EQ(h, &s->nHandle);
                Lecture l{n, t, {}, {}};
                // Type 26 is copied byte for byte as a CDateTimeBase. Every other type arrives as
                // a pointer to a wide string pointer, and a null pointer is read as empty.
                if (t == 26) {
                    std::memcpy(&l.dateHeure, v, sizeof(CDateTimeBase));
                } else {
                    const wchar_t* p = *static_cast<const wchar_t* const*>(v);
                    l.texte = p ? p : L"";
                }
                s->lectures.push_back(l);
            });
        Pose(
            149, +[](FausseVM* s, void* h, const void* v, int t) {
                EXPECT_EQ(h, s);  // the call record's result handle
                s->nTypeResultat = t;
                // Keeps the handle carried in the result so the test can compare it with the one
                // slot 273 returned.
                s->hRecu = *static_cast<void* const*>(v);
            });
    }
};

// Returns the user error code of the component's current error, or 0 when none is raised.
uint32_t CodeErreur(CComposanteStandard& c) {
    CXError* e = c.pclGetError();
    return e->bEstErreur() ? e->nGetUserErrorCode() : 0;
}

}  // namespace

class Liaison : public CTestAllocFixture {};

TEST_F(Liaison, MaintenantLitLHorlogeUneFois) {
    // 12:05:09 UTC under CET-1 (UTC+1, no summer rule) reads 13:05:09.250 locally. The first
    // reading keeps hundredths, 25, from those 250 ms.
    HorlogeFixe h(Utc(2024, 3, 15, 12, 5, 9), "CET-1");  // the stand-in clock adds 250 ms
    CComposanteStandard compo;
    yv::kit::Leve(compo, yv::kit::Message<const wchar_t*>{80134}, L"x");  // left by an earlier call: cleared
    FausseVM vm;
    yv::host::STJXAppel appel{&vm, nullptr, 0, 0, &vm};
    EXPECT_EQ(yv::cat::Handler<140>::Call<&CComposanteStandard::Maintenant>(&appel, &compo, nullptr), 0);
    EXPECT_EQ(CodeErreur(compo), 0u);
    ASSERT_EQ(vm.lectures.size(), 4u);
    EXPECT_EQ(vm.lectures[0].nType, 121);
    EXPECT_EQ(vm.lectures[0].texte, L"13050925");
    EXPECT_EQ(vm.lectures[1].nType, 26);
    EXPECT_EQ(vm.lectures[1].dateHeure.VersChaine(), L"20240315130509250");
    EXPECT_EQ(vm.lectures[2].nType, 24);
    EXPECT_EQ(vm.lectures[2].texte, L"20240315");
    EXPECT_EQ(vm.lectures[3].nType, 25);
    EXPECT_EQ(vm.lectures[3].texte, L"130509250");
    // The readings go out in positions 0 to 3 in order, and all of them agree on one clock
    // reading.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vm.lectures[i].nIndex, i);
    EXPECT_EQ(vm.nTypeResultat, 140);
    EXPECT_EQ(vm.hRecu, &vm.nHandle);
}

// ------------------------------------------------------------------ calendar component stand-in
// Converts between zones of a fixed offset (whole hours east of UTC) and records the calls.
struct FauxCalendrier : Objet<8> {
    // Offsets are whole hours east of UTC. A name not in the map makes slot 3 or 5 return 0 and
    // leaves the previous offset.
    std::map<std::wstring, int> decalages{{L"UTC", 0}, {L"Asia/Tokyo", 9}, {L"America/Lima", -5}};
    std::vector<std::string> appels;
    int nSource = 0, nCible = 0;
    CDateTimeBase valeur;
    int nLiberations = 0;

    FauxCalendrier() {
        Pose(
            1, +[](FauxCalendrier* s) -> intptr_t { return ++s->nLiberations, 0; });
        Pose(
            3, +[](FauxCalendrier* s, const wchar_t* z) -> int {
                s->appels.push_back("source");
                auto i = s->decalages.find(z);
                return i == s->decalages.end() ? 0 : (s->nSource = i->second, 1);
            });
        Pose(
            4, +[](FauxCalendrier* s, const void* v) -> int {
                s->appels.push_back("valeur");
                std::memcpy(&s->valeur, v, sizeof s->valeur);
                return 1;
            });
        Pose(
            5, +[](FauxCalendrier* s, const wchar_t* z) -> int {
                s->appels.push_back("cible");
                auto i = s->decalages.find(z);
                return i == s->decalages.end() ? 0 : (s->nCible = i->second, 1);
            });
        Pose(
            6, +[](FauxCalendrier* s, void* out) -> int {
                s->appels.push_back("resultat");
                CDateTimeBase r = s->valeur;
                // Moves the stored value by the target offset minus the source offset. From Tokyo
                // (9) to Lima (-5) that is -14 h, so 12:00 on 15 March becomes 22:00 on 14 March.
                r.bDecaleMilli(int64_t{s->nCible - s->nSource} * 3600000);
                std::memcpy(out, &r, sizeof r);
                return 1;
            });
    }
};

struct FauxComposant : Objet<32> {
    FauxCalendrier* pInterface = nullptr;
    FauxComposant() {
        Pose(
            24, +[](FauxComposant* s, CXError*) -> void* { return s->pInterface; });
    }
};

// Slot 7 counts each request and checks the fixed arguments and name it is called with; it returns
// pComposant as given.
struct FausseBoutique : Objet<16> {
    FauxComposant* pComposant = nullptr;  // null: no calendar component
    int nDemandes = 0;
    FausseBoutique() {
        Pose(
            7,
            +[](FausseBoutique* s, intptr_t a, intptr_t b, const wchar_t* nom, CXError*) -> void* {
                ++s->nDemandes;
                EXPECT_EQ(a, 76);
                EXPECT_EQ(b, 59);
                EXPECT_STREQ(nom, L"DovuridIvavuvu");
                return s->pComposant;
            });
    }
};

class Fuseaux : public Liaison {
  protected:
    void SetUp() override {
        Liaison::SetUp();
        // ms_piLibShop is a static seen by every test, so the previous value is saved here and
        // restored in TearDown.
        m_pAncienneBoutique = CInformationDLL::ms_piLibShop;
        CInformationDLL::ms_piLibShop = &m_boutique;
        m_composant.pInterface = &m_calendrier;
    }
    void TearDown() override {
        CInformationDLL::ms_piLibShop = m_pAncienneBoutique;
        Liaison::TearDown();
    }
    static CDateTime DH(std::wstring_view s) {
        CDateTime d;
        d.nDepuisChaine(s);
        return d;
    }
    FauxCalendrier m_calendrier;
    FauxComposant m_composant;
    FausseBoutique m_boutique;
    void* m_pAncienneBoutique = nullptr;
};

TEST_F(Fuseaux, ConversionsParLeComposantCalendrier) {
    // Lima, pinned as TZ, is the local zone: the calendar gets -5 as the target of
    // FuseauVersLocale and as the source of LocaleVersFuseau.
    HorlogeFixe h(0, "America/Lima");  // the local zone, by its name
    m_boutique.pComposant = &m_composant;
    {
        CComposanteStandard compo;
        const auto r = compo.DateHeureFuseauVersLocale(DH(L"20240315120000000"), L"Asia/Tokyo");
        EXPECT_EQ(CodeErreur(compo), 0u);
        EXPECT_STREQ(r.pszGet(), L"20240314220000000");
        // Source, value and target are set before the result is asked for.
        const std::vector<std::string> ordre{"source", "valeur", "cible", "resultat"};
        EXPECT_EQ(m_calendrier.appels, ordre);
        EXPECT_EQ(m_calendrier.nSource, 9);
        EXPECT_EQ(m_calendrier.nCible, -5);

        // Going from Lima to UTC adds five hours, so 23:00:00.500 on 15 March becomes 04:00:00.500
        // on 16 March with the milliseconds kept.
        const auto l = compo.DateHeureLocaleVersFuseau(DH(L"20240315230000500"), L"UTC");
        EXPECT_STREQ(l.pszGet(), L"20240316040000500");
        EXPECT_EQ(m_boutique.nDemandes, 1);  // obtained once, then kept

        // A zone the component does not know: no result.
        EXPECT_STREQ(compo.DateHeureLocaleVersFuseau(DH(L"20240315"), L"Mars/Olympus").pszGet(),
                     L"");
        // Cleared before the next case so each code belongs to its own call.
        EXPECT_EQ(CodeErreur(compo), 80051u);
        compo.RAZError();
        EXPECT_STREQ(compo.DateHeureFuseauVersLocale(DH(L"20240315"), L"").pszGet(), L"");
        EXPECT_EQ(CodeErreur(compo), 81865u);
        compo.RAZError();
        // An empty date-time is not converted.
        EXPECT_STREQ(compo.DateHeureFuseauVersLocale(CDateTime{}, L"UTC").pszGet(), L"");
        EXPECT_EQ(CodeErreur(compo), 80051u);
        // The interface is still held while the component lives; leaving the block releases it
        // through slot 1 once.
        EXPECT_EQ(m_calendrier.nLiberations, 0);
    }
    EXPECT_EQ(m_calendrier.nLiberations, 1);  // released with the component
}

TEST_F(Fuseaux, SansComposantCalendrier) {
    HorlogeFixe h(0, "UTC");
    CComposanteStandard compo;
    // The shop is installed but returns no component, so the result is empty and 80051 is raised.
    EXPECT_STREQ(compo.DateHeureFuseauVersLocale(DH(L"20240315"), L"Asia/Tokyo").pszGet(), L"");
    EXPECT_EQ(CodeErreur(compo), 80051u);
    // With no shop at all the same error is raised; TearDown puts the saved shop back.
    CInformationDLL::ms_piLibShop = nullptr;
    compo.RAZError();
    EXPECT_STREQ(compo.DateHeureLocaleVersFuseau(DH(L"20240315"), L"Asia/Tokyo").pszGet(), L"");
    EXPECT_EQ(CodeErreur(compo), 80051u);
}

// The clock setters raise the check's own error for an invalid value, and the clock error with
// the system's error number and text for a refused change; the clock stays as it was.
TEST(ReglageHorloge, ErreursLevees) {
    HorlogeFixe h(Utc(2024, 3, 15, 12, 0, 0), "UTC0");
    CComposanteStandard compo;
    CDateTime impossible;
    // Packs the year in the high 16 bits, the month in bits 8 to 15 and the day in the low 8 bits.
    impossible.m_dwDate = (2023u << 16) | (2u << 8) | 30u;  // 30 February 2023
    const struct {
        const char* nom;
        std::function<void()> appel;
        uint32_t nCode;
    } cas[] = {
        {"HeureSys 99:99", [&] { compo.HeureSys(L"99:99"); }, 80128},
        {"HeureSys 2500", [&] { compo.HeureSys(L"2500"); }, 80131},
        {"DateSys 20230229", [&] { compo.DateSys(L"20230229"); }, 80127},
        {"DateHeureSys text", [&] { compo.DateHeureSys(L"20240315126100"); }, 80130},
        {"DateHeureSys value", [&] { compo.DateHeureSys(impossible); }, 80126},
    };
    for (const auto& c : cas) {
        // Clearing first makes each expected code the one its own call raised.
        compo.RAZError();
        c.appel();
        EXPECT_EQ(CodeErreur(compo), c.nCode) << c.nom;
        EXPECT_STRNE(compo.pclGetError()->pszGetUserMessage(), L"") << c.nom;
    }
    EXPECT_EQ(HorlogeFixe::s_nReglages, 0);

    HorlogeFixe::s_nRefus = EPERM;
    compo.RAZError();
    compo.HeureSys(L"0815");
    EXPECT_EQ(CodeErreur(compo), 81902u);
    EXPECT_EQ(compo.pclGetError()->dwGetSystemErrorCode(), uint32_t(EPERM));
    EXPECT_STRNE(compo.pclGetError()->pszGetSystemErrorMessage(), L"");
    EXPECT_EQ(HorlogeFixe::s_nReglages, 0);
}
