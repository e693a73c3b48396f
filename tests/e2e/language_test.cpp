// The host language and the user's locale: messages in French by default and in English on
// request, the user language identifier taken from the locale (French of Belgium and of
// Switzerland count in "septante" and "nonante"), `--lang` and the batch setting taking a
// language or a locale name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/host_test.h"
#include "../support/yv_process.h"
#include "yvhost/language.h"

namespace {

using yvtest::LanceYv;

// The locale variables of the test's own environment must not leak into the cases: an empty
// value counts as unset.
std::vector<std::string> Locale(std::vector<std::string> env) {
    for (const char* nom : {"LC_ALL=", "LC_MESSAGES=", "LANG="}) {
        bool bDonne = false;
        for (const auto& e : env) bDonne = bDonne || e.rfind(nom, 0) == 0;
        if (!bDonne) env.emplace_back(nom);
    }
    return env;
}

TEST(Langue, MessagesEtNombresSelonLaLangue) {
    const std::string kFr =
        "error 80127: Le 29 février n'existe pas en 2023, qui n'est pas une "
        "année bissextile.\n";
    const std::string kEn =
        "error 80127: 29 February does not exist in 2023, which is not a "
        "leap year.\n";
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int nStatut;
        std::string out, err;
    } cas[] = {
        // French by default, whatever the locale; English on request.
        {{"DateVersEntier", "20230229"}, {}, 1, "-1\n", kFr},
        {{"DateVersEntier", "20230229"}, {"LANG=en_US.UTF-8"}, 1, "-1\n", kFr},
        {{"--lang", "en", "DateVersEntier", "20230229"}, {}, 1, "-1\n", kEn},
        {{"--lang", "en_GB", "DateVersEntier", "20230229"}, {}, 1, "-1\n", kEn},
        {{"--lang", "fr-CA", "DateVersEntier", "20230229"}, {}, 1, "-1\n", kFr},
        // The user's language identifier from the locale: LC_ALL, then LC_MESSAGES, then LANG.
        {{"NombreEnLettres", "70", "", ""}, {"LANG=fr_BE.UTF-8"}, 0, "septante\n", ""},
        {{"NombreEnLettres", "90", "", ""}, {"LC_MESSAGES=fr_CH.UTF-8"}, 0, "nonante\n", ""},
        {{"NombreEnLettres", "70", "", ""}, {"LANG=fr_FR.UTF-8"}, 0, "soixante-dix\n", ""},
        {{"NombreEnLettres", "70", "", ""}, {"LANG=C.UTF-8"}, 0, "soixante-dix\n", ""},
        {{"NombreEnLettres", "70", "", ""},
         {"LC_ALL=fr_FR.UTF-8", "LANG=fr_BE.UTF-8"},
         0,
         "soixante-dix\n",
         ""},
        // A locale named by --lang wins over the environment.
        {{"--lang", "fr_BE", "NombreEnLettres", "70", "", ""}, {}, 0, "septante\n", ""},
        {{"--lang", "fr_FR", "NombreEnLettres", "70", "", ""},
         {"LANG=fr_BE.UTF-8"},
         0,
         "soixante-dix\n",
         ""},
        {{"--lang", "en", "NombreEnLettres", "70", "", ""},
         {"LANG=fr_BE.UTF-8"},
         0,
         "seventy\n",
         ""},
    };
    for (const auto& c : cas) {
        const auto s = LanceYv(c.args, "", Locale(c.env));
        const std::string quoi = testing::PrintToString(c.args) + testing::PrintToString(c.env);
        EXPECT_EQ(s.nStatut, c.nStatut) << quoi << s.err;
        EXPECT_EQ(s.out, c.out) << quoi;
        EXPECT_EQ(s.err, c.err) << quoi;
    }
}

TEST(Langue, NomsRefuses) {
    for (const char* nom : {"de", "de_DE", "f", "fr_", "fr_BE_x", "", "fr;rm", "../fr"}) {
        const auto s = LanceYv({"--lang", nom, "DateVersEntier", "20000101"}, "", Locale({}));
        EXPECT_EQ(s.nStatut, 2) << nom;
        EXPECT_EQ(s.out, "") << nom;
    }
}

// Within one batch the language changes for the following calls, messages and numbers alike.
TEST(Langue, ReglageDuLot) {
    const std::string lot =
        "[\"DateVersEntier\", \"20230229\"]\n"
        "{\"set\": {\"lang\": \"en\"}}\n"
        "[\"DateVersEntier\", \"20230229\"]\n"
        "{\"set\": {\"lang\": \"fr_BE\"}}\n"
        "[\"NombreEnLettres\", 70, \"\", \"\"]\n"
        "[\"DateVersEntier\", \"20230229\"]\n";
    const auto s = LanceYv({"--json", "--batch", "-"}, lot, Locale({}));
    EXPECT_EQ(s.nStatut, 0) << s.err;
    const std::string kErreur = R"({"result":-1,"type":8,"error":{"code":80127,"level":2,)";
    EXPECT_EQ(s.out,
              kErreur +
                  R"("message":"Le 29 février n'existe pas en 2023, qui n'est pas une )"
                  R"(année bissextile."}})"
                  "\n" +
                  kErreur +
                  R"("message":"29 February does not exist in 2023, which is not a leap year."}})"
                  "\n"
                  R"({"result":"septante","type":121,"error":null})"
                  "\n" +
                  kErreur +
                  R"("message":"Le 29 février n'existe pas en 2023, qui n'est pas une )"
                  R"(année bissextile."}})"
                  "\n");
}

TEST(Langue, LectureDesNoms) {
    const struct {
        const char* texte;
        bool bValide;
        const char* langue;
        const char* locale;
    } cas[] = {
        {"fr", true, "fr", ""},
        {"EN", true, "en", ""},
        {"fr_BE", true, "fr", "fr_BE"},
        {"fr-ch", true, "fr", "fr_CH"},
        {"en_GB.UTF-8", true, "en", "en_GB"},
        {"fr_BE@euro", true, "fr", "fr_BE"},
        {"de_DE", false, "", ""},
        {"C", false, "", ""},
        {"", false, "", ""},
        {"fr_B", false, "", ""},
    };
    for (const auto& c : cas) {
        const auto choix = yvhost::ParseLanguageChoice(c.texte);
        ASSERT_EQ(choix.has_value(), c.bValide) << c.texte;
        if (!choix) continue;
        EXPECT_EQ(choix->language, c.langue) << c.texte;
        EXPECT_EQ(choix->locale, c.locale) << c.texte;
    }
}

// The identifier the host reports: the locale's, else the host language's main one.
TEST(Langue, IdentifiantUtilisateur) {
    const struct {
        const char* locale;
        const char* langue;
        int32_t attendu;
    } cas[] = {
        {"fr_BE", "fr", 2060}, {"fr_CH", "fr", 4108}, {"fr_FR", "fr", 1036}, {"en_US", "fr", 1033},
        {"en_GB", "en", 2057}, {"C", "fr", 1036},     {"C", "en", 1033},
    };
    for (const auto& c : cas) {
        yvhost::SetUserLocale(c.locale);
        EXPECT_EQ(yvhost::UserLanguageIdentifier(c.langue), c.attendu) << c.locale;
    }
    yvhost::SetUserLocale("");
}

// The library follows a language changed while it runs: each message is taken in the language
// the host reports at that moment.
class LangueHote : public yvtest::HostTest {};

TEST_F(LangueHote, ChangementEnCoursDeRoute) {
    for (const char* langue : {"en", "fr", "en"}) {
        m_host.SetLanguage(langue);
        const auto r = Call(L"DateVersEntier", {yvhost::Value::FromString(L"20230229")});
        ASSERT_TRUE(r.Failed());
        EXPECT_EQ(r.message, std::string(langue) == "en"
                                 ? L"29 February does not exist in 2023, which is not a leap year."
                                 : L"Le 29 février n'existe pas en 2023, qui n'est pas une année "
                                   L"bissextile.")
            << langue;
    }
}

}  // namespace
