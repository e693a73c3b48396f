// The size of a text on a fixed-cell display (a terminal): its width is the widest line in
// cells, its height the number of lines.  Wide East Asian characters and emoji take two cells,
// combining marks and controls none, a tab runs to the next multiple of 8.  Lines end at LF
// (a CR before it belongs to the end of line); an empty text measures 0 by 0.  The font a
// program names does not change a cell.
#pragma once

#include <cstdint>
#include <string_view>

namespace yv::mesure {

int nCellules(wchar_t c);
int32_t nLargeur(std::wstring_view texte);
int32_t nHauteur(std::wstring_view texte);

}  // namespace yv::mesure
