// Builds the message resource block from the messages.txt files of the source tree.
//
//   yvmsgpack OUTPUT.cpp messages.txt...
//
// Each message is written twice in a messages.txt file, once per language:
//   NUMBER en TEXT
//   NUMBER fr TEXT
// NUMBER is the message number (257 to 65535); TEXT a printf-style template (%s a wide string,
// %d/%u integers; \r \n \t \\ escapes). Lines starting with '#' are comments. A number may be
// defined once per language in the whole tree, and every number needs both languages.
//
// The block is a sequence of records sorted by message number, then by language, ended by a
// record of length 0:
//   u16 record length (offset of the next record), u16 message number,
//   u8 flags (bits 0-1: the language, 1 French, 2 English; bit 6: the text is UTF-16, else
//   UTF-8), u16 stored length, then the text as a C40 stream (the text coder of the compression
//   functions).
// The records of one number follow each other, so a reader that found one finds the others by
// walking forward from the first. All fields are little-endian.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "codec/c40.h"

namespace {

// Language values of the flags byte.
constexpr unsigned kFrancais = 1, kAnglais = 2;

struct Message {
    std::string texte;
    std::string origine;
};

using Cle = std::pair<unsigned, unsigned>;  // message number, language

std::string Deseche(const std::string& brut) {
    std::string texte;
    for (size_t i = 0; i < brut.size(); ++i) {
        if (brut[i] == '\\' && i + 1 < brut.size()) {
            char c = brut[++i];
            texte += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        } else {
            texte += brut[i];
        }
    }
    return texte;
}

bool Lit(const char* chemin, std::map<Cle, Message>& messages) {
    std::ifstream in(chemin);
    if (!in) {
        fprintf(stderr, "yvmsgpack: cannot read %s\n", chemin);
        return false;
    }
    std::string ligne;
    for (int n = 1; std::getline(in, ligne); ++n) {
        while (!ligne.empty() && (ligne.back() == ' ' || ligne.back() == '\r')) ligne.pop_back();
        size_t debut = ligne.find_first_not_of(" \t");
        if (debut == std::string::npos || ligne[debut] == '#') continue;
        std::string origine = std::string(chemin) + ":" + std::to_string(n);
        size_t espace = ligne.find(' ', debut);
        unsigned long numero = 0;
        try {
            size_t lu = 0;
            std::string champ = ligne.substr(debut, espace - debut);
            numero = std::stoul(champ, &lu);
            if (lu != champ.size()) throw 0;
        } catch (...) {
            fprintf(stderr, "yvmsgpack: %s: bad message number\n", origine.c_str());
            return false;
        }
        if (numero < 257 || numero > 65535) {
            fprintf(stderr, "yvmsgpack: %s: message number out of range\n", origine.c_str());
            return false;
        }
        std::string langue = espace == std::string::npos ? "" : ligne.substr(espace + 1, 2);
        const size_t apres = espace == std::string::npos ? std::string::npos : espace + 3;
        if ((langue != "en" && langue != "fr") || (apres < ligne.size() && ligne[apres] != ' ')) {
            fprintf(stderr,
                    "yvmsgpack: %s: expected `NUMBER en TEXT` or `NUMBER fr TEXT` (one line per "
                    "language)\n",
                    origine.c_str());
            return false;
        }
        const Cle cle{static_cast<unsigned>(numero), langue == "fr" ? kFrancais : kAnglais};
        if (auto it = messages.find(cle); it != messages.end()) {
            fprintf(stderr, "yvmsgpack: %s: message %lu %s already defined at %s\n",
                    origine.c_str(), numero, langue.c_str(), it->second.origine.c_str());
            return false;
        }
        std::string brut = apres < ligne.size() ? ligne.substr(apres + 1) : "";
        messages[cle] = {Deseche(brut), origine};
    }
    return true;
}

// Every number must exist in both languages.
bool Complet(const std::map<Cle, Message>& messages) {
    bool ok = true;
    for (const auto& [cle, message] : messages) {
        const Cle autre{cle.first, cle.second == kFrancais ? kAnglais : kFrancais};
        if (!messages.count(autre)) {
            fprintf(stderr, "yvmsgpack: %s: message %u has no %s text\n", message.origine.c_str(),
                    cle.first, cle.second == kFrancais ? "en" : "fr");
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: yvmsgpack OUTPUT.cpp messages.txt...\n");
        return 2;
    }
    std::map<Cle, Message> messages;
    for (int i = 2; i < argc; ++i) {
        if (!Lit(argv[i], messages)) return 1;
    }
    if (!Complet(messages)) return 1;
    std::string bloc;
    auto ecrit16 = [&bloc](unsigned v) {
        bloc += static_cast<char>(v & 0xFF);
        bloc += static_cast<char>((v >> 8) & 0xFF);
    };
    for (const auto& [cle, message] : messages) {
        yv::codec::Octets code;
        yv::codec::c40::Compresse(yv::codec::asBytes(message.texte), code);
        size_t nLongueur = 7 + code.size();
        if (nLongueur > 0xFFFF) {
            fprintf(stderr, "yvmsgpack: %s: message too long\n", message.origine.c_str());
            return 1;
        }
        ecrit16(static_cast<unsigned>(nLongueur));
        ecrit16(cle.first);
        bloc += static_cast<char>(cle.second);  // language; UTF-8 text
        ecrit16(static_cast<unsigned>(code.size()));
        bloc.append(reinterpret_cast<const char*>(code.data()), code.size());
    }
    bloc.append(7, '\0');

    std::ostringstream out;
    out << "// Generated by yvmsgpack from the messages.txt files: do not edit.\n"
           "#include <cstdint>\n\n"
           "extern const uint8_t _pbyBufferRes8[];\nextern const uint32_t _nTailleBufferRes8;\n"
           "const uint8_t _pbyBufferRes8[] = {";
    for (size_t i = 0; i < bloc.size(); ++i) {
        out << (i % 24 == 0 ? "\n    " : " ")
            << static_cast<unsigned>(static_cast<uint8_t>(bloc[i])) << ",";
    }
    out << "\n};\nconst uint32_t _nTailleBufferRes8 = " << bloc.size() << ";\n";
    std::string texte = out.str();

    std::ifstream ancien(argv[1]);
    std::stringstream contenu;
    contenu << ancien.rdbuf();
    if (ancien && contenu.str() == texte) return 0;
    std::ofstream sortie(argv[1]);
    sortie << texte;
    return sortie ? 0 : 1;
}
