// The errors of the directory, copy, split and search functions, with the types of their
// messages' parameters (texts in files/messages.txt, message = code - 50000).
#pragma once

#include "frame/kit.h"

namespace yv::files::erreurs_rep {

using kit::Message;
using Texte = const wchar_t*;

inline constexpr Message<int32_t> kHandleInvalide{80022};      // fCherche: the handle
inline constexpr Message<int32_t> kPartiesChemin{80042};       // fExtraitChemin: the parts asked
inline constexpr Message<Texte, int32_t> kNomTropLong{80058};  // the name, the limit
inline constexpr Message<> kNomVide{80059};
inline constexpr Message<Texte> kOuverture{80060};         // the file
inline constexpr Message<Texte> kRepInvalide{80062};       // the directory
inline constexpr Message<Texte> kSuppressionRep{80063};    // the directory
inline constexpr Message<Texte, Texte> kCopieRep{80064};   // source, destination
inline constexpr Message<Texte, Texte> kCopie{80065};      // source, destination
inline constexpr Message<Texte> kJokerDestination{80066};  // the destination
// 80067 is shared with the handle functions, whose text speaks of files only.
inline constexpr Message<Texte> kSourceAbsente{80067, 28307};  // the source
inline constexpr Message<Texte> kRepNonVide{80068};            // the directory
inline constexpr Message<int32_t> kOptionsSuppression{80404};
inline constexpr Message<int32_t, int32_t> kCheminTropLong{81834};  // the limit, the length
inline constexpr Message<Texte, Texte> kTaillePartie{81848};        // the source, the size
inline constexpr Message<Texte> kLectureCourte{81849};              // the source
inline constexpr Message<Texte, Texte> kPartieExiste{81850};        // the source, the part
inline constexpr Message<Texte, Texte> kTropDeParties{81851};       // parts needed, the limit
inline constexpr Message<Texte> kTroncature{81852};                 // the source
inline constexpr Message<Texte> kTaillePartieIllisible{81853};      // the part
inline constexpr Message<Texte> kAucunePartie{81854};               // the first part's name
inline constexpr Message<Texte> kDestinationExiste{81855};
inline constexpr Message<Texte> kCreationDestination{81856};
inline constexpr Message<Texte> kOuverturePartie{81857};
inline constexpr Message<Texte> kCopiePartie{81858};
inline constexpr Message<Texte, Texte> kTropDePartiesJointes{81859};  // parts found, the limit
inline constexpr Message<Texte> kSuppression{81860};                  // the file left behind
inline constexpr Message<Texte, int32_t> kNomDecoupeTropLong{81861};  // the name, the limit
inline constexpr Message<Texte> kEspaceInsuffisant{81862};            // the directory
inline constexpr Message<Texte> kEspaceIllisible{81863};              // the directory
inline constexpr Message<Texte> kBaseSansNom{81864};                  // the base

}  // namespace yv::files::erreurs_rep
