// Every error this library can raise reaches the user with a real text: the error table has no
// code 0 nor a text in one language only, and every message declared
// for raising (kit::Message, in the subsystems' errors.h or anywhere else in src/) names a code of
// the table whose text exists in both languages and takes the parameters the declaration passes.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codec/c40.h"
#include "abi/information.h"
#include "frame/module.h"
#include "frame/xerror.h"

namespace {

constexpr uint8_t kFrancais = 1, kAnglais = 2;

// The texts of the compiled message block, by number and language.
std::map<std::pair<uint32_t, uint8_t>, std::wstring> TextesCompiles() {
    std::map<std::pair<uint32_t, uint8_t>, std::wstring> textes;
    auto lit16 = [](const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); };
    uint32_t pos = 0;
    while (pos + 7 <= _nTailleBufferRes8) {
        const uint8_t* p = _pbyBufferRes8 + pos;
        const uint16_t nLongueur = lit16(p);
        if (nLongueur < 7 || pos + nLongueur > _nTailleBufferRes8) break;
        const uint16_t nStocke = lit16(p + 5);
        std::wstring texte;
        if (7u + nStocke <= nLongueur) {
            auto donnees = std::as_bytes(std::span(p + 7, nStocke));
            if (auto t = yv::codec::DecompresseRessource(donnees, (p[4] & 0x40) ? 2 : 1))
                texte = *t;
        }
        textes[{lit16(p + 2), static_cast<uint8_t>(p[4] & 3)}] = texte;
        pos += nLongueur;
    }
    return textes;
}

const std::map<std::pair<uint32_t, uint8_t>, std::wstring>& Textes() {
    static const auto textes = TextesCompiles();
    return textes;
}

// The printf conversions of a message text, in order ("%%" is not one).
std::string Conversions(const std::wstring& texte) {
    std::string c;
    for (size_t i = 0; i + 1 < texte.size(); ++i) {
        if (texte[i] != L'%') continue;
        size_t j = i + 1;
        while (j < texte.size() && std::wcschr(L"-+ #0123456789.l", texte[j])) ++j;
        if (j < texte.size() && texte[j] != L'%') c += static_cast<char>(texte[j]);
        i = j;
    }
    return c;
}

void AutreMessage(CXError& e, uint32_t nCode, uint32_t nMessage, ...) {
    va_list args;
    va_start(args, nMessage);
    e.SetUserErrorOtherMessageList(&gstMyModuleInfo8, nCode, nMessage, args);
    va_end(args);
}

const _stErrorDef* Definition(uint32_t nCode) {
    return CXError::pstChercheDefinition(&gstMyModuleInfo8, nCode);
}

// Rows of codes that no member raises yet may wait for their texts (the subsystems that raise
// them bring them); a text present in one language only is a mistake.
TEST(ErrorMessages, EveryRowOfTheTableHasACodeAndNoTextInOneLanguageOnly) {
    ASSERT_GT(gnNbErrorDef8, 0u);
    std::set<uint32_t> vus;
    std::string seuls;
    for (uint32_t i = 0; i < gnNbErrorDef8; ++i) {
        const _stErrorDef& d = gstErrorDef8[i];
        SCOPED_TRACE(d.nCode);
        EXPECT_NE(d.nCode, 0u);
        EXPECT_TRUE(vus.insert(d.nCode).second) << "code listed twice";
        EXPECT_EQ(Definition(d.nCode), &d);
        const bool bFr = Textes().count({d.nMessage, kFrancais}) != 0;
        const bool bEn = Textes().count({d.nMessage, kAnglais}) != 0;
        if (bFr != bEn) seuls += " " + std::to_string(d.nCode);
    }
    EXPECT_EQ(seuls, "") << "codes whose message exists in one language only";
}

struct Declaration {
    std::string fichier, texte;
    uint32_t nCode, nMessage;
    std::string conversions;  // expected from the parameter types
};

// "const wchar_t*, int32_t" -> "sd"
std::string ConversionsAttendues(const std::string& params, bool* pbConnu) {
    std::string c;
    *pbConnu = true;
    std::stringstream ss(params);
    std::string p;
    while (std::getline(ss, p, ',')) {
        p = std::regex_replace(p, std::regex("^\\s+|\\s+$"), "");
        if (p.empty()) continue;
        if (p == "const wchar_t*")
            c += 's';
        else if (p == "int32_t" || p == "std::int32_t")
            c += 'd';
        else if (p == "uint32_t" || p == "std::uint32_t")
            c += 'u';
        else
            *pbConnu = false;
    }
    return c;
}

// Every Message<...>{code[, message]} written in the sources.
std::vector<Declaration> LitDeclarations() {
    std::vector<Declaration> decl;
    const std::regex re(R"(Message<([^>]*)>\s*\w*\s*\{\s*(\w+)\s*(?:,\s*(\w+)\s*)?\})");
    for (const auto& e : std::filesystem::recursive_directory_iterator(YV_SOURCE_DIR "/src")) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream f(e.path());
        std::stringstream ss;
        ss << f.rdbuf();
        const std::string source = ss.str();
        if (source.find("Message<") == std::string::npos) continue;
        for (std::sregex_iterator it(source.begin(), source.end(), re), fin; it != fin; ++it) {
            const std::smatch& m = *it;
            bool bConnu = false;
            Declaration d{e.path().string(), m.str(0), 0, 0,
                          ConversionsAttendues(m.str(1), &bConnu)};
            d.nCode = static_cast<uint32_t>(std::strtoul(m.str(2).c_str(), nullptr, 0));
            if (m[3].matched)
                d.nMessage = static_cast<uint32_t>(std::strtoul(m.str(3).c_str(), nullptr, 0));
            EXPECT_TRUE(bConnu) << d.fichier << ": " << d.texte << ": unknown parameter type";
            decl.push_back(d);
        }
    }
    return decl;
}

const std::vector<Declaration>& Declarations() {
    static const std::vector<Declaration> decl = LitDeclarations();
    return decl;
}

TEST(ErrorMessages, EveryRaisableMessageHasACodeAndMatchingTextsInBothLanguages) {
    const std::vector<Declaration>& decl = Declarations();
    // The four subsystems with an errors.h declare far more than this; a broken pattern finds none.
    ASSERT_GT(decl.size(), 40u);
    for (const Declaration& d : decl) {
        SCOPED_TRACE(d.fichier + ": " + d.texte);
        ASSERT_NE(d.nCode, 0u);
        const _stErrorDef* def = Definition(d.nCode);
        ASSERT_NE(def, nullptr) << "code not in the error table";
        const uint32_t nMessage = d.nMessage ? d.nMessage : def->nMessage;
        ASSERT_NE(nMessage, 0u) << "the code has no message";
        for (uint8_t langue : {kFrancais, kAnglais}) {
            auto it = Textes().find({nMessage, langue});
            ASSERT_NE(it, Textes().end())
                << "message " << nMessage << " missing in language " << int(langue);
            EXPECT_FALSE(it->second.empty());
            EXPECT_EQ(Conversions(it->second), d.conversions)
                << "message " << nMessage << " in language " << int(langue);
        }
    }
}

// A declared message raised through the error object gives its text, not the empty message of
// an unknown code, in each language the host may ask for.
TEST(ErrorMessages, RaisedMessagesAreFormattedInTheHostLanguage) {
    struct Restaure {
        intptr_t nAvant = CInformationDLL::ms_nLangueInterne;
        ~Restaure() { CInformationDLL::ms_nLangueInterne = nAvant; }
    } restaure;
    for (intptr_t langue : {intptr_t{12}, intptr_t{9}}) {
        CInformationDLL::ms_nLangueInterne = langue;
        for (const Declaration& d : Declarations()) {
            if (!d.conversions.empty()) continue;  // parameters are checked above
            SCOPED_TRACE(d.texte);
            CXError e(&gstMyModuleInfo8);
            if (d.nMessage)
                AutreMessage(e, d.nCode, d.nMessage);
            else
                e.SetUserError(&gstMyModuleInfo8, d.nCode);
            EXPECT_EQ(e.nGetUserErrorCode(), d.nCode);
            EXPECT_FALSE(std::wstring(e.pszGetUserMessage()).empty());
        }
    }
}

// Raising goes through kit::Leve and its typed messages only: no bare code reaches the error
// object from a member.
TEST(ErrorMessages, NoBareCodeIsRaisedOutsideTheFrame) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(YV_SOURCE_DIR "/src")) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        if (e.path().parent_path().filename() == "frame") continue;
        std::ifstream f(e.path());
        std::stringstream ss;
        ss << f.rdbuf();
        const std::string source = ss.str();
        for (const char* interdit : {"LeveCode(", "SetUserError"})
            EXPECT_EQ(source.find(interdit), std::string::npos) << e.path() << ": " << interdit;
    }
}

}  // namespace
