// The script that session_fuzz plays: its operations and the layout of its bytes, shared by
// the fuzzer (session_fuzz.cpp), which reads scripts, and the seed maker (seeds.cpp), which
// writes them.
//
// Layout, byte by byte:
//   settings                 bit 0: the caller runs in an 8-bit string mode
//   then operations until the end:
//     op  count  arg...      op < 0xF0: row op % kRowCount of kRows; count picks how many of
//                            the row's optional arguments are given (count % (optional + 1))
//     0xF0-0xFF n  op ...    a loop: the operation that follows runs n + 1 times (n below
//                            0xF0), (n - 0xEF) x 256 times (n from 0xF0 to 0xFE: up to
//                            3,840) or 16,384 times (n = 0xFF), with the loop counter (0, 1,
//                            ...) available to its arguments; a loop stops after 8 runs in a
//                            row that found no syntax for their arguments
//   arg = how a b len text[len]
//     how says where the value comes from (a value of an earlier result, a fixed sample, the
//     text, the text repeated to a size, the loop counter...), and its high nibble the form of
//     a variant value; a and b are small parameters (pool index, sample index, size); text is
//     up to 255 bytes.  The meaning of each `how` is in session_fuzz.cpp (Value* functions).
// Every argument has the same layout whatever its kind, so that a mutation of one argument does
// not shift the ones after it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yv::fuzz::session {

// Kinds of argument.
enum class A : uint8_t {
    Handle,    // a file handle: mostly one an earlier call returned
    Name,      // a file or folder name (or a mask) inside the scratch folder
    Member,    // a member name of a zip archive
    Data,      // a variant, string or buffer value: the payload
    Text,      // a string value
    Size,      // a size or a count (64-bit)
    Offset,    // a file offset (64-bit)
    Origin,    // 0 begin, 1 current, 2 end
    OpenMode,  // mode bits of fOuvre
    Options,   // option bits of the listing, copy, split and archive functions
    Small,     // a small integer (modes, attribute words, levels, methods)
    Bool,
    Pos,      // a position in a memory table
    Proc,     // a procedure of the host (recorded calls)
    Table,    // a memory table name
    Section,  // an INI section
    Key,      // a memory-table key (variant) or an INI key
    Param,    // a parameter path (section\key)
    Regex,    // a regular expression
    Var,      // a host variable passed by reference
    Stamp,    // a date-time record
    List,     // a list of names (";", CR LF, tab or LF between them) inside the scratch folder
    Part,     // one part of a name (a prefix): no separator
};

// What a result feeds.
enum class R : uint8_t {
    None,
    Handle,   // a handle for later calls
    Int,      // a size, count or offset
    Data,     // a value (text, buffer, variant) that later calls may write back
    Names,    // a list of names (CR LF, LF, tab or ";" between them)
    Name,     // one name
    Members,  // member names of an archive
};

struct Row {
    const wchar_t* fn;
    uint8_t required;  // arguments always given
    uint8_t count;     // arguments in all (the rest are optional, in order)
    std::array<A, 6> args;
    R result;
    bool writes;  // may write files (the disk budget of an input counts these)
};

// clang-format off
inline constexpr Row kRows[] = {
    // Handles and disk files.
    {L"fOuvre", 1, 2, {A::Name, A::OpenMode}, R::Handle, true},
    {L"fCree", 1, 2, {A::Name, A::OpenMode}, R::Handle, true},
    {L"fOuvreFichierTemp", 1, 3, {A::OpenMode, A::Part, A::Name}, R::Handle, true},
    {L"fFerme", 1, 1, {A::Handle}, R::None, false},
    {L"fLit", 2, 2, {A::Handle, A::Size}, R::Data, false},
    {L"fEcrit", 2, 3, {A::Handle, A::Data, A::Size}, R::Int, true},
    {L"fLitLigne", 1, 2, {A::Handle, A::Text}, R::Data, false},
    {L"fEcritLigne", 2, 3, {A::Handle, A::Data, A::Size}, R::None, true},
    {L"fPositionne", 3, 3, {A::Handle, A::Offset, A::Origin}, R::Int, false},
    {L"fBloque", 1, 3, {A::Handle, A::Offset, A::Size}, R::None, false},
    {L"fDebloque", 1, 3, {A::Handle, A::Offset, A::Size}, R::None, false},
    {L"fChangeTaille", 2, 2, {A::Handle, A::Size}, R::None, true},
    {L"fTaille", 1, 1, {A::Handle}, R::Int, false},
    {L"fTaille", 1, 1, {A::Name}, R::Int, false},
    {L"fNomFichier", 1, 1, {A::Handle}, R::Name, false},
    {L"fCherche", 2, 3, {A::Handle, A::Data, A::Offset}, R::Int, false},
    {L"fLitLigneExpressionReguliere", 3, 5, {A::Handle, A::Regex, A::Var, A::Var, A::Var}, R::None, false},
    // Whole text and buffer files.
    {L"fChargeTexte", 1, 2, {A::Name, A::Small}, R::Data, false},
    {L"fSauveTexte", 2, 2, {A::Name, A::Data}, R::None, true},
    {L"fAjouteTexte", 2, 2, {A::Name, A::Data}, R::None, true},
    {L"fChargeBuffer", 1, 3, {A::Name, A::Offset, A::Size}, R::Data, false},
    {L"fSauveBuffer", 2, 2, {A::Name, A::Data}, R::None, true},
    {L"fAjouteBuffer", 2, 2, {A::Name, A::Data}, R::None, true},
    // Folders, listings, names.
    {L"fListeFichier", 1, 2, {A::Name, A::Options}, R::Names, false},
    {L"fListeFichier", 2, 4, {A::Name, A::Proc, A::Data, A::Options}, R::Int, false},
    {L"fListeRepertoire", 1, 2, {A::Name, A::Options}, R::Names, false},
    {L"fListeRepertoire", 2, 4, {A::Name, A::Proc, A::Data, A::Options}, R::Int, false},
    {L"fRep", 1, 2, {A::Name, A::Small}, R::Name, false},
    {L"fRep", 0, 0, {}, R::Name, false},
    {L"fRepCree", 1, 1, {A::Name}, R::None, true},
    {L"fRepCree_55", 1, 1, {A::Name}, R::None, true},
    {L"fRepSupprime", 1, 2, {A::Name, A::Options}, R::None, false},
    {L"fRepTaille", 1, 1, {A::Name}, R::Int, false},
    {L"fRepertoireExiste", 1, 1, {A::Name}, R::None, false},
    {L"fFichierExiste", 1, 1, {A::Name}, R::None, false},
    {L"fRepEnCours", 0, 1, {A::Name}, R::Name, false},
    {L"fRepParent", 1, 1, {A::Name}, R::Name, false},
    {L"fRepAttribut", 1, 2, {A::Name, A::Small}, R::Int, false},
    {L"fRepDroit", 2, 2, {A::Name, A::Small}, R::None, false},
    {L"fAttribut", 1, 2, {A::Name, A::Text}, R::Data, false},
    {L"fAttributLectureSeule", 1, 2, {A::Name, A::Bool}, R::None, false},
    {L"fDateHeure", 1, 2, {A::Name, A::Text}, R::Data, false},
    {L"fDateHeure", 2, 4, {A::Name, A::Stamp, A::Stamp, A::Stamp}, R::None, false},
    {L"fRenomme", 2, 2, {A::Name, A::Name}, R::None, false},
    {L"fDeplaceFichier", 2, 3, {A::Name, A::Name, A::Options}, R::None, true},
    {L"fSupprime", 1, 2, {A::Name, A::Options}, R::None, false},
    {L"fCreeLien", 2, 3, {A::Name, A::Name, A::Options}, R::None, false},
    {L"fFichierTemp", 0, 2, {A::Part, A::Name}, R::Name, true},
    {L"fRepertoireTemp", 1, 1, {A::Part}, R::Name, false},
    {L"fEstUneImage", 1, 1, {A::Name}, R::None, false},
    // Split, join, compare.
    {L"fDecoupe", 2, 4, {A::Name, A::Size, A::Name, A::Options}, R::Int, true},
    {L"fDecoupe", 5, 5, {A::Name, A::Size, A::Name, A::Options, A::Proc}, R::Int, true},
    {L"fRegroupe", 1, 3, {A::Name, A::Name, A::Options}, R::None, true},
    {L"fRegroupe", 4, 4, {A::Name, A::Name, A::Options, A::Proc}, R::None, true},
    {L"fCompare", 2, 3, {A::Name, A::Name, A::Size}, R::Int, false},
    // Copies and moves.
    {L"fCopieFichier", 2, 3, {A::Name, A::Name, A::Options}, R::None, true},
    {L"fCopieFichier", 4, 5, {A::Name, A::Name, A::Proc, A::Data, A::Options}, R::None, true},
    {L"fRepCopie", 2, 3, {A::Name, A::Name, A::Options}, R::None, true},
    {L"fRepCopie", 4, 5, {A::Name, A::Name, A::Proc, A::Data, A::Options}, R::None, true},
    {L"fRepDeplace", 2, 3, {A::Name, A::Name, A::Options}, R::None, true},
    // Compaction and encryption of files.
    {L"fCompacte", 2, 2, {A::Name, A::Name}, R::Int, true},
    {L"fDecompacte", 2, 3, {A::Name, A::Name, A::Offset}, R::Int, true},
    {L"fTailleCompacte", 1, 1, {A::Name}, R::Int, false},
    {L"fTailleDecompacte", 1, 1, {A::Name}, R::Int, false},
    {L"fStopCompacte", 0, 0, {}, R::None, false},
    {L"fCrypte", 3, 5, {A::Name, A::Name, A::Text, A::Small, A::Small}, R::None, true},
    {L"fDecrypte", 3, 5, {A::Name, A::Name, A::Text, A::Small, A::Small}, R::None, true},
    {L"Crypte", 2, 4, {A::Data, A::Text, A::Small, A::Small}, R::Data, false},
    {L"Decrypte", 2, 4, {A::Data, A::Text, A::Small, A::Small}, R::Data, false},
    // Zip archives.
    {L"_zipCree_old", 1, 2, {A::Name, A::Small}, R::None, true},
    {L"_zipOuvre_old", 1, 1, {A::Name}, R::None, false},
    {L"_zipFerme_old", 1, 1, {A::Name}, R::None, false},
    {L"_zipAjouteFichier_old", 2, 3, {A::Name, A::Name, A::Options}, R::None, true},
    {L"_zipAjouteRepertoire_old", 2, 3, {A::Name, A::Name, A::Options}, R::None, true},
    {L"_zipAjouteListeFichier_old", 2, 3, {A::Name, A::List, A::Options}, R::None, true},
    {L"_zipExtraitFichier_old", 2, 4, {A::Name, A::Member, A::Name, A::Options}, R::None, true},
    {L"_zipExtraitTout_old", 1, 3, {A::Name, A::Name, A::Options}, R::None, true},
    {L"_zipExtraitListeFichier_old", 2, 4, {A::Name, A::List, A::Name, A::Options}, R::None, true},
    {L"_zipExtraitChemin_old", 2, 2, {A::Name, A::Small}, R::Members, false},
    {L"_zipListeFichier_old", 1, 1, {A::Name}, R::Members, false},
    {L"_zipListeFichier_old", 2, 3, {A::Name, A::Proc, A::Options}, R::Int, false},
    {L"_zipNbFichier_old", 1, 1, {A::Name}, R::Int, false},
    {L"_zipTailleTotale_old", 1, 1, {A::Name}, R::Int, false},
    {L"_zipTailleFichier_old", 2, 2, {A::Name, A::Member}, R::Int, false},
    {L"_zipTailleFichierCompresse_old", 2, 2, {A::Name, A::Member}, R::Int, false},
    {L"_zipDateHeureFichier_old", 2, 2, {A::Name, A::Member}, R::None, false},
    {L"_zipEstUneArchive_old", 1, 1, {A::Name}, R::None, false},
    {L"_zipMotDePasse_old", 2, 2, {A::Name, A::Text}, R::None, false},
    {L"_zipChangeMode_old", 2, 2, {A::Name, A::Small}, R::None, false},
    {L"_zipCommentaire_old", 1, 2, {A::Name, A::Text}, R::Data, true},
    {L"_zipFichierCommentaire_old", 2, 3, {A::Name, A::Member, A::Text}, R::Data, true},
    {L"_zipRenommeFichier_old", 3, 3, {A::Name, A::Member, A::Member}, R::None, true},
    {L"_zipSupprimeFichier_old", 2, 2, {A::Name, A::Member}, R::None, true},
    {L"_zipSupprimeListeFichier_old", 2, 2, {A::Name, A::List}, R::None, true},
    {L"_zipRepertoireDeTravail_old", 0, 1, {A::Name}, R::Name, false},
    // Memory tables (the forms without a table name work on the default table).
    {L"MemCree", 1, 1, {A::Table}, R::None, false},
    {L"MemAjoute", 1, 2, {A::Key, A::Data}, R::None, false},
    {L"MemAjoute", 3, 3, {A::Table, A::Key, A::Data}, R::None, false},
    {L"MemModifie", 2, 2, {A::Key, A::Data}, R::None, false},
    {L"MemModifie", 3, 4, {A::Table, A::Key, A::Data, A::Pos}, R::None, false},
    {L"MemSupprime", 1, 2, {A::Table, A::Pos}, R::None, false},
    {L"MemSupprimeTout", 0, 1, {A::Table}, R::None, false},
    {L"MemTri", 1, 2, {A::Bool, A::Bool}, R::None, false},
    {L"MemTri", 2, 3, {A::Table, A::Bool, A::Bool}, R::None, false},
    {L"MemRecherche", 1, 1, {A::Key}, R::Data, false},
    {L"MemRecherche", 2, 3, {A::Table, A::Key, A::Pos}, R::Data, false},
    {L"MemRecupere", 1, 1, {A::Pos}, R::Data, false},
    {L"MemRecupere", 2, 2, {A::Table, A::Pos}, R::Data, false},
    {L"MemValCle", 0, 1, {A::Table}, R::Data, false},
    {L"MemPositionne", 1, 1, {A::Pos}, R::None, false},
    {L"MemPositionne", 2, 2, {A::Table, A::Pos}, R::None, false},
    {L"MemPremier", 0, 1, {A::Table}, R::Data, false},
    {L"MemSuivant", 0, 1, {A::Table}, R::Data, false},
    {L"MemDernier", 0, 1, {A::Table}, R::Data, false},
    {L"MemPrecedent", 0, 1, {A::Table}, R::Data, false},
    {L"MemOccurrence", 0, 1, {A::Table}, R::Int, false},
    {L"MemEnCours", 0, 1, {A::Table}, R::Int, false},
    {L"MemTrouve", 0, 1, {A::Table}, R::None, false},
    {L"MemEnDehors", 0, 1, {A::Table}, R::None, false},
    {L"MemExiste", 1, 1, {A::Table}, R::None, false},
    // INI files and saved parameters.
    {L"INIEcrit", 3, 4, {A::Section, A::Key, A::Data, A::Name}, R::None, true},
    {L"INILit", 2, 4, {A::Section, A::Key, A::Text, A::Name}, R::Data, false},
    {L"SauveParametre", 2, 2, {A::Param, A::Data}, R::None, true},
    {L"ChargeParametre", 1, 2, {A::Param, A::Data}, R::Data, false},
    {L"SupprimeParametre", 0, 1, {A::Param}, R::None, true},
    {L"InitParametre", 2, 2, {A::Small, A::Name}, R::Data, false},
    {L"InitParametre", 0, 0, {}, R::Data, false},
};
// clang-format on

inline constexpr size_t kRowCount = std::size(kRows);

// Where an argument's value comes from: the low nibble of `how`, by kind of argument.  "Pool a"
// is the a-th most recent value of that pool (names, handles, results, sizes...).
namespace how {
// Name: pool a (0-3 and 15); fixed name a; the text as a relative path; pool a + suffix b; pool a
// + "/" + text; the area's absolute path + "/" + pool a; text + counter; pool a + "/" + text +
// counter; an entry of the root (HOME) a; pool a + "/" + mask b; empty; hostile a.  Bit 0x10:
// given as an 8-bit string.
inline constexpr uint8_t kNamePool = 0, kNameFixed = 4, kNameText = 5, kNameSuffix = 6,
                         kNameUnder = 7, kNameAbsolute = 8, kNameCounter = 9, kNamePoolCounter = 10,
                         kNameHome = 11, kNameMask = 12, kNameEmpty = 13, kNameHostile = 14;
// Data, Text, Section, Key, Param, Regex: the text; the text repeated to a<<8|b bytes, or to
// a<<8|b KiB (at most 8 MiB); text + counter x (a + 1) + b; text + a hash of the counter and
// a; earlier result a; name a; the last b % 16 + 1 names joined by separator a; sample a of
// the kind; size a; the text's bytes as a little-endian integer; a pattern built from the
// text's bytes; empty; hostile a.  High nibble: the form of the value (0 string, 1 8-bit
// string, 2 buffer, 3 integer, 4 real, 5 boolean, 6 Null, 7 untyped text, others string).
inline constexpr uint8_t kDataText = 0, kDataRepeat = 1, kDataRepeatKiB = 2, kDataCounter = 3,
                         kDataHash = 4, kDataResult = 5, kDataName = 6, kDataNames = 7,
                         kDataSample = 8, kDataSize = 9, kDataRaw = 10, kDataPattern = 11,
                         kDataEmpty = 14, kDataHostile = 15;
inline constexpr uint8_t kFormString = 0x00, kFormAnsi = 0x10, kFormBuffer = 0x20, kFormInt = 0x30,
                         kFormReal = 0x40, kFormBool = 0x50, kFormNull = 0x60, kFormText = 0x70;
// Integers (Size, Offset, Origin, OpenMode, Options, Small, Bool, Pos): value a of the kind's
// table; size a of the pool + b - 128; counter x a + b; the text's bytes (or a | b << 8) as a
// little-endian integer; extreme a; value a of the table + b - 128; hostile a.
inline constexpr uint8_t kIntFixed = 0, kIntSize = 2, kIntCounter = 3, kIntRaw = 4, kIntExtreme = 5,
                         kIntNear = 6, kIntHostile = 7;
// Handle: pool a (0-3); the last one; a - 2; extreme a; hostile a.
inline constexpr uint8_t kHandlePool = 0, kHandleLast = 4, kHandleNumber = 5, kHandleExtreme = 6,
                         kHandleHostile = 7;
// Member: pool a (0-3); name a, its last part when b is odd; fixed a; the text; hostile a.
inline constexpr uint8_t kMemberPool = 0, kMemberName = 4, kMemberFixed = 5, kMemberText = 6,
                         kMemberHostile = 7;
// List: the last b % 16 + 1 names joined by separator a; the text's items (cut at ";", CR, LF
// and tab) made relative names; fixed list a; the last b % 16 + 1 members; empty; hostile a.
inline constexpr uint8_t kListNames = 0, kListText = 1, kListFixed = 2, kListMembers = 3,
                         kListEmpty = 4, kListHostile = 5;
// Part: the text made one part; fixed a; empty; hostile a.
inline constexpr uint8_t kPartText = 0, kPartFixed = 1, kPartEmpty = 2, kPartHostile = 3;
// Table: pool a (0-3); fixed a; the text; text + counter; empty; hostile a.
inline constexpr uint8_t kTablePool = 0, kTableFixed = 4, kTableText = 5, kTableCounter = 6,
                         kTableEmpty = 7, kTableHostile = 8;
// Proc, Var, Stamp: item a of the kind's list (Stamp: 1 the text, 2 a date from the counter).
inline constexpr uint8_t kFixed = 0, kStampText = 1, kStampCounter = 2;
}  // namespace how
inline constexpr uint8_t kLoop = 0xF0;  // opcodes from here start a loop

// The number of runs of a loop whose count byte is n.
inline int LoopTimes(uint8_t n) {
    return n < 0xF0 ? n + 1 : n < 0xFF ? (n - 0xEF) * 256 : 16384;
}

// The row of `fn` with `count` arguments in all and `first` as its first kind of argument (its
// index), for the seed maker; -1 if none.
inline int RowOf(std::wstring_view fn, int count, int first = -1) {
    for (size_t i = 0; i < kRowCount; ++i) {
        if (fn == kRows[i].fn && kRows[i].count == count &&
            (first < 0 || (kRows[i].count > 0 && int(kRows[i].args[0]) == first)))
            return int(i);
    }
    return -1;
}

// Writes scripts (seeds).  Each Op is followed by exactly `given` arguments, each written with
// Arg.
class Writer {
  public:
    explicit Writer(bool ansi = false) { m_bytes.push_back(char(ansi ? 1 : 0)); }
    // Operation `row` with `given` arguments (required ones included).
    Writer& Op(int row, int given) {
        const Row& r = kRows[row];
        m_bytes.push_back(char(row));
        m_bytes.push_back(char(given - r.required));
        return *this;
    }
    // A loop of `times` runs (1-240, a multiple of 256 up to 3,840, or 16,384).
    Writer& Loop(int times) {
        m_bytes.push_back(char(kLoop));
        m_bytes.push_back(char(times <= 240     ? times - 1
                               : times >= 16384 ? 0xFF
                                                : 0xEF + times / 256));
        return *this;
    }
    Writer& Arg(uint8_t how, uint8_t a = 0, uint8_t b = 0, std::string_view text = {}) {
        m_bytes.push_back(char(how));
        m_bytes.push_back(char(a));
        m_bytes.push_back(char(b));
        const size_t n = text.size() < 255 ? text.size() : 255;
        m_bytes.push_back(char(n));
        m_bytes.append(text.substr(0, n));
        return *this;
    }
    // Common arguments: a name given as a relative path, a text or value in a form, the text
    // repeated to a size in bytes, an integer, the last handle, a table.
    Writer& Name(std::string_view path) { return Arg(how::kNameText, 0, 0, path); }
    Writer& Data(std::string_view text, uint8_t form = how::kFormString) {
        return Arg(uint8_t(how::kDataText | form), 0, 0, text);
    }
    Writer& Repeat(std::string_view unit, uint16_t bytes, uint8_t form = how::kFormString) {
        return Arg(uint8_t(how::kDataRepeat | form), uint8_t(bytes >> 8), uint8_t(bytes), unit);
    }
    Writer& Int(int64_t v) {
        std::string le;
        for (int i = 0; i < 8; ++i) le.push_back(char(uint64_t(v) >> (8 * i)));
        return Arg(how::kIntRaw, 0, 0, le);
    }
    Writer& Last() { return Arg(how::kHandleLast); }
    Writer& Table(std::string_view name) { return Arg(how::kTableText, 0, 0, name); }
    const std::string& bytes() const { return m_bytes; }

  private:
    std::string m_bytes;
};

}  // namespace yv::fuzz::session
