// Fuzz target: regular expressions (compile, anchored match, groups, replacement) and the URL
// splitter.  Input: flags byte, then pattern NUL subject NUL replacement.
//
// Flag 4: the pattern is built from its bytes instead, each one a piece among nested groups,
// alternatives, repetitions, anchors and back-references (kPieces); a byte from 0xF0 opens 16
// to 256 groups at once, so that deep nesting and groups that refer to themselves come quickly.
// Whatever the pattern, the whole-subject check and the longest match must agree unless one of
// them stopped at its budget.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datautil/pattern.cpp"
#include "entree_fuzz.h"

namespace {

constexpr const char* kPieces[] = {
    "(",     ")",    "(",     ")",   "(",     ")",    "|",           "*",      "+", "?",
    "{0,2}", "{2}",  "{1,3}", "\\1", "\\2",   "\\3",  "\\9",         "\\1\\1", "a", "b",
    ".",     "[ab]", "()",    "(|)", "(a*)*", "(a|)", "x*",          "^",      "$", "\\b",
    "\\B",   "\\<",  "\\>",   "\\`", "\\'",   "\\w",  "[[:alpha:]]",
};

std::string Build(std::string_view bytes) {
    std::string s;
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 0xF0)
            s.append(static_cast<size_t>(b - 0xEF) * 16, '(');
        else
            s += kPieces[b % std::size(kPieces)];
        if (s.size() > yv::du::CRegExp::kMaxMotif) break;
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    auto parts = yv::fuzz::Parts(data + 1, size - 1, 3);
    const std::string motif = flags & 4 ? Build(parts[0]) : std::string(parts[0]);
    const std::string_view sujet = parts[1];
    yv::du::CRegExp re;
    if (re.nCompile(motif, (flags & 1) == 0) == 0) {
        int n = re.nMatch(sujet, flags >> 4, 0);
        if (n >= 0) {
            for (int i = 0; i < re.nGroupes(); ++i) (void)re.Groupe(i);
        }
        const bool bEntier = re.bMatch(sujet);
        const bool bLimiteEntier = re.bLimiteAtteinte();
        const int nLongueur = re.nMatch(sujet);
        if (!bLimiteEntier && !re.bLimiteAtteinte() &&
            bEntier != (nLongueur == static_cast<int>(sujet.size())))
            __builtin_trap();
        if (flags & 2) (void)re.Remplace(sujet.substr(0, 64), parts[2]);
    }
    (void)yv::du::URLExtraitChemin(sujet, 1023u & (flags * 37u));
    return 0;
}
