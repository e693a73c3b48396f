// What the directory, copy and split members share: names from the host's arguments, texts for
// the host, and the few ways they report a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/xerror.h"
#include "runtime/xystring.h"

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
