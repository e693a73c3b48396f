// What the number and money functions take from their call, in one place.
//
// Language: the calling program's language record (VM slot 278) gives the decimal and thousands
// separators, the money presentation, the disk-size unit names and the language codes.  Without
// one, the C library's choices (localeconv) stand in for the separators and the money
// presentation, the host's internal language number chooses between French and English, and
// the user language is French of France.
//
// Variants: the cores receive plain values.  The common numeric and text types are read here
// directly; other types go through the host's conversion service, and count as no value when it
// is absent or refuses them.
#pragma once

#include <string>
#include <string_view>

#include "abi/host_api.h"
#include "numbers/money.h"
#include "numbers/number_words.h"
#include "numbers/numeric_format.h"
#include "runtime/xystring.h"

class CAny;

namespace yv::num {

// Language record of the call, null when the host has none (or outside a call).
const host::STInfoLangue* pstLangueAppel(const host::STJXAppel* pAppel);

ReglagesNumeriques ReglagesAppel(const host::STJXAppel* pAppel);
LangueLettres LangueLettresAppel(const host::STJXAppel* pAppel);
// The library's own ";"-separated size unit names (message 25202, six names); the language's
// list, when the host gives one, comes with the settings (ReglagesAppel) and wins.
std::wstring UnitesTailleAppel(const host::STJXAppel* pAppel);

// The variant as NumeriqueVersChaine reads it.
ValeurNumerique LitValeurNumerique(const CAny& valeur);
// Text of a variant of a text type (16-23, 81, 110, 134); false for other types and for a
// text type holding no text.
bool bTexteVariant(const CAny& valeur, std::wstring& texte);
// The variant as a currency value; false when it does not convert.
bool bLitMonetaire(const CAny& valeur, CMoney& m);

// A wide dynamic string holding the text (embedded zeros included).
inline CXYString<wchar_t> Chaine(std::wstring_view texte) {
    return CXYString<wchar_t>(texte.data(), static_cast<int>(texte.size()));
}

}  // namespace yv::num
