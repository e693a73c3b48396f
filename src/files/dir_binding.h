// What the directory, copy and split members share: names from the host's arguments, texts for
// the host, and the few ways they report a failure.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <string>
#include <string_view>

#include "frame/kit.h"
#include "frame/xerror.h"
#include "runtime/xystring.h"

class CJXLibrary;

namespace yv::files {

// A name argument as the system sees it (see paths.h).  8-bit text is read in the current code
// page; a buffer's bytes are taken as they are.
std::string NomArgument(const wchar_t* psz);
std::string NomArgument(const STManipAUB& arg);
std::wstring TexteArgument(const STManipAUB& arg);

// A name argument that holds a zero character (a buffer's zero byte, U+0000 in a string) would
// reach the system cut short at the zero and name another file.  Every function that takes a
// name as a string-or-buffer argument refuses such a name first: bRefuseNomAvecZero raises
// 80067 with the name (the zero shown as U+2400) at level 2 and answers true.
bool bNomAvecZero(const STManipAUB& arg);
bool bRefuseNomAvecZero(CJXLibrary& c, const STManipAUB& arg);

CXYString<wchar_t> TexteHote(std::wstring_view s);
inline CXYString<wchar_t> TexteHote(std::string_view nomSysteme);

// The wide form of a system name, for messages.
std::wstring Affiche(std::string_view nomSysteme);

// Attaches the system error `nErrno` (its number and text) to an error already raised.
void AjouteErreurSysteme(CXError* pclErreur, int nErrno);
// Adds the system's own words for nErrno after the messages already there (nothing for 0).
void AjouteRaisonSysteme(CJXLibrary& c, int nErrno);
// A failed file-system operation: its error (level 2) with the names, then the system error.
template <kit::ParamMessage... Args>
void MessageNiveau2(CJXLibrary& c, const kit::Message<Args...>& m, int nErrno,
                    std::type_identity_t<Args>... args) {
    kit::Leve(c, m, args...);
    AjouteRaisonSysteme(c, nErrno);
}

// A procedure of the calling program named by a parameter of code 67 (the argument holds a
// pointer to its name), looked up through the host.
class CProcedureAppelant {
  public:
    CProcedureAppelant(const CJXLibrary& c, void* pArgument);
    bool bTrouvee() const { return m_pi != nullptr; }
    const wchar_t* pszNom() const { return m_pszNom; }
    // Calls it with (pointer, type code) pairs as for a result (110 the address of a const
    // wchar_t*, 8 of an int32, 31 the CAny itself); answers the type of its result (0 none, 1
    // boolean, 8 integer), -1 when it could not be run, and stores the result's value.
    int nAppelle(std::initializer_list<std::pair<const void*, int>> parametres,
                 int64_t& nResultat) const;

  private:
    const wchar_t* m_pszNom = L"";
    void* m_pi = nullptr;
};

// Failures of file-system operations (codes 28124-28136 are their messages' own numbers; the
// library's own failures take 81910-81915, with the messages 28301-28306).  Parameters: the
// names shown (renaming and moving: the old and the new; reading: the two files).
inline constexpr kit::Message<const wchar_t*, const wchar_t*> kMsgRenommage{28124};
inline constexpr kit::Message<const wchar_t*> kMsgAttributs{28130};
inline constexpr kit::Message<const wchar_t*> kMsgOuvertureRep{28135};
inline constexpr kit::Message<const wchar_t*> kMsgLectureRep{28136};
inline constexpr kit::Message<const wchar_t*> kMsgSuppression{81910, 28301};
inline constexpr kit::Message<const wchar_t*> kMsgCreationRep{81911, 28302};
inline constexpr kit::Message<const wchar_t*> kMsgModification{81912, 28303};
inline constexpr kit::Message<const wchar_t*, const wchar_t*> kMsgDeplacement{81913, 28304};
inline constexpr kit::Message<const wchar_t*, const wchar_t*> kMsgLecture{81914, 28305};
inline constexpr kit::Message<const wchar_t*> kMsgProcedure{81915, 28306};
// An added message, not an error of its own.
inline constexpr uint32_t kMsgErreurInconnue = 4866;  // unknown system error

inline CXYString<wchar_t> TexteHote(std::string_view nomSysteme) {
    return TexteHote(std::wstring_view(Affiche(nomSysteme)));
}

}  // namespace yv::files
