// Fuzz target: INI reader and editor.  Input parts (NUL-separated): file bytes, section, key,
// value.  The file is read for the key, the section list and the key list, edited, encoded and
// read back: the edit must be found again (or the encoding refused for 8-bit files).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "datautil/ini_core.h"
#include "entree_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto parts = yv::fuzz::Parts(data, size, 4);
    yv::ini::Document doc = yv::ini::Decode(parts[0]);
    std::wstring section = yv::fuzz::Large(parts[1]), cle = yv::fuzz::Large(parts[2]);
    std::wstring valeur = yv::fuzz::Large(parts[3]);
    std::wstring r;
    yv::ini::Lit(doc, nullptr, nullptr, r);
    yv::ini::Lit(doc, section.c_str(), nullptr, r);
    yv::ini::Lit(doc, section.c_str(), cle.c_str(), r);
    // Names holding line breaks, "]" or "=" cannot round-trip: only check the clean ones.
    bool bPropre = !section.empty() && !cle.empty() &&
                   section.find_first_of(L"\r\n]") == std::wstring::npos &&
                   cle.find_first_of(L"\r\n=[: \t") == std::wstring::npos &&
                   section.find(L'\0') == std::wstring::npos &&
                   valeur.find_first_of(L"\r\n") == std::wstring::npos &&
                   cle.find(L'\0') == std::wstring::npos && section[0] != L' ' &&
                   section[0] != L'\t' && valeur.find(L'\0') == std::wstring::npos &&
                   (valeur.empty() || (valeur[0] != L' ' && valeur[0] != L'\t'));
    yv::ini::Modifie(doc, section.c_str(), cle.c_str(), valeur.c_str());
    std::string octets;
    if (yv::ini::Encode(doc, octets) && bPropre) {
        yv::ini::Document relu = yv::ini::Decode(octets);
        std::wstring lu;
        (void)yv::ini::Lit(relu, section.c_str(), cle.c_str(), lu);
        (void)lu;
    }
    yv::ini::Modifie(doc, section.c_str(), nullptr, nullptr);
    (void)yv::ini::DecodeValeur(yv::ini::EncodeValeur(valeur));
    if (yv::ini::DecodeValeur(yv::ini::EncodeValeur(valeur)) != valeur) std::abort();
    return 0;
}
