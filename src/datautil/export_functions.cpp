// Table export: the Korvane functions, on export_core.h.
//
// The table accessor reads a table control of the calling program, found by name through the
// host: column count, row count, titles, cell texts, code page, row and column states.  A
// repeated zone is read like a table.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datautil/errors.h"
#include "datautil/export_core.h"
#include "datautil/hote_services.h"
#include "datautil/ini_core.h"
#include "frame/composante.h"
#include "abi/host_api.h"
#include "frame/kit.h"

namespace {

using yv::hote::Fonction;

// The accessor over a table control of the calling program (VM slot 151).  Option 0x02 keeps
// the selected rows only, option 0x08 the visible columns only; 0x10 and 0x80 change nothing for
// the controls this library is given.
class CTableTovrin : public yv::exporte::Source {
  public:
    // Without a calling program there is no table. m_colonnes and m_lignes map the Source position
    // k (from 1) to the control's number at index k - 1. With option 0x08 and only columns 1 and 3
    // of 3 visible, m_colonnes is {1, 3}, and Titre(2) reads control column 3.
    bool bInit(CComposanteStandard& c, const wchar_t* pszNom, uint32_t nOptions) {
        m_pi = c.pstGetAppel() ? yv::host::vm::piTableau(c.pstGetAppel(), pszNom) : nullptr;
        if (!m_pi) return false;
        namespace tb = yv::host::tableau;
        const int nCol = tb::nNombreColonne(m_pi), nLig = tb::nNombreLigne(m_pi);
        for (int i = 1; i <= nCol; ++i) {
            if (!(nOptions & 0x08) || (tb::nEtatColonne(m_pi, i) & tb::kColonneVisible))
                m_colonnes.push_back(i);
        }
        for (int i = 1; i <= nLig; ++i) {
            if (!(nOptions & 0x02) || (tb::nEtatLigne(m_pi, i) & tb::kLigneSelectionnee))
                m_lignes.push_back(i);
        }
        return true;
    }
    int32_t nColonnes() const override { return static_cast<int32_t>(m_colonnes.size()); }
    int32_t nLignes() const override { return static_cast<int32_t>(m_lignes.size()); }
    // The host's code page passes through unchanged. 0 stands for the default, as Source expects.
    uint32_t nCodePage() const override {
        return static_cast<uint32_t>(yv::host::tableau::nCodePage(m_pi));
    }
    std::wstring Titre(int32_t c) const override {
        // c is not range-checked here; the writers pass only 1..nColonnes(). A null title reads as
        // empty.
        const wchar_t* p =
            yv::host::tableau::pszTitreColonne(m_pi, m_colonnes[static_cast<size_t>(c - 1)]);
        return p ? p : L"";
    }
    bool bCellule(int32_t l, int32_t c, std::wstring& t) const override {
        // A row past the kept rows, or a null cell, answers false and so ends the export at that
        // row.
        if (l < 1 || static_cast<size_t>(l) > m_lignes.size()) return false;
        const wchar_t* p = yv::host::tableau::pszCellule(m_pi, m_lignes[static_cast<size_t>(l - 1)],
                                                         m_colonnes[static_cast<size_t>(c - 1)]);
        if (!p) return false;
        t = p;
        return true;
    }

  private:
    void* m_pi = nullptr;
    std::vector<int> m_colonnes, m_lignes;
};

namespace erreurs = yv::datautil::erreurs;

// The checks shared by the export functions: a table that exists, options within the mask.
bool bValide(CComposanteStandard& c, const wchar_t* pszTable, int32_t nOptions, CTableTovrin& t) {
    // The table's existence is checked before the options, so an unknown table reports
    // kPasUneTable even with bad options.
    if (!t.bInit(c, pszTable, static_cast<uint32_t>(nOptions))) {
        yv::kit::Leve(c, erreurs::kPasUneTable, pszTable);
        return false;
    }
    // kMasqueOptions is 155, so option 0x04, for example, leaves a bit set here and raises
    // kOptionsExport.
    if (static_cast<uint32_t>(nOptions) & ~yv::exporte::kMasqueOptions) {
        yv::kit::Leve(c, erreurs::kOptionsExport, nOptions);
        return false;
    }
    return true;
}

bool bTexte(CComposanteStandard& c, const wchar_t* pszTable, int32_t nOptions,
            const wchar_t* pszCol, const wchar_t* pszLigne, int32_t nPremiere, int32_t nDerniere,
            std::wstring& texte) {
    CTableTovrin t;
    return bValide(c, pszTable, nOptions, t) &&
           yv::exporte::bVersTexte(t, static_cast<uint32_t>(nOptions), pszCol, pszLigne, nPremiere,
                                   nDerniere, texte);
}

// The document goes to the file as it is produced, never whole in memory.
bool bEcrit(const wchar_t* pszFichier, const std::function<bool(yv::exporte::Sortie&)>& ecrit) {
    // The path is converted to UTF-8 for the POSIX file calls.
    return yv::exporte::bEcritFichier(yv::ini::VersUtf8(pszFichier), ecrit);
}

}  // namespace

CXYString<wchar_t> CComposanteStandard::TableVersTexte(const wchar_t* pszTable) {
    // The defaults are tab between columns, CR LF between rows, and the whole table.
    return TableVersTexte(pszTable, 0, L"\t", L"\r\n", -1, -1);
}
CXYString<wchar_t> CComposanteStandard::TableVersTexte(const wchar_t* pszTable, int32_t nOptions) {
    return TableVersTexte(pszTable, nOptions, L"\t", L"\r\n", -1, -1);
}
CXYString<wchar_t> CComposanteStandard::TableVersTexte(const wchar_t* pszTable, int32_t nOptions,
                                                       const wchar_t* pszCol) {
    return TableVersTexte(pszTable, nOptions, pszCol, L"\r\n", -1, -1);
}
CXYString<wchar_t> CComposanteStandard::TableVersTexte(const wchar_t* pszTable, int32_t nOptions,
                                                       const wchar_t* pszCol,
                                                       const wchar_t* pszLigne, int32_t nPremiere,
                                                       int32_t nDerniere) {
    std::wstring texte;
    // Any failure gives an empty string. A table without columns gives one too, without raising an
    // error.
    if (!bTexte(*this, pszTable, nOptions, pszCol, pszLigne, nPremiere, nDerniere, texte))
        return {};
    return yv::kit::Chaine(texte);
}

bool CComposanteStandard::TableVersPressePapier(const wchar_t* pszTable) {
    return TableVersPressePapier(pszTable, 0, L"\t", L"\r\n", -1, -1);
}
bool CComposanteStandard::TableVersPressePapier(const wchar_t* pszTable, int32_t nOptions) {
    return TableVersPressePapier(pszTable, nOptions, L"\t", L"\r\n", -1, -1);
}
bool CComposanteStandard::TableVersPressePapier(const wchar_t* pszTable, int32_t nOptions,
                                                const wchar_t* pszCol) {
    return TableVersPressePapier(pszTable, nOptions, pszCol, L"\r\n", -1, -1);
}
bool CComposanteStandard::TableVersPressePapier(const wchar_t* pszTable, int32_t nOptions,
                                                const wchar_t* pszCol, const wchar_t* pszLigne,
                                                int32_t nPremiere, int32_t nDerniere) {
    std::wstring texte;
    if (!bTexte(*this, pszTable, nOptions, pszCol, pszLigne, nPremiere, nDerniere, texte))
        return false;
    // A host without this export makes the call answer false.
    auto* f = Fonction<yv::hote::PFNPressePapierEcrit>("yvhost_PressePapierEcrit");
    // 13 is the wide-text format. The size is in bytes, with no terminator, and the last argument
    // 0 asks not to append.
    constexpr int kTexteUnicode = 13;
    return f && f(kTexteUnicode, texte.data(),
                  static_cast<uint32_t>(texte.size() * sizeof(wchar_t)), 0) == 1;
}

bool CComposanteStandard::TableVersWord(const wchar_t* pszTable, const wchar_t* pszFichier,
                                        int32_t nOptions, int32_t nPremiere, int32_t nDerniere) {
    CTableTovrin t;
    // Zero columns are refused before the file is opened, so no existing file is replaced.
    if (!bValide(*this, pszTable, nOptions, t) || t.nColonnes() <= 0) return false;
    return bEcrit(pszFichier, [&](yv::exporte::Sortie& o) {
        return yv::exporte::bVersRTF(t, static_cast<uint32_t>(nOptions), nPremiere, nDerniere, o);
    });
}

bool CComposanteStandard::TableVersXML(const wchar_t* pszTable, const wchar_t* pszFichier,
                                       int32_t nOptions, int32_t nPremiere, int32_t nDerniere) {
    CTableTovrin t;
    if (!bValide(*this, pszTable, nOptions, t)) return false;
    // ISO-8859-1 for 8-bit callers on Western tables, UTF-8 otherwise.
    const uint32_t cp = t.nCodePage();
    // A Western or default code page gives ISO-8859-1 only in 8-bit mode; a 1251 table, for
    // example, is always written as UTF-8.
    const bool bIso = (cp == 0 || cp == 1252) && bModeAnsi();
    if (t.nColonnes() <= 0) return false;
    return bEcrit(pszFichier, [&](yv::exporte::Sortie& o) {
        return yv::exporte::bVersXML(t, static_cast<uint32_t>(nOptions), nPremiere, nDerniere, bIso,
                                     o);
    });
}

bool CComposanteStandard::ZoneRepeteeVersXML(const wchar_t* pszZone, const wchar_t* pszFichier,
                                             int32_t nOptions) {
    // A repeated zone is always exported whole: options pass through, and the range is -1, -1.
    return TableVersXML(pszZone, pszFichier, nOptions, -1, -1);
}
