// The table of this component's user errors: code -> message number, detail and level.
//
// Message numbers are code - 50000 (30001 to 31902, a range no other message uses), except for
// the codes whose message is shared with other components and keeps that component's number.
// Levels: 2 for errors the program is expected to handle, 3 for failures of the environment or
// of the library itself, 1 for the two informative codes, 0x10002 for the slow-access warnings.
#include <array>

#include "frame/module.h"

namespace {

struct Plage {
    uint32_t nDebut, nFin;
};

// Every user error code of the component.
constexpr Plage kCodes[] = {
    // file encryption and encoding (fCrypte, fDecrypte): messages shared with the file functions
    {28256, 28257}, {28279, 28279},
    {80001, 80003}, {80014, 80014}, {80020, 80068}, {80070, 80087}, {80100, 80116}, {80120, 80135},
    {80140, 80141}, {80143, 80147}, {80151, 80156}, {80160, 80192}, {80200, 80204}, {80210, 80229},
    {80231, 80233}, {80260, 80263}, {80270, 80270}, {80280, 80282}, {80290, 80296}, {80300, 80306},
    {80400, 80406}, {80500, 80502}, {80550, 80550}, {80700, 80703}, {80800, 80801}, {81505, 81512},
    {81600, 81610}, {81650, 81656}, {81700, 81702}, {81800, 81802}, {81812, 81815}, {81832, 81839},
    {81841, 81842}, {81844, 81846}, {81848, 81865},
    // this library's own codes, beyond the documented range
    {81900, 81902}, {81903, 81906}, {81930, 81933}, {81990, 81990},
    // failures of file and directory operations: 28001-28145 are their messages' own numbers
    {28001, 28005}, {28008, 28008}, {28124, 28124}, {28130, 28130}, {28135, 28136}, {28139, 28140},
    {28145, 28145}, {81910, 81917},
};

// Codes at level 3.
constexpr Plage kFatales[] = {
    {80001, 80003}, {80020, 80068}, {80070, 80087}, {80103, 80116}, {80140, 80147}, {80290, 80296},
    {80300, 80306}, {80400, 80406}, {80500, 80501}, {81600, 81610}, {81839, 81839},
    {81990, 81990},
};

// Rows whose message, detail or level is not given by the rules above.
constexpr _stErrorDef kParticuliers[] = {
    {80001, 0, 0, 3},          {80002, 0, 0, 3},          {80014, 6215, 0, 2},
    {80022, 639, 1, 3},        {80100, 763, 2, 2},        {80102, 765, 3, 2},
    {80160, 814, 0, 1},        {80182, 813, 0, 1},        {81700, 6264, 0, 0x10002},
    {81701, 6265, 0, 0x10002}, {81702, 6575, 0, 0x10002}, {81839, 4140, 81839, 3},
    {28256, 28256, 0, 2},      {28257, 28257, 0, 2},      {28279, 28279, 0, 2},
    {28001, 28001, 0, 2},      {28002, 28002, 0, 2},      {28003, 28003, 0, 2},
    {28004, 28004, 0, 2},      {28005, 28005, 0, 2},      {28008, 28008, 0, 2},
    {28124, 28124, 0, 2},      {28130, 28130, 0, 2},      {28135, 28135, 0, 2},
    {28136, 28136, 0, 2},      {28139, 28139, 0, 2},      {28140, 28140, 0, 2},
    {28145, 28145, 0, 2},      {81910, 28301, 0, 2},      {81911, 28302, 0, 2},
    {81912, 28303, 0, 2},      {81913, 28304, 0, 2},      {81914, 28305, 0, 2},
    {81915, 28306, 0, 2},      {81916, 28308, 0, 2},      {81917, 28309, 0, 2},
};

constexpr bool bDans(const auto& plages, uint32_t n) {
    for (const auto& p : plages) {
        if (n >= p.nDebut && n <= p.nFin) return true;
    }
    return false;
}

constexpr size_t nNbCodes() {
    size_t n = 0;
    for (const auto& p : kCodes) n += p.nFin - p.nDebut + 1;
    return n;
}

constexpr auto ConstruitTable() {
    std::array<_stErrorDef, nNbCodes()> tab{};
    size_t i = 0;
    for (const auto& p : kCodes) {
        for (uint32_t c = p.nDebut; c <= p.nFin; ++c) {
            _stErrorDef d{c, c - 50000, 0, bDans(kFatales, c) ? 3 : 2};
            for (const auto& s : kParticuliers) {
                if (s.nCode == c) d = s;
            }
            tab[i++] = d;
        }
    }
    return tab;
}

constexpr auto kTable = ConstruitTable();
static_assert(kTable.size() == 320);

constexpr size_t nNbNiveau(int32_t e) {
    size_t n = 0;
    for (const auto& d : kTable) n += d.eNiveau == e;
    return n;
}
static_assert(nNbNiveau(2) == 188 && nNbNiveau(3) == 127 && nNbNiveau(1) == 2 &&
              nNbNiveau(0x10002) == 3);

}  // namespace

const _stErrorDef* const gstErrorDef8 = kTable.data();
const uint32_t gnNbErrorDef8 = kTable.size();

extern "C" {
int bInitLibrary(void*);
void TermLibrary();
void* pQueryProxy(int);
intptr_t InfoComposante(uint32_t, uint32_t);
intptr_t Execution(uint32_t, void*);
}

const _stMyModuleInfo gstMyModuleInfo8 = {
    kTable.data(),
    static_cast<uint32_t>(kTable.size()),
    8,
    L"yv210std.so",
    L"21.0.108.1",
    &bGetResAnsi8,
    reinterpret_cast<void*>(&bInitLibrary),
    reinterpret_cast<void*>(&TermLibrary),
    1,
    reinterpret_cast<void*>(&pQueryProxy),
    nullptr,
    reinterpret_cast<void*>(&InfoComposante),
    reinterpret_cast<void*>(&Execution),
    nullptr,
    nullptr,
    nullptr,
};
