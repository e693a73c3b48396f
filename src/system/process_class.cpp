// The process class's object.  Its handlers (constructor, type description, properties) are
// generated from the catalogue (98_class.cat) over frame/class_handler.h.
#include "system/process_class.h"

// Returns a new object whose reference count is already 1, so the creator owns one reference and
// frees it with Release.
CObjetProcessus* CObjetProcessus::s_pclCreeObjet() {
    return new CObjetProcessus;
}

// Clears every property and result back to its initial value; the reference count is left as it
// is.
void CObjetProcessus::RAZObjet() {
    m_sExecutable.clear();
    m_sLigneDeCommande.clear();
    m_sLogin.clear();
    m_sMotDePasse.clear();
    m_sRepertoire.clear();
    m_sNomMachine.clear();
    m_bInteractif = false;
    m_nPID = 0;
    m_nValeurDeRetour = 0;
}

// Splits the trimmed value as follows: "/opt/a b/x" -v gives the executable /opt/a b/x and the
// command line -v, and /bin/ls -l gives /bin/ls and -l.
void CObjetProcessus::SetExecutable(std::wstring_view valeur) {
    while (!valeur.empty() && valeur.front() == L' ') valeur.remove_prefix(1);
    while (!valeur.empty() && valeur.back() == L' ') valeur.remove_suffix(1);
    // A quote with no closing quote skips this branch, so the space split below keeps the quote in
    // the executable.
    if (valeur.size() > 1 && valeur.front() == L'"') {
        size_t fin = valeur.find(L'"', 1);
        if (fin != std::wstring_view::npos) {
            m_sExecutable = valeur.substr(1, fin - 1);
            std::wstring_view reste = valeur.substr(fin + 1);
            while (!reste.empty() && reste.front() == L' ') reste.remove_prefix(1);
            m_sLigneDeCommande = reste;
            return;
        }
    }
    size_t espace = valeur.size() > 1 ? valeur.find(L' ', 1) : std::wstring_view::npos;
    if (espace != std::wstring_view::npos) {
        m_sExecutable = valeur.substr(0, espace);
        std::wstring_view reste = valeur.substr(espace + 1);
        while (!reste.empty() && reste.front() == L' ') reste.remove_prefix(1);
        m_sLigneDeCommande = reste;
        return;
    }
    // No space after the first character: the whole value is the executable, and the command line
    // keeps its previous value.
    m_sExecutable = valeur;
}
