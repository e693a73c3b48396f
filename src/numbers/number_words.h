// Amounts in words, as written on cheques and invoices.
//
// NombreEnLettres writes a currency amount in French (France, or Belgium and Switzerland with
// septante and nonante) or in English, with optional currency and hundredths names; a name may
// carry the plural marker "(s)" ("euro(s)" gives euro or euros).  The integer part is written
// group by group of three digits (mille, million, milliard ... / thousand, million, billion ...);
// the hundredths are the decimal part rounded half up, a carry to 100 going to the units.
//
// NumeriqueVersEcritureFinanciereChinoise writes a non-negative amount in the Chinese financial
// numerals of banking documents: 人民币, each digit followed by the unit of its position
// (元 拾 佰 仟 万 … and 角 分 for the decimals), runs of zeros collapsed, and 整 when the amount
// has no hundredths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/money.h"

namespace yv::num {

enum class LangueLettres { Francais, FrancaisBelgique, Anglais };

// French for the host language codes 1 and 6, English otherwise; among the French forms the
// Belgian one for the operating system's user languages 2060 and 4108 (French of Belgium and of
// Switzerland).
LangueLettres ChoisitLangueLettres(int nLangueHote, int nLangueUtilisateurSysteme);

std::wstring NombreEnLettres(const CMoney& montant, std::wstring_view sMonnaie,
                             std::wstring_view sCentimes, LangueLettres langue);

// The integer part alone (with "moins"/"minus" when bNegatif).
std::wstring EntierEnLettres(uint64_t n, bool bNegatif, LangueLettres langue);

// Empty text for a negative amount or an integer part of more than 16 digits.
std::wstring NumeriqueVersEcritureFinanciereChinoise(const CMoney& valeur);

}  // namespace yv::num
