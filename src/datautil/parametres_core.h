// Saved parameters: a program's own settings in an INI file under the user's data directory.
//
// File: $XDG_DATA_HOME (or ~/.local/share) + "/data/" + two names of the host's project (each
// followed by "/" when not empty) + the project's name + ".ini"; the directory is created when
// missing.  Another file may be chosen: a relative name goes to the default file's directory.
//
// A parameter path "Fenetre\Principale.Largeur" is split at its last separator ("\", "/" or
// "."): the section is built from the first part ("Fenetre_Principale", "Global" when empty),
// the key is the rest.  Values are stored escaped ("\\", "\n", "\r", "\t", "\_" for a space) so
// that blanks and line breaks survive the INI format.  A key or section the format cannot hold
// ("=" or a line break in the key, a line break or "]" in the section) is refused.
//
// The project's names are single folder and file names: one holding "/" or a null character,
// or one that is "..", would place the file outside the data directory and is refused.
#pragma once

#include <string>
#include <string_view>

#include "datautil/ini_core.h"

namespace yv::parametres {

struct Projet {
    std::wstring nom;         // the project's name (the file's base name)
    std::wstring repertoire;  // first directory level
    std::wstring sousRep;     // second directory level
};

class Persistance {
  public:
    // Chooses the default file (making its directory); false when no file can be named: then
    // *pRefuse receives the project name that was refused, if one was.
    bool bInit(const Projet& projet, std::wstring* pRefuse = nullptr);
    // Chooses another file; a relative name goes beside the default one.
    void ChoisitFichier(std::wstring_view nom);
    const std::string& Fichier() const { return m_fichier; }
    bool bInitialise() const { return m_bInit; }

    // Ok, or why the value was not saved: Ecriture (also for an empty key), Caracteres,
    // SectionRefusee, CleRefusee.
    ini::Statut Sauve(std::wstring_view chemin, std::wstring_view valeur);
    // The stored value, or nullopt-like: bTrouve false and the default given back.
    std::wstring Charge(std::wstring_view chemin, std::wstring_view defaut,
                        bool* pbTrouve = nullptr);
    // Removes one parameter, or the section (and its sub-sections) the path names; "Global" or
    // an empty path removes the whole file.
    bool bSupprime(std::wstring_view chemin);
    bool bSupprimeTout();

  private:
    std::string m_repertoire;  // with its final "/"
    std::string m_fichier;
    bool m_bInit = false;
};

// The data directory: $XDG_DATA_HOME when set and not empty, else home + "/.local/share".
std::string RepertoireDonnees(const std::string& home);
// Makes a directory and its parents (mode 0700 for the ones created).
bool bCreeRepertoires(const std::string& chemin);
// Whether a project name can be one folder or file name of the parameters file's path.
bool bNomProjetSur(std::wstring_view nom);

}  // namespace yv::parametres
