// What the directory, copy and split members share: names from the host's arguments, texts for
// the host, and the few ways they report a failure.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <string>
#include <string_view>

#include "frame/xerror.h"
#include "runtime/xystring.h"

class CJXLibrary;

namespace yv::files {

// A name argument as the system sees it (see paths.h).  8-bit text is read in the current code
// page; a buffer's bytes are taken as they are.
std::string NomArgument(const wchar_t* psz);
std::string NomArgument(const STManipAUB& arg);
std::wstring TexteArgument(const STManipAUB& arg);

CXYString<wchar_t> TexteHote(std::wstring_view s);
inline CXYString<wchar_t> TexteHote(std::string_view nomSysteme);

// The wide form of a system name, for messages.
std::wstring Affiche(std::string_view nomSysteme);

// Attaches the system error `nErrno` (its number and text) to an error already raised.
void AjouteErreurSysteme(CXError* pclErreur, int nErrno);
// A failure described by a message (no user error code) at level 2, with the system error.
void MessageNiveau2(CXError* pclErreur, uint32_t nMessage, int nErrno, ...);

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

// Messages of the directory functions that are not user error codes.
enum : uint32_t {
    kMsgRenommage = 28124,      // %s cannot be renamed to %s
    kMsgAttributs = 28130,      // the attributes of %s cannot be read
    kMsgOuvertureRep = 28135,   // the directory %s cannot be opened
    kMsgLectureRep = 28136,     // the directory %s cannot be read
    kMsgSuppression = 28301,    // %s cannot be deleted
    kMsgCreationRep = 28302,    // the directory %s cannot be created
    kMsgModification = 28303,   // %s cannot be changed (attributes, dates, link)
    kMsgDeplacement = 28304,    // %s cannot be moved to %s
    kMsgLecture = 28305,        // %s and %s cannot be read
    kMsgProcedure = 28306,      // the procedure %s cannot be found or called
    kMsgErreurInconnue = 4866,  // unknown system error
};

inline CXYString<wchar_t> TexteHote(std::string_view nomSysteme) {
    return TexteHote(std::wstring_view(Affiche(nomSysteme)));
}

}  // namespace yv::files
