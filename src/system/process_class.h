// CObjetProcessus: the Korvane class that describes a program to run — its executable, command
// line, account and working directory — and the results of a run.  On this platform the object
// holds and returns its properties; nothing starts a process from it, so the identifier, the
// return value and the running flag keep their initial values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CObjetProcessus {
  public:
    static CObjetProcessus* s_pclCreeObjet();
    CObjetProcessus() = default;
    CObjetProcessus(const CObjetProcessus& o) = default;
    CObjetProcessus& operator=(const CObjetProcessus& o) = default;
    void CopieObjet(const CObjetProcessus& o) { *this = o; }

    void AddRef() { __atomic_add_fetch(&m_nCompte, 1, __ATOMIC_ACQ_REL); }
    void Release() {
        if (__atomic_sub_fetch(&m_nCompte, 1, __ATOMIC_ACQ_REL) == 0) delete this;
    }

    void RAZObjet();

    // Executable: trimmed of spaces; "path" args -> executable path, command line args; path args
    // -> split at the first space after the first character; otherwise the whole value is the
    // executable and the command line stays.
    void SetExecutable(std::wstring_view valeur);
    const std::wstring& Executable() const { return m_sExecutable; }
    void SetLigneDeCommande(std::wstring_view v) { m_sLigneDeCommande = v; }
    const std::wstring& LigneDeCommande() const { return m_sLigneDeCommande; }
    void SetLogin(std::wstring_view v) { m_sLogin = v; }
    const std::wstring& Login() const { return m_sLogin; }
    void SetMotDePasse(std::wstring_view v) { m_sMotDePasse = v; }  // write only
    void SetInteractif(bool b) { m_bInteractif = b; }
    bool bInteractif() const { return m_bInteractif; }
    void SetRepertoire(std::wstring_view v) { m_sRepertoire = v; }
    const std::wstring& Repertoire() const { return m_sRepertoire; }
    void SetNomMachine(std::wstring_view v) { m_sNomMachine = v; }
    const std::wstring& NomMachine() const { return m_sNomMachine; }
    int32_t nPID() const { return m_nPID; }
    int32_t nValeurDeRetour() const { return m_nValeurDeRetour; }
    bool bExecutionEnCours() const { return false; }

  private:
    ~CObjetProcessus() = default;

    int32_t m_nCompte = 1;
    std::wstring m_sExecutable;
    std::wstring m_sLigneDeCommande;
    std::wstring m_sLogin;
    std::wstring m_sMotDePasse;
    bool m_bInteractif = false;
    std::wstring m_sRepertoire;
    std::wstring m_sNomMachine;
    int32_t m_nPID = 0;
    int32_t m_nValeurDeRetour = 0;
};
