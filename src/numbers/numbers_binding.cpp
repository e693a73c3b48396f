// Language settings and variant reading for the number and money functions (see
// numbers_binding.h).
#include "numbers/numbers_binding.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "abi/information.h"
#include "frame/module.h"
#include "numbers/sizes.h"
#include "runtime/any.h"
#include "runtime/unicode.h"

namespace yv::num {
namespace {

using namespace yv::rt;

// The C library's separator strings are multibyte text of the locale, taken as UTF-8.
wchar_t PremierCaractere(const char* psz) {
    // Returns 0 for a null or empty string; callers treat 0 as no separator, or keep their
    // default.
    return psz && *psz ? UTF8FirstChar(psz) : 0;
}

std::wstring Texte(const wchar_t* psz) {
    return psz ? std::wstring(psz) : std::wstring();
}

// These are the variant type codes taken as text, both when reading text and when choosing the
// text path for a number.
bool TypeTexte(uint8_t t) {
    return (t >= 16 && t <= 23) || t == 81 || t == 110 || t == 134;
}

// Shortest text that reads back to the same real.
std::wstring TexteReel(double d) {
    if (!std::isfinite(d)) return {};
    char buf[32];
    auto fin = std::to_chars(buf, buf + sizeof buf, d).ptr;
    return std::wstring(buf, fin);
}

// Copies the value's ten raw bytes; it is used only once the type is kAnyCY.
CMoney MonetaireStocke(const CAny& a) {
    CMoney m;
    std::memcpy(&m, a.pValeur(), sizeof m);
    return m;
}

}  // namespace

const host::STInfoLangue* pstLangueAppel(const host::STJXAppel* pAppel) {
    return pAppel ? host::vm::pstInfoLangue(pAppel) : nullptr;
}

// System separators always come from the C library's locale. The other settings come from the
// host's language information when the call has it, and otherwise from the locale's money fields.
ReglagesNumeriques ReglagesAppel(const host::STJXAppel* pAppel) {
    ReglagesNumeriques r;
    const lconv* lc = std::localeconv();
    if (const wchar_t c = PremierCaractere(lc->decimal_point)) r.cDecimalSysteme = c;
    r.cMillierSysteme = PremierCaractere(lc->thousands_sep);
    r.bProduit30 = CInformationDLL::ms_nCodeProduitExecution == 30;
    if (const host::STInfoLangue* l = pstLangueAppel(pAppel)) {
        r.bLangue = true;
        const std::wstring dec = Texte(l->pszSeparateurDecimal);
        r.cDecimalLangue = dec.empty() ? L'.' : dec[0];
        const std::wstring mil = Texte(l->pszSeparateurMillier);
        r.cMillierLangue = mil.empty() ? 0 : mil[0];
        r.sSymboleMonetaire = Texte(l->pszSymboleMonetaire);
        r.bSymboleAvant = l->bSymboleAvant != 0;
        // A count outside 0 to 20 keeps the default.
        if (l->nDecimalesMonetaires >= 0 && l->nDecimalesMonetaires <= 20)
            r.nDecimalesMonetaires = l->nDecimalesMonetaires;
        r.sUnitesTaille = Texte(l->pszUnitesTaille);
    } else {
        // Money presentation of the C library's locale (none in the "C" locale).
        if (wchar_t* s = UTF8ToWide(lc->currency_symbol)) {
            r.sSymboleMonetaire = s;
            free(s);
        }
        r.bSymboleAvant = lc->p_cs_precedes == 1;
        // In the "C" locale both fields are CHAR_MAX, so the symbol counts as spaced.
        r.bEspaceSymbole = lc->p_sep_by_space != 0 || lc->p_cs_precedes == CHAR_MAX;
        if (lc->frac_digits != CHAR_MAX) r.nDecimalesMonetaires = lc->frac_digits;
    }
    return r;
}

// Without host information, internal language 9 maps to code 2 and anything else to code 1, with
// user language 1036, so the Belgian form is never chosen on that path.
LangueLettres LangueLettresAppel(const host::STJXAppel* pAppel) {
    constexpr int kLangueFrancais = 1, kLangueAnglais = 2;
    constexpr int kInterneAnglais = 9;  // the host's internal language number for English
    constexpr int kFrancaisDeFrance = 1036;
    if (const host::STInfoLangue* l = pstLangueAppel(pAppel))
        return ChoisitLangueLettres(l->nLangue, l->nLangueUtilisateur);
    const int nLangue =
        CInformationDLL::ms_nLangueInterne == kInterneAnglais ? kLangueAnglais : kLangueFrancais;
    return ChoisitLangueLettres(nLangue, kFrancaisDeFrance);
}

// The call is unused. The text comes from resource string 25202, freed after copying, or from
// kUnitesTailleEN when that string is missing or empty.
std::wstring UnitesTailleAppel(const host::STJXAppel*) {
    constexpr uint32_t kMessageUnites = 25202;
    std::wstring unites;
    if (wchar_t* psz = DLLRES_pszLoadString(&gstMyModuleInfo8, kMessageUnites)) {
        unites = psz;
        free(psz);
    }
    return unites.empty() ? std::wstring(kUnitesTailleEN) : unites;
}

// Tries the wide pointer, then the narrow one converted to wide, then a single wide character,
// then the host's string fill, where a status above 99 is a failure. Non-text types return false.
bool bTexteVariant(const CAny& a, std::wstring& texte) {
    texte.clear();
    const uint8_t t = a.nGetType();
    if (!TypeTexte(t)) return false;
    const wchar_t* pw = nullptr;
    if (a.nGetPCWSTR(&pw) == 0) {
        if (pw) texte = pw;
        return true;
    }
    const char* pa = nullptr;
    if (a.nGetPCASTR(&pa) == 0) {
        CXYString<wchar_t> w;
        if (pa && w.nAffecteConversion(pa) != 0) return false;
        texte.assign(w.pszGet(), size_t(w.nGetLength()));
        return true;
    }
    if (t == kAnyCarW) {
        texte.assign(1, a.pImpl()->Lit<wchar_t>());
        return true;
    }
    CXYString<wchar_t> w;
    if (a.__nFillString(w) > 99) return false;
    texte.assign(w.pszGet(), size_t(w.nGetLength()));
    return true;
}

// nEntier is set whenever nGetINT succeeds. The other fields are filled by type. A text type
// without a 64-bit integer returns early, skipping the real.
ValeurNumerique LitValeurNumerique(const CAny& a) {
    ValeurNumerique v;
    v.nType = a.nGetType();
    int32_t n32 = 0;
    if (a.nGetINT(&n32) == 0) {
        v.bEntier = true;
        v.nEntier = n32;
    }
    int64_t n64 = 0;
    uint64_t u64 = 0;
    double d = 0;
    bool bTexteLocal = true;  // the text form is computed here rather than by the host
    switch (v.nType) {
        case kAnyUI8:
        case kAnyUIX:
            a.nGetBitField_64(&u64);
            v.nEntier64 = int64_t(u64);
            v.dReel = double(u64);
            v.sTexte = std::to_wstring(u64);
            break;
        case kAnyCY: {
            // Money gives a real and the shortest text, but no 64-bit integer.
            const CMoney m = MonetaireStocke(a);
            v.dReel = dMonetaireVersDouble(m);
            v.sTexte = MonetaireVersChaineW(m);
            break;
        }
        case kAnyR4:
        case kAnyR8:
            a.nGetREAL(&d);
            v.dReel = d;
            bTexteLocal = false;
            break;
        default:
            if (a.nGetINT_64(&n64) == 0) {
                v.nEntier64 = n64;
                v.dReel = double(n64);
                v.sTexte = std::to_wstring(n64);
            } else if (TypeTexte(uint8_t(v.nType))) {
                v.bTexte = bTexteVariant(a, v.sTexte);
                return v;
            } else {
                CAny reel(a);
                // The real comes from a host cast to kAnyR8, accepted at status 99 or below.
                if (reel.__nCastTo(kAnyR8) <= 99 && reel.nGetREAL(&d) == 0) v.dReel = d;
                bTexteLocal = false;
            }
            break;
    }
    if (bTexteLocal) {
        v.bTexte = true;
        return v;
    }
    // Reals and other types: the host's own text form when it has a conversion service.
    CXYString<wchar_t> w;
    // The host's text is preferred. Reals without it fall back to TexteReel, and an empty result
    // leaves bTexte false.
    if (a.__nFillString(w) <= 99) {
        v.bTexte = true;
        v.sTexte.assign(w.pszGet(), size_t(w.nGetLength()));
    } else if (v.nType == kAnyR4 || v.nType == kAnyR8) {
        v.sTexte = TexteReel(v.dReel);
        v.bTexte = !v.sTexte.empty();
    }
    return v;
}

// m starts at zero and each converter keeps its destination on failure, so a false return leaves m
// at 0. The reading order is exact stored forms, then integers, then text, then a host cast that
// must yield kAnyCY.
bool bLitMonetaire(const CAny& a, CMoney& m) {
    m = CMoney{};
    int64_t n64 = 0;
    uint64_t u64 = 0;
    double d = 0;
    std::wstring texte;
    switch (a.nGetType()) {
        case kAnyCY:
            m = MonetaireStocke(a);
            return true;
        case kAnyUI8:
        case kAnyUIX:
            a.nGetBitField_64(&u64);
            return pstTresLongSansSigneVersMonetaire(m, u64) != nullptr;
        case kAnyR4:
        case kAnyR8:
            a.nGetREAL(&d);
            // Infinities and NaN are rejected before the conversion through "%.6f" text.
            return std::isfinite(d) && pstDoubleVersMonetaire(m, d) != nullptr;
        default:
            break;
    }
    if (a.nGetINT_64(&n64) == 0) return pstTresLongVersMonetaire(m, n64) != nullptr;
    if (bTexteVariant(a, texte))
        return pstChaineVersMonetaire(m, std::wstring_view(texte)) != nullptr;
    CAny c(a);
    if (c.__nCastTo(kAnyCY) > 99 || c.nGetType() != kAnyCY) return false;
    m = MonetaireStocke(c);
    return true;
}

}  // namespace yv::num
