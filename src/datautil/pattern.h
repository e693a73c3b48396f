// Regular expressions on 8-bit text (code page 1252), over the C library's GNU engine
// (re_compile_pattern / re_match).  Korvane: VerifieExpressionReguliere, URLExtraitChemin,
// fLitLigneExpressionReguliere.
//
// Every pattern uses one syntax (the engine's syntax bits 0x2B244): parentheses group, "|"
// alternates, "{m,n}" counts repetitions, named classes ("[[:alpha:]]") work inside bracket
// lists, the dot matches a line feed, an unmatched ")" is an ordinary character, and "\1" to
// "\9" refer back to groups.  "^", "$", "*", "+", "?" follow the engine's context rules.
//
// Matching is anchored at a start offset; group 0 is the whole match, groups that took no part
// have no text.  Work is bounded: subjects and patterns have size limits (kMaxSujet,
// kMaxMotif); a pattern whose repetition counts would expand past the engine's reasonable size,
// whose closures would cost too much to compile, or whose groups nest more than 250 deep (the
// engine's parser recurses once per level) is refused before the engine sees it.  The engine's
// matcher is used for patterns without back-references only (it runs in time linear in the
// subject for them); patterns with back-references go to the matcher of pattern_backtrack.h,
// which has a step budget: a match that runs out of it answers kLimite, never a false "no".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yv::du {

class CRegExp {
  public:
    static constexpr size_t kMaxMotif = 64 * 1024;
    static constexpr size_t kMaxSujet = 64 * 1024 * 1024;
    // nMatch's answer when the match ran out of its budget.
    static constexpr int kLimite = -3;

    // Why the last nCompile failed.
    enum class eErreur : uint8_t {
        AUCUNE,
        MOTIF,        // the engine refused the pattern (sGetErreurCompilation: its reason)
        TROP_GRAND,   // too large once expanded, or too costly to compile
        IMBRICATION,  // groups nested more than 250 deep
    };

    CRegExp();
    ~CRegExp();
    CRegExp(const CRegExp&) = delete;
    CRegExp& operator=(const CRegExp&) = delete;

    // 0 when compiled, -1 otherwise (eGetErreur() and sGetErreurCompilation() tell why).
    int nCompile(std::string_view sMotif, bool bSensibleCasse = true);
    const std::string& sGetErreurCompilation() const { return m_sErreur; }
    eErreur eGetErreur() const { return m_eErreur; }
    bool bCompile() const { return m_bCompile; }

    // Anchored match at nDebut over the first nLongueur bytes (0: the whole subject): the length
    // of the longest match, -1 when there is no match, kLimite when the match ran out of its
    // budget, -2 when nothing is compiled or the engine failed.
    int nMatch(std::string_view sSujet, int nDebut = 0, int nLongueur = 0);
    // True when the expression matches the whole subject; false too when the match ran out of
    // its budget (bLimiteAtteinte() then tells).
    bool bMatch(std::string_view sSujet);
    // Whether the last nMatch, bMatch or Remplace stopped at the budget.
    bool bLimiteAtteinte() const { return m_bLimite; }

    // Groups of the last match: 1 + the number of parenthesised groups.
    int nGroupes() const;
    // Text of group i of the last match, nothing when the group took no part.
    std::optional<std::string> Groupe(int i) const;

    // Replaces every non-empty match in sTexte: "%%" gives "%", "%1".."%9" a group, "%A"/"%a"
    // followed by a digit a group in upper / lower case; "%" and any other character vanish.
    // After a match that ran out of its budget, the rest of the text is copied unchanged and
    // bLimiteAtteinte() is true.
    std::string Remplace(std::string_view sTexte, std::string_view sRemplacement);

  private:
    struct Etat;
    void Libere();
    // nMatch; with bEntier, only a match of the whole rest of the subject counts.
    int nCorrespond(std::string_view sSujet, int nDebut, int nLongueur, bool bEntier);

    std::unique_ptr<Etat> m_pEtat;
    bool m_bCompile = false;
    bool m_bLimite = false;
    eErreur m_eErreur = eErreur::AUCUNE;
    std::string m_sErreur;
    std::string m_sSujet;  // the subject of the last match (groups refer into it)
};

// Compiles sMotif and tells whether it matches the whole subject.
bool bRegExpMatch(std::string_view sMotif, std::string_view sSujet);

// VerifieExpressionReguliere's check: whether the whole subject matches, and its groups 1.. in
// order.  LIMITE: the match ran out of its budget (neither yes nor no).
enum class eVerification { CORRESPOND, DIFFERENT, MOTIF_INVALIDE, LIMITE };
struct SVerification {
    eVerification e = eVerification::DIFFERENT;
    std::vector<std::optional<std::string>> tabGroupes;  // groups 1..n
    CRegExp::eErreur eCause = CRegExp::eErreur::AUCUNE;  // MOTIF_INVALIDE: why
    std::string sErreur;                                 // MOTIF_INVALIDE: the engine's reason
};
SVerification Verifie(std::string_view sSujet, std::string_view sMotif);

// Parts of a URL (bits of URLExtraitChemin's mask), in the order they are put together.
enum eURLPartie : uint32_t {
    URL_PROTOCOLE = 1,
    URL_UTILISATEUR = 2,
    URL_MOT_DE_PASSE = 4,
    URL_DOMAINE = 8,
    URL_PORT = 16,
    URL_CHEMIN = 32,
    URL_FICHIER = 64,
    URL_EXTENSION = 128,
    URL_REQUETE = 256,
    URL_FRAGMENT = 512,
};
// The parts of the URL selected by the mask, run together; empty when the URL does not parse.
std::string URLExtraitChemin(std::string_view sURL, uint32_t nMasque);

}  // namespace yv::du
