// The process class: the object and the handlers the class descriptor points at.
//
// Handler arguments: the constructor takes none and hands the new object to the host through
// the result slot (type code 111, the object's address).  A getter receives the object as its
// first argument and hands the value over with the property's type code; a setter receives the
// object and a pointer to the value as text (a pointer to a wide string): numbers are read from
// it, and booleans are true for "1", "true" and "vrai" in any case.  The type-description handler
// performs the object-model operations (release, copy, reset) named by its first argument.
#include "system/process_class.h"

#include <cwctype>

#include "frame/catalogue.h"
#include "frame/composante.h"

CObjetProcessus* CObjetProcessus::s_pclCreeObjet() {
    return new CObjetProcessus;
}

void CObjetProcessus::RAZObjet() {
    m_sExecutable.clear();
    m_sLigneDeCommande.clear();
    m_sLogin.clear();
    m_sMotDePasse.clear();
    m_sRepertoire.clear();
    m_sNomMachine.clear();
    m_bInteractif = false;
    m_nPID = 0;
    m_nValeurDeRetour = 0;
}

void CObjetProcessus::SetExecutable(std::wstring_view valeur) {
    while (!valeur.empty() && valeur.front() == L' ') valeur.remove_prefix(1);
    while (!valeur.empty() && valeur.back() == L' ') valeur.remove_suffix(1);
    if (valeur.size() > 1 && valeur.front() == L'"') {
        size_t fin = valeur.find(L'"', 1);
        if (fin != std::wstring_view::npos) {
            m_sExecutable = valeur.substr(1, fin - 1);
            std::wstring_view reste = valeur.substr(fin + 1);
            while (!reste.empty() && reste.front() == L' ') reste.remove_prefix(1);
            m_sLigneDeCommande = reste;
            return;
        }
    }
    size_t espace = valeur.size() > 1 ? valeur.find(L' ', 1) : std::wstring_view::npos;
    if (espace != std::wstring_view::npos) {
        m_sExecutable = valeur.substr(0, espace);
        std::wstring_view reste = valeur.substr(espace + 1);
        while (!reste.empty() && reste.front() == L' ') reste.remove_prefix(1);
        m_sLigneDeCommande = reste;
        return;
    }
    m_sExecutable = valeur;
}

namespace yv::cat {

namespace {

using host::STJXAppel;
constexpr int kTypeObjet = 111;

CObjetProcessus* Objet(void** ppArgs) {
    return static_cast<CObjetProcessus*>(ppArgs[0]);
}
const wchar_t* Chaine(void** ppArgs) {
    const wchar_t* psz = *static_cast<const wchar_t* const*>(ppArgs[1]);
    return psz ? psz : L"";
}
bool Booleen(void** ppArgs) {
    std::wstring texte = Chaine(ppArgs);
    for (auto& c : texte) c = static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
    return texte == L"1" || texte == L"true" || texte == L"vrai";
}

int RendChaine(STJXAppel* pAppel, const std::wstring& s) {
    CXYString<wchar_t> resultat(s.c_str());
    host::vm::Resultat(pAppel, &resultat, host::kTypeString);
    return 0;
}
int RendEntier(STJXAppel* pAppel, int32_t n, int nCode) {
    host::vm::Resultat(pAppel, &n, nCode);
    return 0;
}

}  // namespace

int JXL_CObjetProcessus_Constructeur(STJXAppel* pAppel, CComposanteStandard*, void**) {
    CObjetProcessus* p = CObjetProcessus::s_pclCreeObjet();
    host::vm::Resultat(pAppel, &p, kTypeObjet);
    return 0;
}

int JXL_CObjetProcessus_Type(STJXAppel*, CComposanteStandard*, void** ppArgs) {
    int32_t nOperation = *static_cast<const int32_t*>(ppArgs[0]);
    auto* p = static_cast<CObjetProcessus*>(ppArgs[1]);
    if (!p) return 0;
    switch (nOperation) {
        case kObjetLibere:
            p->Release();
            break;
        case kObjetCopie:
            if (ppArgs[2]) p->CopieObjet(*static_cast<const CObjetProcessus*>(ppArgs[2]));
            break;
        case kObjetRAZ:
            p->RAZObjet();
            break;
        default:
            break;
    }
    return 0;
}

#define YV_PROP_CHAINE(Nom, Lecture, Ecriture)                                      \
    int JXL_CObjetProcessus_G_##Nom(STJXAppel* a, CComposanteStandard*, void** v) { \
        return RendChaine(a, Objet(v)->Lecture());                                  \
    }                                                                               \
    int JXL_CObjetProcessus_S_##Nom(STJXAppel*, CComposanteStandard*, void** v) {   \
        Objet(v)->Ecriture(Chaine(v));                                              \
        return 0;                                                                   \
    }

YV_PROP_CHAINE(Executable, Executable, SetExecutable)
YV_PROP_CHAINE(LigneDeCommande, LigneDeCommande, SetLigneDeCommande)
YV_PROP_CHAINE(LoginExecution, Login, SetLogin)
YV_PROP_CHAINE(RepertoireDeTravail, Repertoire, SetRepertoire)
YV_PROP_CHAINE(NomMachine, NomMachine, SetNomMachine)
#undef YV_PROP_CHAINE

int JXL_CObjetProcessus_S_MotDePasseExecution(STJXAppel*, CComposanteStandard*, void** v) {
    Objet(v)->SetMotDePasse(Chaine(v));
    return 0;
}

int JXL_CObjetProcessus_G_PID(STJXAppel* a, CComposanteStandard*, void** v) {
    return RendEntier(a, Objet(v)->nPID(), host::kTypeInt);
}
// Forced write of the identifier: nothing is launched here, the identifier stays 0.
int JXL_CObjetProcessus_S_PID(STJXAppel*, CComposanteStandard*, void**) {
    return 0;
}

int JXL_CObjetProcessus_G_ValeurDeRetour(STJXAppel* a, CComposanteStandard*, void** v) {
    return RendEntier(a, Objet(v)->nValeurDeRetour(), host::kTypeInt);
}
int JXL_CObjetProcessus_S_ValeurDeRetour(STJXAppel*, CComposanteStandard*, void**) {
    return 0;
}

int JXL_CObjetProcessus_G_ExecutionInteractive(STJXAppel* a, CComposanteStandard*, void** v) {
    return RendEntier(a, Objet(v)->bInteractif() ? 1 : 0, host::kTypeBool);
}
int JXL_CObjetProcessus_S_ExecutionInteractive(STJXAppel*, CComposanteStandard*, void** v) {
    Objet(v)->SetInteractif(Booleen(v));
    return 0;
}

int JXL_CObjetProcessus_G_ExecutionEnCours(STJXAppel* a, CComposanteStandard*, void** v) {
    return RendEntier(a, Objet(v)->bExecutionEnCours() ? 1 : 0, host::kTypeBool);
}

}  // namespace yv::cat
