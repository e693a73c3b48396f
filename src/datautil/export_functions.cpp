// Table export: the Korvane functions, on export_core.h.
//
// The table accessor reads a table control of the host by name (hote_services.h): column
// count, row count, titles, cell texts, code page.  The options 0x02, 0x08, 0x10 and 0x80
// choose rows and columns for the host's walk; the controls of the substitute host have no
// hidden rows or columns, so they change nothing there.  A repeated zone is read like a table.
#include <memory>
#include <string>
#include <vector>

#include "datautil/errors.h"
#include "datautil/export_core.h"
#include "datautil/hote_services.h"
#include "datautil/ini_core.h"
#include "frame/composante.h"
#include "frame/kit.h"

namespace {

using yv::hote::Fonction;

// The accessor over a host table control.
class CTableTovrin : public yv::exporte::Source {
  public:
    bool bInit(const wchar_t* pszNom) {
        auto* cherche = Fonction<yv::hote::PFNTableCherche>("yvhost_TableCherche");
        m_pfnColonnes = Fonction<yv::hote::PFNTableNombre>("yvhost_TableColonnes");
        m_pfnLignes = Fonction<yv::hote::PFNTableNombre>("yvhost_TableLignes");
        m_pfnCodePage = Fonction<yv::hote::PFNTableCodePage>("yvhost_TableCodePage");
        m_pfnTitre = Fonction<yv::hote::PFNTableTitre>("yvhost_TableTitre");
        m_pfnCellule = Fonction<yv::hote::PFNTableCellule>("yvhost_TableCellule");
        if (!cherche || !m_pfnColonnes || !m_pfnLignes || !m_pfnCodePage || !m_pfnTitre || !m_pfnCellule) return false;
        m_pTable = cherche(pszNom);
        return m_pTable != nullptr;
    }
    int32_t nColonnes() const override { return m_pfnColonnes(m_pTable); }
    int32_t nLignes() const override { return m_pfnLignes(m_pTable); }
    uint32_t nCodePage() const override { return m_pfnCodePage(m_pTable); }
    std::wstring Titre(int32_t c) const override {
        std::wstring t;
        Texte([&](wchar_t* p, uint32_t n) { return m_pfnTitre(m_pTable, c, p, n); }, t);
        return t;
    }
    bool bCellule(int32_t l, int32_t c, std::wstring& t) const override {
        return Texte([&](wchar_t* p, uint32_t n) { return m_pfnCellule(m_pTable, l, c, p, n); }, t);
    }

  private:
    template <typename F>
    static bool Texte(F f, std::wstring& t) {
        int n = f(nullptr, 0);
        if (n < 0) return false;
        std::vector<wchar_t> b(static_cast<size_t>(n) + 1);
        if (f(b.data(), static_cast<uint32_t>(b.size())) != n) return false;
        t.assign(b.data(), static_cast<size_t>(n));
        return true;
    }
    void* m_pTable = nullptr;
    yv::hote::PFNTableNombre* m_pfnColonnes = nullptr;
    yv::hote::PFNTableNombre* m_pfnLignes = nullptr;
    yv::hote::PFNTableCodePage* m_pfnCodePage = nullptr;
    yv::hote::PFNTableTitre* m_pfnTitre = nullptr;
    yv::hote::PFNTableCellule* m_pfnCellule = nullptr;
};

namespace erreurs = yv::datautil::erreurs;

// The checks shared by the export functions: a table that exists, options within the mask.
bool bValide(CComposanteStandard& c, const wchar_t* pszTable, int32_t nOptions, CTableTovrin& t) {
    if (!t.bInit(pszTable)) {
        yv::kit::Leve(c, erreurs::kPasUneTable, pszTable);
        return false;
    }
    if (static_cast<uint32_t>(nOptions) & ~yv::exporte::kMasqueOptions) {
        yv::kit::Leve(c, erreurs::kOptionsExport, nOptions);
        return false;
    }
    return true;
}

bool bTexte(CComposanteStandard& c, const wchar_t* pszTable, int32_t nOptions, const wchar_t* pszCol,
            const wchar_t* pszLigne, int32_t nPremiere, int32_t nDerniere, std::wstring& texte) {
    CTableTovrin t;
    return bValide(c, pszTable, nOptions, t) &&
           yv::exporte::bVersTexte(t, static_cast<uint32_t>(nOptions), pszCol, pszLigne, nPremiere, nDerniere, texte);
}

bool bEcrit(const wchar_t* pszFichier, const std::string& octets) {
    return yv::exporte::bEcritFichier(yv::ini::VersUtf8(pszFichier), octets);
}

}  // namespace

CXYString<wchar_t> CComposanteStandard::TableVersTexte(const wchar_t* pszTable) {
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
                                                       const wchar_t* pszCol, const wchar_t* pszLigne,
                                                       int32_t nPremiere, int32_t nDerniere) {
    std::wstring texte;
    if (!bTexte(*this, pszTable, nOptions, pszCol, pszLigne, nPremiere, nDerniere, texte)) return {};
    return yv::kit::Chaine(texte);
}

bool CComposanteStandard::TableVersPressePapier(const wchar_t* pszTable) {
    return TableVersPressePapier(pszTable, 0, L"\t", L"\r\n", -1, -1);
}
bool CComposanteStandard::TableVersPressePapier(const wchar_t* pszTable, int32_t nOptions) {
    return TableVersPressePapier(pszTable, nOptions, L"\t", L"\r\n", -1, -1);
}
bool CComposanteStandard::TableVersPressePapier(const wchar_t* pszTable, int32_t nOptions, const wchar_t* pszCol) {
    return TableVersPressePapier(pszTable, nOptions, pszCol, L"\r\n", -1, -1);
}
bool CComposanteStandard::TableVersPressePapier(const wchar_t* pszTable, int32_t nOptions, const wchar_t* pszCol,
                                                const wchar_t* pszLigne, int32_t nPremiere, int32_t nDerniere) {
    std::wstring texte;
    if (!bTexte(*this, pszTable, nOptions, pszCol, pszLigne, nPremiere, nDerniere, texte)) return false;
    auto* f = Fonction<yv::hote::PFNPressePapierEcrit>("yvhost_PressePapierEcrit");
    constexpr int kTexteUnicode = 13;
    return f && f(kTexteUnicode, texte.data(), static_cast<uint32_t>(texte.size() * sizeof(wchar_t)), 0) == 1;
}

bool CComposanteStandard::TableVersWord(const wchar_t* pszTable, const wchar_t* pszFichier, int32_t nOptions,
                                        int32_t nPremiere, int32_t nDerniere) {
    CTableTovrin t;
    std::string rtf;
    return bValide(*this, pszTable, nOptions, t) &&
           yv::exporte::bVersRTF(t, static_cast<uint32_t>(nOptions), nPremiere, nDerniere, rtf) &&
           bEcrit(pszFichier, rtf);
}

bool CComposanteStandard::TableVersXML(const wchar_t* pszTable, const wchar_t* pszFichier, int32_t nOptions,
                                       int32_t nPremiere, int32_t nDerniere) {
    CTableTovrin t;
    if (!bValide(*this, pszTable, nOptions, t)) return false;
    // ISO-8859-1 for 8-bit callers on Western tables, UTF-8 otherwise.
    const uint32_t cp = t.nCodePage();
    const bool bIso = (cp == 0 || cp == 1252) && bModeAnsi();
    std::string xml;
    return yv::exporte::bVersXML(t, static_cast<uint32_t>(nOptions), nPremiere, nDerniere, bIso, xml) &&
           bEcrit(pszFichier, xml);
}

bool CComposanteStandard::ZoneRepeteeVersXML(const wchar_t* pszZone, const wchar_t* pszFichier, int32_t nOptions) {
    return TableVersXML(pszZone, pszFichier, nOptions, -1, -1);
}
