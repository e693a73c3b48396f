// The host runtime as the library sees it.
//
// Every host interface is a table of functions reached through the object's first word, each
// function taking the object as its first argument: the shape of a C++ virtual call under the
// Itanium ABI on both i386 and x86_64.  The library never casts a host pointer by hand: each slot
// it uses is named once below and called through `CallSlot`, so the slot numbers and argument
// lists of the whole host boundary are visible in this one file.
//
// Argument widths: the host speaks 32-bit words on the 32-bit platform; pointers and handles are
// pointer-sized here so that the same code serves the 64-bit build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yv::host {

// ---------------------------------------------------------------------------------- type codes
// Host type codes of catalogue signatures and of the result slot.
enum TypeCode : uint8_t {
    kTypeNone = 0,
    kTypeBool = 1,             // 32-bit boolean
    kTypeInt = 8,              // signed 32-bit integer
    kTypeInt64 = 9,            // signed 64-bit integer
    kTypeMoney = 10,           // exact currency value
    kTypeReal = 12,            // 64-bit real
    kTypeStringA = 19,         // 8-bit dynamic string
    kTypeDate = 24,            // date string YYYYMMDD
    kTypeTime = 25,            // time string HHMMSSmmm
    kTypeDateTime = 26,        // date-time record
    kTypeDuration = 27,        // duration record
    kTypeBuffer = 28,          // binary buffer
    kTypeVariant = 31,         // variant value
    kTypeIntArray = 64,        // growable integer array (variables only)
    kTypeProcedure = 67,       // procedure of the calling program (callback)
    kTypeStringOrBuffer = 80,  // STManipAUB descriptor
    kTypePlainWide = 110,      // null-terminated wide string (results only)
    kTypeObject = 111,         // dynamic object (a constructor's result: the object's address)
    kTypeString = 121,         // wide dynamic string
    kTypeStringParam = 122,
    kTypeString126 = 126,
    kTypeStringParam127 = 127,
    kTypeString130 = 130,
    kTypeStringParam131 = 131,
    kTypeNow = 140,  // value of the current-time function
};

// ----------------------------------------------------------------------------- call records
// The host's record of the call in progress.  For a variable access the third and fourth words
// hold the variable number and the value written.
struct STJXAppel {
    void* piVM;          // VM interface of this call
    void* pvReserve;     // host's own
    intptr_t nVariable;  // variable number (variable access only)
    intptr_t nValeur;    // value written (variable access only)
    void* hResultat;     // result handle, passed back with slot 149
};

// Commands the host sends to the library's own Execution entry point (those the host uses).
enum : uint32_t {
    kExecInitialisation = 3985,  // (STInitBloc*) -> 1 when accepted
    kExecTerminaison = 4875,     // (null) the library is about to be unloaded
    kExecChangeLangue = 4879,    // (null) the host language changed
};

// Block of the initialisation command Execution(3985, block).  The library shop is present only
// when nNombre > 11.
struct STInitBloc {
    intptr_t nNombre;
    void* hModuleHote;  // host module handle: the library looks "Execution" up in it
    intptr_t nUtilisation1;
    intptr_t nUtilisation2;
    void* piLibShop;
};

// Component object slots the host calls (the object is a CComposanteStandard).
namespace compo {
enum : unsigned {
    kSlotRelease = 6,
    kSlotQueryProxy = 7,
    kSlotGetError = 15,
    kSlotFinInit = 17,  // bFinInitJXL
    kSlotTerm = 18,     // TermJXL
    kSlotActionGenerique = 19,
    kSlotChangeContexte = 21,
    kSlotAdresseVariable = 22,
    kSlotEcritureVariable = 23,
};
// Numbers the component's slot 7 (pQueryProxy) answers; any other number gives null.
enum : int {
    kProxyZoneMemoire = 1,  // a new memory-zone interface (zonememoire:: below)
    kProxyPersistance = 2,  // the component's persistence object (persistance:: below)
};
}  // namespace compo

// Objects a component hands to other components through its slot 7.  Each comes with one
// reference for the caller, who gives it back through slot 7 of the object.  Their tables begin
// as the component's does, with the three version queries and three empty slots, then AddRef and
// Release; their operations follow.  An operation clears the component's error object, runs the
// standard function it is named after, and copies the component's error into the caller's
// error object (a CXError, when the pointer is not null): level 1 there means success.  A slot
// that gives a CAny gives it by value, as a C++ member function returning the class does (the
// caller passes the place of the result).  An object whose component has been destroyed fails
// every operation with level 3.
namespace objet {
enum : unsigned {
    kSlotVersion = 0,        // () -> 1
    kSlotCompatibilite = 1,  // () -> 1
    kSlotNumeroDll = 2,      // () -> 8
    kSlotAddRef = 6,         // () -> references held after the call
    kSlotRelease = 7,        // () -> references left; the object goes at 0
};
}
// The memory-zone interface: memory tables by name (null: the default table).
namespace zonememoire {
enum : unsigned {
    kSlotRecupere = 8,    // (const wchar_t* table, int32 position, CXError*) -> CAny (MemRecupere)
    kSlotOccurrence = 9,  // (const wchar_t* table, CXError*) -> int32 (MemOccurrence)
    kSlotExiste = 10,     // (const wchar_t* table, CXError*) -> int, 1 when it exists (MemExiste)
};
}
// The persistence object: the calling program's saved parameters, as SauveParametre,
// ChargeParametre and SupprimeParametre keep them.
namespace persistance {
enum : unsigned {
    kSlotSauve = 8,      // (const wchar_t* path, const wchar_t* value, CXError*) -> int, 1 saved
    kSlotCharge = 9,     // (const wchar_t* path, const wchar_t* default, CXError*) -> CAny
    kSlotSupprime = 10,  // (const wchar_t* path, or null for every parameter, CXError*) -> int
};
}

// ------------------------------------------------------------------------------ slot calling
template <typename R, typename... A>
inline R CallSlot(void* piInterface, unsigned nSlot, A... args) {
    using Fn = R (*)(void*, A...);
    void* const* pVtbl = *static_cast<void* const* const*>(piInterface);
    return reinterpret_cast<Fn>(pVtbl[nSlot])(piInterface, args...);
}

// The host's own entry point, found by name in the host module: (code, argument) -> answer.
using PFNExecutionHote = intptr_t (*)(uint32_t nCode, intptr_t nArgument);

// Codes sent to the host entry point.
enum : uint32_t {
    kHoteQuery = 3053,         // query item k (below)
    kHoteDechargement = 3052,  // the library unloads without a termination command
    kHoteDebutThread = 3645,
    kHoteFinThread = 3795,
    kHoteRemplitPileC = 3184,
};

// Query items answered by the host entry point for kHoteQuery.
enum : intptr_t {
    kQueryCodeProduit = 1,
    kQueryLangueInterne = 2,
    kQueryNomProduit = 3,  // wide string
    kQueryOptions = 4,
    kQueryCodeProduitReel = 5,
    kQueryUtiliseNET = 6,
    kQueryLibShop = 7,
    kQueryVersionActive = 8,
    kQueryGlobalFactory = 9,
    kQueryCollecteurTopo = 10,
    kQueryModeSmartphone = 11,
    kQueryInfoLocale = 12,
    kQueryStrMemAlloc = 13,
    kQueryMultithread = 14,  // pointer to the host's multithreading flag
    kQueryInfoComposante = 15,
    kQueryChaine8 = 16,  // kReponseChaine8 when the host takes Unicode text held in 8 bits
};

// Unicode text held in 8 bits.  A host that answers item 16 with exactly kReponseChaine8 takes
// a wide dynamic string (a result of type 121, 126 or 130, or a variant of type 16, 148 or 149)
// whose block carries kBlocChaine8 in its flags word as text of the characters U+0000..U+00FF
// held one byte each: the block's length counts bytes, one per character.  Any other host (one
// that answers 0 for an item it does not know) only ever receives wide characters.
inline constexpr intptr_t kReponseChaine8 = 0x59563843;
inline constexpr uint32_t kBlocChaine8 = 0x00010000;

// ------------------------------------------------------------------------ language information
// What the host knows of the calling program's language (VM slot 278): names used by date
// masks, separators used by numeric formats.  Every string is non-null (possibly empty).
struct STInfoLangue {
    int32_t nLangue;            // host language code: 1 French, 2 English
    int32_t nCodePage;          // 8-bit code page of the language
    int32_t bDroiteAGauche;     // written right to left
    const wchar_t* pszJour[7];  // weekday names, 0 = Sunday
    const wchar_t* pszJourAbrege[7];
    const wchar_t* pszMois[12];  // month names, 0 = January
    const wchar_t* pszMoisAbrege[12];
    const wchar_t* pszMatin;  // AM / PM texts
    const wchar_t* pszApresMidi;
    const wchar_t* pszMasqueDate;  // the language's date and time masks (Korvane tokens)
    const wchar_t* pszMasqueHeure;
    const wchar_t* pszSeparateurDecimal;
    const wchar_t* pszSeparateurMillier;
    const wchar_t* pszSymboleMonetaire;
    int32_t bSymboleAvant;  // currency symbol before the amount
    int32_t nDecimalesMonetaires;
    const wchar_t* pszUnitesTaille;  // ";"-separated disk-size unit names
    int32_t nLangueUtilisateur;      // the system's user language identifier (e.g. 1036, 2060)
};

// ----------------------------------------------------------------------------- variant values
// A variant (type code 31) crosses the boundary as a pointer to a CAny (runtime/any.h): the
// host's argument points to one, and a variant result handed to slot 149 is the library's own
// CAny, which the host copies before the slot returns (the library then destroys its copy).
// Each side reads the other's objects by this layout alone, never through their implementation
// table: the type word and the value storage say everything.
//   types 1, 2-9, 11, 12, 14: the number in place; 10 currency (10 bytes); 26, 27 the 8-byte
//   date-time and duration records; 24, 25 wide date and time text in place (terminated);
//   128, 129 the same in 8-bit text; 16, 148, 149 wide and 19 8-bit dynamic strings, 28
//   buffers: the payload pointer of a shared block (null when empty; a host argument lends its
//   reference for the call); 110 wide and 18 8-bit owned strings: a pointer to the text.
struct STAnyHote {
    uint32_t dwReserve;      // 0
    alignas(8) void* pVtbl;  // the implementation table of whoever built the value
    uint16_t nType;          // low byte the type code, high byte flags
    alignas(8) uint8_t abyValeur[40];
};

// ------------------------------------------------------------------------------ VM interface
namespace vm {
enum : unsigned {
    kSlotInfoTraitement = 13,    // (13, item) -> item 1 label, 2 name (wide), 3 line number
    kSlotInterruption = 75,      // () -> 10 when the user asked to interrupt
    kSlotNbArgSupp = 143,        // () -> number of further arguments of the call
    kSlotArgSupp = 146,          // (index, out value, type code) -> 0 or a failure code
    kSlotResultat = 149,         // (result handle, pointer to the value, type code)
    kSlotAvertissement = 193,    // (CXError*) report as a warning
    kSlotDiagAcces = 218,        // () -> nonzero when access-time diagnostics are wanted
    kSlotModeChaine = 238,       // () -> string mode of the calling code (1 or 2: 8-bit)
    kSlotInfoLangue = 278,       // () -> const STInfoLangue* of the calling program, or null
    kSlotValeurMultiple = 273,   // () -> handle of a new multiple-value result
    kSlotLectureMultiple = 274,  // (handle, index, pointer to the value, type code)
    kSlotAffecteArgument = 147,  // (index, pointer to the value, type code) -> 0 or a failure
    kSlotProcedure = 150,        // (const wchar_t* name) -> procedure interface, or null
    kSlotTableau = 151,          // (const wchar_t* name) -> table control interface, or null
};
// Slot 147 assigns a value to argument `index` of the call (counting every argument from 0,
// declared and further ones alike) when the caller passed a variable there: the value is given
// as to slot 149 (31: a CAny*, 121: a wide dynamic string, 8, 9, 1, 12...).  Answers 0; 102 when
// the call has no such argument; 103 when that argument is not a variable; 105 for a type the
// host cannot store.
// Slot 150 looks a procedure of the calling program up by name (the name a parameter of type 67
// points to); the interface stays valid until the library is unloaded, and may be called from
// any thread (see `procedure` below).  Slot 151 looks a table control up by name (see `tableau`).
// A multiple-value result (several readings of one value, such as the current moment as a
// string, a date-time, a date and a time) is built with slots 273 and 274, then handed to slot 149
// with type code 140 and a pointer to the handle.

inline intptr_t InfoTraitement(const STJXAppel* pAppel, int nItem) {
    return CallSlot<intptr_t>(pAppel->piVM, kSlotInfoTraitement, 13, nItem);
}
inline bool bInterruption(const STJXAppel* pAppel) {
    return CallSlot<int>(pAppel->piVM, kSlotInterruption) == 10;
}
inline int nNbArgSupp(const STJXAppel* pAppel) {
    return CallSlot<int>(pAppel->piVM, kSlotNbArgSupp);
}
// Reads further argument `nIndex` (0 = the first one after the declared parameters) converted
// to `nType`: for codes 121/122 *pValeur receives a wide dynamic string the caller owns.
inline int nArgSupp(const STJXAppel* pAppel, int nIndex, void* pValeur, int nType) {
    return CallSlot<int>(pAppel->piVM, kSlotArgSupp, nIndex, pValeur, nType);
}
inline void Resultat(const STJXAppel* pAppel, const void* pValeur, int nType) {
    CallSlot<void>(pAppel->piVM, kSlotResultat, pAppel->hResultat, pValeur, nType);
}
inline void Avertissement(const STJXAppel* pAppel, void* pclErreur) {
    CallSlot<void>(pAppel->piVM, kSlotAvertissement, pclErreur);
}
inline bool bDiagAcces(const STJXAppel* pAppel) {
    return CallSlot<int>(pAppel->piVM, kSlotDiagAcces) != 0;
}
inline int nModeChaine(const STJXAppel* pAppel) {
    return CallSlot<int>(pAppel->piVM, kSlotModeChaine);
}
inline const STInfoLangue* pstInfoLangue(const STJXAppel* pAppel) {
    return CallSlot<const STInfoLangue*>(pAppel->piVM, kSlotInfoLangue);
}
inline int nAffecteArgument(const STJXAppel* pAppel, int nIndex, const void* pValeur, int nType) {
    return CallSlot<int>(pAppel->piVM, kSlotAffecteArgument, nIndex, pValeur, nType);
}
inline void* piProcedure(const STJXAppel* pAppel, const wchar_t* pszNom) {
    return CallSlot<void*>(pAppel->piVM, kSlotProcedure, pszNom);
}
inline void* piTableau(const STJXAppel* pAppel, const wchar_t* pszNom) {
    return CallSlot<void*>(pAppel->piVM, kSlotTableau, pszNom);
}
}  // namespace vm

// ---------------------------------------------------------------------------- procedures
// A procedure of the calling program (VM slot 150).  Slot 0 calls it with nParametres values,
// each given by a pointer and a type code as for slot 149 (8 int32, 1 boolean, 9 int64, 12 real,
// 110 a const wchar_t*, 121 a wide dynamic string, 31 a CAny*); it answers the type code of the
// procedure's result (0 none, 1 boolean, 8 integer) and stores its value in *pnResultat, or
// answers -1 when the procedure could not be run.
namespace procedure {
enum : unsigned { kSlotAppelle = 0 };
inline int nAppelle(void* pi, int nParametres, const void* const* ppValeurs, const int* pnTypes,
                    int64_t* pnResultat) {
    return CallSlot<int>(pi, kSlotAppelle, nParametres, ppValeurs, pnTypes, pnResultat);
}
}  // namespace procedure

// ------------------------------------------------------------------------- table controls
// A table control of the calling program (VM slot 151).  Rows and columns count from 1; texts are
// wide, valid until the library is unloaded, and null outside the table.  The row state has bit
// 1 for a selected row; the column state bit 1 for a visible column.
namespace tableau {
enum : unsigned {
    kSlotNombreColonne = 0,  // () -> number of columns
    kSlotNombreLigne = 1,    // () -> number of rows (the title line not counted)
    kSlotTitreColonne = 2,   // (column) -> const wchar_t* title
    kSlotCellule = 3,        // (row, column) -> const wchar_t* text of the cell
    kSlotCodePage = 4,       // () -> code page of the texts (0: Unicode)
    kSlotEtatLigne = 5,      // (row) -> state bits
    kSlotEtatColonne = 6,    // (column) -> state bits
};
enum : int { kLigneSelectionnee = 1, kColonneVisible = 1 };
inline int nNombreColonne(void* pi) {
    return CallSlot<int>(pi, kSlotNombreColonne);
}
inline int nNombreLigne(void* pi) {
    return CallSlot<int>(pi, kSlotNombreLigne);
}
inline const wchar_t* pszTitreColonne(void* pi, int nColonne) {
    return CallSlot<const wchar_t*>(pi, kSlotTitreColonne, nColonne);
}
inline const wchar_t* pszCellule(void* pi, int nLigne, int nColonne) {
    return CallSlot<const wchar_t*>(pi, kSlotCellule, nLigne, nColonne);
}
inline int nCodePage(void* pi) {
    return CallSlot<int>(pi, kSlotCodePage);
}
inline int nEtatLigne(void* pi, int nLigne) {
    return CallSlot<int>(pi, kSlotEtatLigne, nLigne);
}
inline int nEtatColonne(void* pi, int nColonne) {
    return CallSlot<int>(pi, kSlotEtatColonne, nColonne);
}
}  // namespace tableau

// ------------------------------------------------------------------------------ value arrays
// An array of the calling program handed in a variant (type code 83): the value storage starts
// with a pointer to this interface.  Elements count from 1.  Slot 2 stores a value
// given as to VM slot 149 (121 a wide dynamic string, 110 a const wchar_t*, 8, 9, 1, 12...).
// Answers: 0; 102 an index outside the array or a negative size; 105 a type the array cannot
// hold; 108 a size beyond the host's limit.
namespace tabany {
enum : unsigned {
    kSlotNombre = 0,         // () -> number of elements
    kSlotRedimensionne = 1,  // (count) -> 0 or a failure; new elements are empty
    kSlotAffecte = 2,        // (index, pointer to the value, type code) -> 0 or a failure
};
inline int nNombre(void* pi) {
    return CallSlot<int>(pi, kSlotNombre);
}
inline int nRedimensionne(void* pi, int nNombre) {
    return CallSlot<int>(pi, kSlotRedimensionne, nNombre);
}
inline int nAffecte(void* pi, int nIndice, const void* pValeur, int nType) {
    return CallSlot<int>(pi, kSlotAffecte, nIndice, pValeur, nType);
}
}  // namespace tabany

// ------------------------------------------------------------------------- string allocator
// Blocks: flags, count, capacity in bytes, length in bytes (32 bits each), then the characters.
namespace alloc {
enum : unsigned { kSlotLibere = 3, kSlotAlloue = 4, kSlotRealloue = 5 };
inline void Libere(void* piAlloc, void* pChars) {
    CallSlot<void>(piAlloc, kSlotLibere, pChars);
}
inline int nAlloue(void* piAlloc, void** ppChars, uint32_t nTaille, uint32_t nFlags) {
    return CallSlot<int>(piAlloc, kSlotAlloue, ppChars, nTaille, nFlags);
}
inline int nRealloue(void* piAlloc, void** ppChars, uint32_t nTaille, uint32_t nFlags) {
    return CallSlot<int>(piAlloc, kSlotRealloue, ppChars, nTaille, nFlags);
}
}  // namespace alloc

// --------------------------------------------------------------------------- locale interface
// Locale numbers: 1024 the neutral locale, 1036 French; comparison flags 1 ignore case, 2 ignore
// accents, 0x20000000 lexical; mapping flags 1 upper case, 0x100 lower case, 3 upper case
// without accents, 4 the readable-character test.
namespace locale {
enum : unsigned {
    kSlotCompareW = 0,  // (locale, flags, a, lenA, b, lenB) -> <0, 0, >0
    kSlotCompareA = 1,  // (locale, flags, a, lenA, b, lenB) on Windows-1252 text
    kSlotMapW = 2,      // (locale, flags, src, len, dst, size) -> characters written, 0 failure
    kSlotMapA = 3,      // same on Windows-1252 text
    kSlotLocaleCourante = 4,  // () -> current locale number
    kSlotCodePage = 5,        // () -> current 8-bit code page
    kSlotChangeCharset = 6,   // () -> current character-set change number
};
inline int nCompareW(void* pi, int nLocale, uint32_t nFlags, const wchar_t* a, int la,
                     const wchar_t* b, int lb) {
    return CallSlot<int>(pi, kSlotCompareW, nLocale, nFlags, a, la, b, lb);
}
inline int nCompareA(void* pi, int nLocale, uint32_t nFlags, const char* a, int la, const char* b,
                     int lb) {
    return CallSlot<int>(pi, kSlotCompareA, nLocale, nFlags, a, la, b, lb);
}
inline int nMapW(void* pi, int nLocale, uint32_t nFlags, const wchar_t* src, int len, wchar_t* dst,
                 int size) {
    return CallSlot<int>(pi, kSlotMapW, nLocale, nFlags, src, len, dst, size);
}
inline int nMapA(void* pi, int nLocale, uint32_t nFlags, const char* src, int len, char* dst,
                 int size) {
    return CallSlot<int>(pi, kSlotMapA, nLocale, nFlags, src, len, dst, size);
}
inline int nLocaleCourante(void* pi) {
    return CallSlot<int>(pi, kSlotLocaleCourante);
}
inline int nCodePage(void* pi) {
    return CallSlot<int>(pi, kSlotCodePage);
}
inline int nChangeCharset(void* pi) {
    return CallSlot<int>(pi, kSlotChangeCharset);
}
}  // namespace locale

// --------------------------------------------------------------- component information interface
namespace compinfo {
enum : unsigned { kSlotNom = 1 };
// Name of a function, constant or property entry of the catalogue, as a wide string.
inline const wchar_t* pszNom(void* pi, const void* pEntree) {
    return CallSlot<const wchar_t*>(pi, kSlotNom, pEntree, intptr_t{-1});
}
}  // namespace compinfo

// ------------------------------------------------------------------------------- library shop
namespace libshop {
enum : unsigned { kSlotObjet = 7, kSlotDevise = 11, kSlotComposant = 13 };
// Slot 7 with (76, 59, L"DovuridIvavuvu", CXError*) answers the calendar component, or null.
}  // namespace libshop

// The calendar component converts date-times between named time zones.  Its object answers the
// calendar interface at slot 24 (CXError*); the interface is released through slot 1 and is
// asked, in order, to take the source zone, the date-time, the target zone, and to give the
// converted date-time; each step answers nonzero on success.
namespace calendrier {
enum : unsigned {
    kSlotInterface = 24,  // on the component object: (CXError*) -> calendar interface
    kSlotRelease = 1,     // on the interface
    kSlotZoneSource = 3,  // (const wchar_t* zone name, e.g. L"Europe/Paris") -> int
    kSlotDateHeure = 4,   // (const void* date-time record) -> int
    kSlotZoneCible = 5,   // (const wchar_t* zone name) -> int
    kSlotResultat = 6,    // (void* date-time record out) -> int
};
}

// -------------------------------------------------------------------------- memory report
// The interface given with Execution(5238): the library reports each thing it holds through
// slot 3 with (object, kind, size, name).  The object only tells things apart; the name is a
// wide string valid during the call.
namespace dump {
enum : unsigned { kSlotRapporte = 3 };
enum : int32_t {
    kGenreFichier = 17,       // an open file handle: size kTailleFichier, the file's name
    kGenreZonePartagee = 18,  // the handle of a shared-memory zone: the zone's size and name
    kGenreTableMemoire = 19,  // a memory table: the bytes of its live records, its name
};
inline constexpr intptr_t kTailleFichier = 1044;
inline void Rapporte(void* piDump, const void* pObjet, int32_t nGenre, intptr_t nTaille,
                     const wchar_t* pszNom) {
    CallSlot<void>(piDump, kSlotRapporte, pObjet, nGenre, nTaille, pszNom);
}
}  // namespace dump

// --------------------------------------------------------------------- archive component
// The archive component ("RadoDor"): library shop slot 13 with (3, 42, 2, 1, L"RadoDor", 8,
// CXError*) answers it, or null when the host has none; it is released through its slot 7.
// It gives a compressor (Compresse mode -2, Decompresse) and the primitive operations on zip
// archives behind the _zip..._old functions.  Archive, file and member names are wide strings;
// member names use "/" between folders.  Zip operations answer a status (enum below); each one
// opens the archive, works and closes it, so a change is on disk when the call returns.
namespace radodor {
inline constexpr const wchar_t* kNom = L"RadoDor";
enum : unsigned {
    kSlotRelease = 7,
    kSlotCompresseur = 8,         // (CXError*) -> compressor object (compresseur::), or null
    kSlotCree = 9,                // (archive) -> status: a new empty archive (replaces a file)
    kSlotVerifie = 10,            // (archive) -> status: kOk when the file reads as a zip archive
    kSlotAjoute = 11,             // (archive, file, member, int32 level 0-9, password or null)
                                  //   -> status; a member ending in "/" adds a folder entry (file
                                  //   unused); an existing member of that name is replaced; the
                                  //   archive is created when missing
    kSlotExtrait = 12,            // (archive, member, destination file, password or null) -> status
    kSlotNbEntrees = 13,          // (archive, int32* count) -> status
    kSlotEntree = 14,             // (archive, int32 index from 0, ZipEntree*) -> status
    kSlotCommentaire = 15,        // (archive, member or null, const wchar_t** text) -> status
    kSlotChangeCommentaire = 16,  // (archive, member or null: the archive's, text) -> status
    kSlotRenomme = 17,            // (archive, member, new name) -> status
    kSlotSupprime = 18,           // (archive, member) -> status
    kSlotAjouteListe = 19,        // (archive, int32 count, const ZipAjout*, int32 level 0-9,
                                  //   password or null) -> status: the members added in order
                                  //   as by kSlotAjoute, the archive written once; at a file that
                                  //   cannot be read, the members before it are written and its
                                  //   status answered
    kSlotExtraitSous = 20,        // (archive, member, destination folder, relative path, password
                                  //   or null) -> status: the member written at the path below
                                  //   the folder, whose missing folders are created; a ".." part
                                  //   or a link on the way below the folder gives kArgument
};
namespace compresseur {
// Released through slot 2; slots 3 and 4 take (data, uint32 size, CJXBIN* out, CXError*) and
// answer nonzero on success.  Decompression fails on data the compressor did not write.
enum : unsigned { kSlotRelease = 2, kSlotCompresse = 3, kSlotDecompresse = 4 };
}  // namespace compresseur
// Status of the zip operations (also the results of the _zip..._old functions).
enum : int32_t {
    kOk = 0,
    kArchiveAbsente = 1,       // the archive file does not exist or cannot be opened
    kArchiveIllisible = 2,     // not a zip archive, or damaged
    kArchiveEcriture = 3,      // the archive cannot be written
    kMembreAbsent = 4,         // no member of that name (or index)
    kSourceIllisible = 5,      // the file to add cannot be read
    kDestinationEcriture = 6,  // the extracted file cannot be written
    kMotDePasse = 7,           // password missing or wrong
    kNomExiste = 8,            // the new name is already used
    kArgument = 9,             // empty or unusable name, unsafe member path, bad value
    kIndisponible = 10,        // no archive component
};
// One member for kSlotAjouteListe: the file to read (unused for a folder entry) and the name.
struct ZipAjout {
    const wchar_t* pszFichier;
    const wchar_t* pszNom;
};
// One member as kSlotEntree describes it; the name stays valid until the next call.
struct ZipEntree {
    const wchar_t* pszNom;
    int64_t nTaille;
    int64_t nTailleCompressee;
    int64_t nDate;  // modification time, seconds since 1970-01-01 UTC
    int32_t bChiffre;
};
}  // namespace radodor

}  // namespace yv::host
