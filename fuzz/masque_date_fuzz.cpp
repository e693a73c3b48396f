// Fuzz target: date and time masks, formatting and reading (masque.h, masque_relatif.h and the
// display-text functions of operations.h), with French and English language information.
// Input: one parameter byte, then mask NUL value NUL value form.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "datetime/masque.h"
#include "datetime/masque_relatif.h"
#include "datetime/operations.h"
#include "entree_fuzz.h"

namespace {

using namespace yv::dt;

// Sets French names plus a JJ/MM/AAAA date mask and an HH:MM:SS time mask; no abbreviated day
// names are set.
InfoLangue Francais() {
    InfoLangue i;
    i.jours = {L"dimanche", L"lundi", L"mardi", L"mercredi", L"jeudi", L"vendredi", L"samedi"};
    i.mois = {L"janvier", L"février", L"mars",      L"avril",   L"mai",      L"juin",
              L"juillet", L"août",    L"septembre", L"octobre", L"novembre", L"décembre"};
    i.moisAbreges = {L"janv.", L"févr.", L"mars",  L"avr.", L"mai",  L"juin",
                     L"juil.", L"août",  L"sept.", L"oct.", L"nov.", L"déc."};
    i.masqueDate = L"JJ/MM/AAAA";
    i.masqueHeure = L"HH:MM:SS";
    return i;
}

// Sets English names with system-style formats; unlike the French set, it gives abbreviated days
// but no abbreviated months or masks.
InfoLangue Anglais() {
    InfoLangue i;
    i.jours = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"};
    i.mois = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
              L"July",    L"August",   L"September", L"October", L"November", L"December"};
    i.joursAbreges = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
    i.formatDateSysteme = L"M/d/yyyy";
    i.formatHeureSysteme = L"h:mm:ss tt";
    return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and kept for the whole run, since each input only reads them.
    static const InfoLangue fr = Francais();
    static const InfoLangue en = Anglais();
    auto parts = yv::fuzz::Parts(data, size, 3);
    // The parameter byte p is taken from the front of the mask part, so the mask is what follows
    // it.
    const uint8_t p = yv::fuzz::Octet(parts[0]);
    const std::wstring masque = yv::fuzz::Large(parts[0]);
    const std::wstring valeur = yv::fuzz::Large(parts[1]);
    const std::wstring forme = yv::fuzz::Large(parts[2]);
    const InfoLangue& info = (p & 1) ? en : fr;
    const bool bDate = (p & 2) == 0;
    // The flags come from p shifted right by two and masked with 0x4F: for example, p = 0xFF gives
    // 0x3F & 0x4F = 0x0F.
    const unsigned flags = (p >> 2) & 0x4F;

    CMasqueDateHeure m(masque, bDate, forme, info);
    std::wstring out;
    m.bFormateEx(valeur, out, flags);
    // When the top bit of p is set, the input form is passed to the reader; otherwise an empty one
    // is passed.
    if (m.DeformateDateHeure(valeur, out, flags, (p & 0x80) ? std::wstring_view(forme) : L"")) {
        // What was read formats again.
        std::wstring texte;
        m.bFormateEx(out, texte, 0);
    }
    // Zero-initialised, so FormateDate gets a defined value even if the text was not read.
    SystemTime st{};
    m.bTexteVersDateHeure(valeur, st, flags);
    m.FormateDate(st, flags);

    CMasqueDateHeureAmelio a(masque, bDate, forme, info);
    a.DeformateDateHeure(valeur, out, flags);

    CMasqueDateHeure::LitForme(valeur, forme, bDate ? Lignes::kTout : Lignes::kHeure);
    // The form read from the value with the mask is written back out in the input form.
    CMasqueDateHeure::EcritForme(CMasqueDateHeure::LitForme(valeur, masque, Lignes::kTout), forme,
                                 Lignes::kTout);

    // The relative phrases are always French, whichever language p selects.
    DateVersChaine(valeur, masque, info, PhrasesRelatives(LangueRelative::kFrancais));
    ChaineVersDate(valeur, masque, info);
    HeureVersChaine(valeur, masque, info);
    ChaineVersHeure(valeur, masque, info);
    NormaliseMasqueLecture(masque, (p & 4) != 0);

    // Relative masks with the patterns taken from the input.
    CMasqueDateHeureRelatif r(
        (p & 8) ? L"UseDateRelativeDurationMask_1sUpper" : L"UseDateRelativeDurationMask", L"",
        forme, info);
    // The relative mask uses one of two fixed pattern names, chosen by bit 3 of p, with an empty
    // second pattern and the input form.
    r.Formate(valeur, out);
    return 0;
}
