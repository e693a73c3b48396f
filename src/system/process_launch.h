// Starting programs from a command line, waiting for them, and reading facts about executables.
//
// Command lines
// -------------
// A launch command ("ExeLance" text) is split once into the program and the argument text:
// leading blanks (space, tab) go; a command that starts with '"' names its program between that
// quote and the next one, otherwise the program runs up to the first space or tab.  The
// argument text is then cut into arguments by TokeniseArguments:
//  - white space (iswspace) separates arguments;
//  - a '"' that opens an argument, or that does not follow a backslash, is a quote mark: the
//    first mark of an argument opens a quoted part (white space then belongs to the argument),
//    the second closes it; when both were found the two marks are removed;
//  - a quote that follows a backslash stays, backslash included ("a\"b" is passed as a\"b);
//  - trailing blanks are dropped and empty arguments are not passed ("" gives nothing).
// The program is never looked up in PATH and nothing goes through a shell: "$(...)" or ";" in
// an argument reach the program literally.
//
// Exit codes are bits 8 to 15 of the wait status; a child killed by a signal reports 0.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/win32_types.h"

namespace yv::sys {

std::vector<std::wstring> TokeniseArguments(std::wstring_view texte);

enum class EDecoupe { kOk, kLigneTropLongue, kProgrammeTropLong };
inline constexpr size_t kMaxLigneCommande = 65536;  // characters of a launch command
inline constexpr size_t kMaxProgramme = 260;        // characters of its program name

struct STLigneCommande {
    std::wstring programme;
    std::wstring arguments;
};
// Splits a launch command into program and argument text.  Longer commands or program names
// are refused rather than cut (a cut name could run another program); a refused program name
// is still given, cut to kMaxProgramme characters, for the error message.
EDecoupe eDecoupeLigneCommande(std::wstring_view ligne, STLigneCommande& resultat);

// "text of the system error (number)", for error messages.
std::wstring MessageErreurSysteme(int nErrno);
// The C library's own description of a system error alone, in English whatever the locale: the
// text attached to an error beside its number, as for every other system error of the library.
std::wstring TexteErreurSysteme(int nErrno);

// ------------------------------------------------------------------------------ executables
// Information kinds of ExeInfo, by French or English name (see exe_info in process_launch.cpp).
enum class EInfoExe {
    kAutre = 0,  // a key of the version block
    kNom = 1,
    kRepertoire = 2,
    kCopyright = 3,
    kVersion = 4,
    kDescription = 5,
    kMode = 6,
    kSociete = 7,
    kVersion4N = 8,
    kLancement = 9,
    kBoot = 10,
};
// Upper case, with 'é' read as 'E' ("répertoire" is REPERTOIRE).
std::wstring NormaliseNomInfo(std::wstring_view nom);
EInfoExe eInfoExe(std::wstring_view nomNormalise);
// Key of the version block that an information kind reads ("" when none).
std::wstring_view CleVersion(EInfoExe e);
// The path up to its last '/'; without '/', up to and including its last ':'; else empty.
std::wstring RepertoireDe(std::wstring_view chemin);
// Reading an executable: ModeExecutable and ChaineVersion open the file without blocking (a
// FIFO never holds the call) and take only regular files; *pe (when given) tells a file that
// could not be read (missing, no right) from something that is not a regular file.
enum class EFichierExe { kOk, kIllisible, kPasUnFichier };
// Executable format from the file's header: "DOS", "16", "32", "64" or "" (ELF files and
// anything unknown or unreadable).  Reads 64 bytes, then 248 at the offset they name.
std::string ModeExecutable(const char* pszChemin, EFichierExe* pe = nullptr);
// A string of the version block embedded in the file between the markers
// "VersionInfoMarkStart" and "VersionInfoMarkEnd" (NUL-terminated strings: the query
// "\StringFileInfo\000004E4\KEY", any case, followed by its value).  Empty when absent; at
// most 196 characters.  A block shorter than 35 bytes is skipped.  The file is read in pieces
// of kMorceauLecture bytes up to the size it had when opened (never mapped): memory stays
// small whatever the file's size, and a file that shrinks meanwhile just ends sooner.
std::string ChaineVersion(const char* pszChemin, std::string_view cle, EFichierExe* pe = nullptr);
inline constexpr size_t kMorceauLecture = 1u << 20;
// The same search over any source: `lire` copies up to n bytes at a position and answers how
// many it copied (fewer only at the end).  nMorceau sets the size of the pieces.
using LecteurSource = std::function<size_t(uint64_t nPosition, char* p, size_t n)>;
std::string ChaineVersionSource(const LecteurSource& lire, uint64_t nTaille, std::string_view cle,
                                size_t nMorceau = kMorceauLecture);
std::string ChaineVersionDansBloc(std::string_view contenu, std::string_view cle,
                                  size_t nMorceau = kMorceauLecture);

}  // namespace yv::sys

// ------------------------------------------------------------------------ portability layer
// Starts a program.  pszProgramme may be null: the first argument is then the program.  The
// program must be executable by the caller (access X_OK); it is run as given, with the
// arguments of TokeniseArguments, the host's environment and its open descriptors.  With
// bVerifieDemarrage, waits up to one second for an early end: a child that has already ended
// with exit code 255 counts as a failed start.  A program that cannot be executed (missing,
// not a valid executable) fails here with the errno of execve.  A started child stays in the
// process table until WaitPid collects it or CProcessManager::FreePid releases it. FALSE on
// failure, errno telling why.
BOOL CreateProcess(const wchar_t* pszProgramme, const wchar_t* pszArguments, int* pnPid,
                   BOOL bVerifieDemarrage, BOOL* pbEnCours, int* pnCodeSortie);
// Waits up to nTimeOutMs (0: a single look; 0xFFFFFFFF: no practical limit) for the child.
// Returns pid when it was collected (exit code in *pnCodeSortie), 0 while it runs, -1 on error.
int WaitPid(int nPid, uint32_t nTimeOutMs, int* pnCodeSortie);
// SIGTERM to the process; FALSE for pid 0 or when kill fails.  nCodeSortie is not used.
BOOL TerminateProcess(int nPid, int nCodeSortie);
