// The errors of the directory, copy, split and search functions, with the types of their
// messages' parameters (texts in files/messages.txt, message = code - 50000).
#pragma once

#include "frame/kit.h"

namespace yv::files::erreurs_rep {

using kit::Message;

inline constexpr Message<int32_t> kHandleInvalide{80022, 30022};  // fCherche: the handle
inline constexpr Message<int32_t> kPartiesChemin{80042};          // fExtraitChemin: the parts asked
inline constexpr Message<const wchar_t*, int32_t> kNomTropLong{80058};  // the name, the limit
inline constexpr Message<> kNomVide{80059};
inline constexpr Message<const wchar_t*> kOuverture{80060};                 // the file
inline constexpr Message<const wchar_t*> kRepInvalide{80062};               // the directory
inline constexpr Message<const wchar_t*> kSuppressionRep{80063};            // the directory
inline constexpr Message<const wchar_t*, const wchar_t*> kCopieRep{80064};  // source, destination
inline constexpr Message<const wchar_t*, const wchar_t*> kCopie{80065};     // source, destination
inline constexpr Message<const wchar_t*> kJokerDestination{80066};          // the destination
// 80067 is shared with the handle functions, whose text speaks of files only.
inline constexpr Message<const wchar_t*> kSourceAbsente{80067, 28307};  // the source
// The same code with the handle functions' own text, for a file that must be a regular file.
inline constexpr Message<const wchar_t*> kPasUnFichier{80067};  // the file
inline constexpr Message<const wchar_t*> kRepNonVide{80068};    // the directory
inline constexpr Message<int32_t> kOptionsSuppression{80404};
inline constexpr Message<int32_t, int32_t> kCheminTropLong{81834};  // the limit, the length
inline constexpr Message<const wchar_t*, const wchar_t*> kTaillePartie{
    81848};                                                      // the source, the size
inline constexpr Message<const wchar_t*> kLectureCourte{81849};  // the source
inline constexpr Message<const wchar_t*, const wchar_t*> kPartieExiste{
    81850};  // the source, the part
inline constexpr Message<const wchar_t*, const wchar_t*> kTropDeParties{
    81851};                                                              // parts needed, the limit
inline constexpr Message<const wchar_t*> kTroncature{81852};             // the source
inline constexpr Message<const wchar_t*> kTaillePartieIllisible{81853};  // the part
inline constexpr Message<const wchar_t*> kAucunePartie{81854};           // the first part's name
inline constexpr Message<const wchar_t*> kDestinationExiste{81855};
inline constexpr Message<const wchar_t*> kCreationDestination{81856};
inline constexpr Message<const wchar_t*> kOuverturePartie{81857};
inline constexpr Message<const wchar_t*> kCopiePartie{81858};
inline constexpr Message<const wchar_t*, const wchar_t*> kTropDePartiesJointes{
    81859};                                                    // parts found, the limit
inline constexpr Message<const wchar_t*> kSuppression{81860};  // the file left behind
inline constexpr Message<const wchar_t*, int32_t> kNomDecoupeTropLong{
    81861};                                                          // the name, the limit
inline constexpr Message<const wchar_t*> kEspaceInsuffisant{81862};  // the directory
inline constexpr Message<const wchar_t*> kEspaceIllisible{81863};    // the directory
inline constexpr Message<const wchar_t*> kBaseSansNom{81864};        // the base

}  // namespace yv::files::erreurs_rep
