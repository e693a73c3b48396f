// Reading lines from a stream, in the stream's own bytes.
//
// Lines are read through the stream's read-ahead (IXStream::bApercu / bAvance), so the stream's
// offset always sits just after what was handed out and other reads and writes may follow.
// A handle's text is either ANSI (one byte per character) or Unicode (UTF-16LE units, counted
// from the start of the line).
//
// - LitLigne: the line ends at the first LF (ANSI) or unit 000A (Unicode); a CR / 000D just
//   before it belongs to the terminator.  A lone CR stays in the line.
// - LitJusquA: the line ends at a separator given in the file's encoding; a separator cut by the
//   end of the read-ahead buffer is still found.
// - LitLigneTexte: CR, LF and CR LF all end a line (the regular-expression line reader).
// Each answers LIGNE with the bytes of the line without its terminator (the last line may have
// none), FIN when the stream is at its end, ECHEC when a read failed (the stream's error says
// why).
#pragma once

#include <string>
#include <string_view>

#include "files/xstream.h"

namespace yv::files {

enum class eLecture { LIGNE, FIN, ECHEC };

eLecture LitLigne(IXStream& clFlux, bool bUnicode, std::string& sLigne);
eLecture LitJusquA(IXStream& clFlux, bool bUnicode, std::string_view sSeparateur,
                   std::string& sLigne);
eLecture LitLigneTexte(IXStream& clFlux, bool bUnicode, std::string& sLigne);

// LitLigne without copying the line when it lies whole in the read-ahead window: `vLigne` then
// views that window and the stream has not moved yet (nAvance > 0); bFinitLigne moves it past
// the line and its terminator, and must come before any other use of the stream.  Otherwise the
// line is copied into sTampon as LitLigne does (the stream has already moved, nAvance is 0).
// The caller can thus use the line before it is consumed: a failure in between loses nothing.
struct SLigneVue {
    std::string_view vLigne;
    size_t nAvance = 0;
};
eLecture LitLigneVue(IXStream& clFlux, bool bUnicode, std::string& sTampon, SLigneVue& l);
bool bFinitLigne(IXStream& clFlux, const SLigneVue& l);

}  // namespace yv::files
