// A French phonetic key: words that sound alike get the same key ("pharmacie" and "farmassi"
// both give FARMASI).  The text is upper-cased without accents, then rewritten by a fixed
// series of rules on word endings, letter groups and doubled letters (the list is in
// phonetique_core.cpp, in the order it is applied).  Characters from U+0100 up pass unchanged.
#pragma once

#include <string>
#include <string_view>

namespace yv::phonetique {

std::wstring Cle(std::wstring_view texte);

}  // namespace yv::phonetique
