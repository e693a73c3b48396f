// End to end: the date functions called through the substitute host (the `yv` program, one
// call on its command line or a batch of JSON calls), checking results, result types, raised
// messages, the host language's names, Maintenant's readings and named time zones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../support/yv_process.h"

namespace {

struct Sortie {
    int nStatut = -1;  // exit status, -1 when yv did not end normally
    std::string out, err;
};

// Runs yv (no shell; under the cross build's emulator when there is one) with `tz` as its TZ
// when given.
Sortie Yv(std::vector<std::string> args, const char* tz = nullptr) {
    std::vector<std::string> env;
    if (tz) env.push_back(std::string("TZ=") + tz);
    yvtest::YvSortie r = yvtest::LanceYv(std::move(args), "", env);
    Sortie s;
    s.nStatut = r.nStatut;
    s.out = std::move(r.out);
    s.err = std::move(r.err);
    return s;
}

// Runs one JSON call per line in one yv process (lines on its standard input) and returns its
// output lines.
std::vector<std::string> Lot(const std::vector<std::string>& lignes, const char* tz = nullptr) {
    std::string entree;
    for (const auto& l : lignes) entree += l + "\n";
    std::vector<std::string> env;
    if (tz) env.push_back(std::string("TZ=") + tz);
    const yvtest::YvSortie s = yvtest::LanceYv({"--json", "--batch", "-"}, entree, env);
    std::vector<std::string> out;
    std::istringstream in(s.out);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

bool Commence(const std::string& s, const std::string& debut) {
    return s.compare(0, debut.size(), debut) == 0;
}

}  // namespace

TEST(FonctionsDates, ResultatsParLHote) {
    struct {
        const char* appel;
        const char* attendu;  // start of yv's JSON line
    } cas[] = {
        {R"(["DateVersEntier", "20000101"])", R"({"result":73049,"type":8,"error":null})"},
        {R"(["DateVersEntier", "20001231", true])", R"({"result":366,"type":8)"},
        {R"(["EntierVersDate", 73049, "y"])", R"({"result":"2000","type":121)"},
        {R"(["EntierVersHeure", 8640000])", R"({"result":"24000000","type":121)"},
        {R"(["DateDifference", "20000101", "20000301"])", R"({"result":60,"type":8)"},
        {R"(["Age", "20000229", "20010228"])", R"({"result":"00001130","type":121)"},
        {R"(["DateHeureVersReel", "19000229"])", R"({"result":60.0,"type":12)"},
        {R"(["ReelVersDateHeure", 60])", R"({"result":"19000229000000000","type":121)"},
        {R"(["ReelVersDateHeure", 1.9999999999])", R"({"result":"19000101235959999","type":121)"},
        {R"(["Paques", 2025])", R"({"result":"20250420","type":121)"},
        {R"(["NumeroDeSemaine", "20210101", "<ISO8601>"])", R"({"result":53,"type":8)"},
        {R"(["HeureVersChaine", "13051000", "HH:MM AP"])", R"({"result":"01:05 PM","type":121)"},
        {R"(["DateVersChaine", "20240315"])", R"({"result":"15/03/2024","type":121)"},
        // Duration masks, both ways (26 h 3 min 4.056 s).
        {R"(["DureeVersChaine", {"duration": 93784056}, "HH:MM:SS.CCC"])",
         R"({"result":"26:03:04.056","type":121,"error":null})"},
        {R"(["DureeVersChaine", {"duration": -93784056}, "J \\j HH\\h"])",
         R"({"result":"-1 j 02h","type":121)"},
        {R"(["ChaineVersDuree", "-1 02:03:04.056", "J HH:MM:SS.CCC"])",
         R"({"result":{"duration":-93784056},"type":27,"error":null})"},
        {R"(["ChaineVersDuree", "1:75", "H:MM"])", R"({"result":{"duration":0},"type":27)"},
    };
    std::vector<std::string> lignes;
    for (const auto& c : cas) lignes.push_back(c.appel);
    const auto out = Lot(lignes);
    ASSERT_EQ(out.size(), lignes.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_TRUE(Commence(out[i], cas[i].attendu)) << cas[i].appel << "\n" << out[i];
}

TEST(FonctionsDates, Messages) {
    // One call per batch: each checks the message its own call raised (in French, the host
    // language by default).
    struct {
        const char* appel;
        const char* attendu;
    } cas[] = {
        {R"(["DateVersChaine", "2024"])",
         R"({"result":"","type":121,"error":{"code":80134,"level":2,"message":"<2024> n'est pas une date valide."}})"},
        {R"(["DateVersEntier", "20230229"])",
         R"({"result":-1,"type":8,"error":{"code":80127,"level":2,"message":"Le 29 février n'existe pas en 2023, qui n'est pas une année bissextile."}})"},
        {R"(["EntierVersDate", 2994989])",
         R"({"result":"","type":121,"error":{"code":80132,"level":2,"message":"2994989 n'est pas un numéro de jour valide (1 est le 1er janvier 1800, 2994988 le 31 décembre 9999)."}})"},
        {R"(["NumeroDeSemaine", "20210101", "ISO"])",
         R"({"result":-1,"type":8,"error":{"code":80700,"level":2,"message":"L'option des fonctions de semaine doit être absente ou valoir \"<ISO8601>\"."}})"},
        {R"(["HeureVersEntier", "2400"])",
         R"({"result":-1,"type":8,"error":{"code":80131,"level":2,"message":"Les heures de l'heure (24) doivent être comprises entre 00 et 23."}})"},
        {R"(["DateHeureFuseauVersLocale", {"datetime": "20240315"}, ""])",
         R"({"result":"","type":121,"error":{"code":81865,"level":2,"message":"Le nom du fuseau horaire est vide."}})"},
    };
    for (const auto& c : cas) {
        const auto out = Lot({c.appel});
        ASSERT_EQ(out.size(), 1u) << c.appel;
        EXPECT_EQ(out[0], c.attendu);
    }
}

// The command line as a user types it: results on stdout, a raised error on stderr with
// exit status 1.
TEST(FonctionsDates, LigneDeCommande) {
    const struct {
        std::vector<std::string> args;
        const char* sortie;
    } cas[] = {
        {{"DateVersEntier", "20000101"}, "73049\n"},
        {{"Paques", "2025"}, "20250420\n"},
        {{"NumeroDeSemaine", "20210101", "<ISO8601>"}, "53\n"},
        {{"DateVersChaine", "20240315"}, "15/03/2024\n"},
    };
    for (const auto& c : cas) {
        const Sortie s = Yv(c.args);
        EXPECT_EQ(s.nStatut, 0) << c.args[0] << s.err;
        EXPECT_EQ(s.out, c.sortie) << c.args[0];
        EXPECT_EQ(s.err, "");
    }
    const Sortie s = Yv({"DateVersEntier", "20230431"});
    EXPECT_EQ(s.nStatut, 1);
    EXPECT_EQ(s.out, "-1\n");
    EXPECT_EQ(s.err, "error 80126: Le jour de la date doit être compris entre 01 et 30.\n");
}

// Names of days and months come from the host language (ICU's fr_FR and en_US data).
TEST(FonctionsDates, LangueDeLHote) {
    for (const auto& [langue, attendu] :
         {std::pair{"fr", "Vendredi 15 Mars 2024\n"}, std::pair{"en", "Friday 15 March 2024\n"}}) {
        const Sortie s = Yv({"--lang", langue, "DateVersChaine", "20240315", "Jjjj J Mmmm AAAA"});
        EXPECT_EQ(s.out, attendu) << langue << s.err;
    }
    const auto out = Lot({R"({"set": {"lang": "fr"}})",
                          R"(["ChaineVersDate", "ven. 15 f\u00e9vr. 2024", "Jjj J Mmm AAAA"])",
                          R"(["NumeroDeMoisVersLettre", 8])", R"({"set": {"lang": "en"}})",
                          R"(["NumeroDeMoisVersLettre", 8])",
                          R"(["ChaineVersDate", "Fri, Feb 15 2024", "Jjj, Mmm J AAAA"])"});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(Commence(out[0], R"({"result":"20240215","type":121,"error":null})")) << out[0];
    EXPECT_TRUE(Commence(out[1], "{\"result\":\"ao\xC3\xBBt\"")) << out[1];  // UTF-8
    EXPECT_TRUE(Commence(out[2], R"({"result":"August")")) << out[2];
    EXPECT_TRUE(Commence(out[3], R"({"result":"20240215")")) << out[3];
}

// Maintenant hands over one reading of the clock in four forms that agree with each other.
TEST(FonctionsDates, Maintenant) {
    const auto out = Lot({R"(["Maintenant"])"});
    ASSERT_EQ(out.size(), 1u);
    const std::string& l = out[0];
    ASSERT_TRUE(Commence(l, R"({"result":{"readings":[)")) << l;
    // The four readings: "HHMMSSCC", {"datetime": "YYYYMMDDHHMMSSmmm"}, Date, Time.
    std::vector<std::string> chiffres;
    for (size_t i = l.find('"', 22); i != std::string::npos; i = l.find('"', i + 1)) {
        const size_t f = l.find('"', i + 1);
        if (f == std::string::npos) break;
        const std::string mot = l.substr(i + 1, f - i - 1);
        if (!mot.empty() && mot.find_first_not_of("0123456789") == std::string::npos)
            chiffres.push_back(mot);
        i = f;
    }
    ASSERT_EQ(chiffres.size(), 4u) << l;
    const std::string &heure = chiffres[0], &dateHeure = chiffres[1], &date = chiffres[2],
                      &heureMs = chiffres[3];
    ASSERT_EQ(heure.size(), 8u);
    ASSERT_EQ(dateHeure.size(), 17u);
    EXPECT_EQ(date, dateHeure.substr(0, 8));
    EXPECT_EQ(heureMs, dateHeure.substr(8));
    EXPECT_EQ(heure, heureMs.substr(0, 8));  // hundredths are the milliseconds div 10
    EXPECT_NE(l.find(R"("type":140,"error":null})"), std::string::npos) << l;
}

// Named zones through the host's calendar component (the system's zone database): the local
// zone is the one TZ names. Expected values: the zones' offsets on those dates (Paris UTC+1 in
// March before the change, UTC+2 after 31 March 2024 02:00; New York UTC-4 in July; Tokyo
// UTC+9; Sao Paulo UTC-3 without daylight time since 2019).
TEST(FonctionsDates, FuseauxNommes) {
    const auto tokyo = Lot(
        {R"(["DateHeureFuseauVersLocale", {"datetime": "20240315120000000"}, "Europe/Paris"])",
         R"(["DateHeureFuseauVersLocale", {"datetime": "20240710120000250"}, "America/New_York"])",
         R"(["DateHeureLocaleVersFuseau", {"datetime": "20240101083000000"}, "UTC"])"},
        "Asia/Tokyo");
    ASSERT_EQ(tokyo.size(), 3u);
    EXPECT_TRUE(Commence(tokyo[0], R"({"result":"20240315200000000","type":121,"error":null})"))
        << tokyo[0];
    EXPECT_TRUE(Commence(tokyo[1], R"({"result":"20240711010000250")")) << tokyo[1];
    EXPECT_TRUE(Commence(tokyo[2], R"({"result":"20231231233000000")")) << tokyo[2];
    const auto paris = Lot(
        {R"(["DateHeureLocaleVersFuseau", {"datetime": "20240331033000000"}, "America/Sao_Paulo"])"},
        "Europe/Paris");
    ASSERT_EQ(paris.size(), 1u);
    EXPECT_TRUE(Commence(paris[0], R"({"result":"20240330223000000")")) << paris[0];
}

// Zones whose rules changed in 2022-2025, both ways and along both paths: the calendar component
// (DateHeureFuseauVersLocale, DateHeureLocaleVersFuseau) and the C library's local time
// (DateHeureLocaleVersUTC, DateHeureUTCVersLocale), which must agree.
// Expected values from Python's zoneinfo on tzdata 2025b:
//   datetime(..., tzinfo=timezone.utc).astimezone(ZoneInfo(zone)) for the local readings;
//   datetime(..., tzinfo=ZoneInfo(zone)).astimezone(timezone.utc) for the two readings of 12:00
//   local time (Cairo +03, Mexico City -06 since Mexico left daylight time in 2022).
TEST(FonctionsDates, FuseauxAuxReglesRecentes) {
    struct Cas {
        const char* zone;
        const char* utc;
        const char* local;
    } cas[] = {
        {"Africa/Cairo", "20240715120000000", "20240715150000000"},
        {"Africa/Cairo", "20240715090000000", "20240715120000000"},
        {"America/Mexico_City", "20240715120000000", "20240715060000000"},
        {"America/Mexico_City", "20240715180000000", "20240715120000000"},
        {"America/Nuuk", "20240715120000000", "20240715110000000"},
        {"America/Asuncion", "20250715120000000", "20250715090000000"},
        {"Asia/Almaty", "20240715120000000", "20240715170000000"},
        {"America/Ciudad_Juarez", "20240715120000000", "20240715060000000"},
        {"Antarctica/Vostok", "20240715120000000", "20240715170000000"},
        {"Pacific/Fiji", "20240115120000000", "20240116000000000"},
        {"America/Coyhaique", "20250715120000000", "20250715090000000"},
        {"Australia/Lord_Howe", "20240715120000250", "20240715223000250"},
        {"Europe/Paris", "18500701120000000", "18500701120921000"},
    };
    auto appel = [](const char* fonction, const char* valeur, const char* zone) {
        std::string l = std::string(R"([")") + fonction + R"(", {"datetime": ")" + valeur + R"("})";
        if (zone) l += std::string(R"(, ")") + zone + R"(")";
        return l + "]";
    };
    auto resultat = [](const char* valeur) {
        return std::string(R"({"result":")") + valeur + R"(","type":121,"error":null})";
    };
    // From and to the named zone, the local zone being UTC.
    std::vector<std::string> lignes;
    for (const auto& c : cas) {
        lignes.push_back(appel("DateHeureFuseauVersLocale", c.local, c.zone));
        lignes.push_back(appel("DateHeureLocaleVersFuseau", c.utc, c.zone));
    }
    const auto utc = Lot(lignes, "UTC");
    ASSERT_EQ(utc.size(), lignes.size());
    for (size_t i = 0; i < std::size(cas); ++i) {
        EXPECT_EQ(utc[2 * i], resultat(cas[i].utc)) << lignes[2 * i];
        EXPECT_EQ(utc[2 * i + 1], resultat(cas[i].local)) << lignes[2 * i + 1];
    }
    // The named zone as the local zone: the C library's conversions and the calendar's to and
    // from "UTC" give the same readings.
    for (const auto& c : cas) {
        const auto r = Lot({appel("DateHeureLocaleVersUTC", c.local, nullptr),
                            appel("DateHeureLocaleVersFuseau", c.local, "UTC"),
                            appel("DateHeureUTCVersLocale", c.utc, nullptr),
                            appel("DateHeureFuseauVersLocale", c.utc, "UTC")},
                           c.zone);
        ASSERT_EQ(r.size(), 4u) << c.zone;
        EXPECT_EQ(r[0], resultat(c.utc)) << c.zone << " DateHeureLocaleVersUTC";
        EXPECT_EQ(r[1], resultat(c.utc)) << c.zone << " DateHeureLocaleVersFuseau";
        EXPECT_EQ(r[2], resultat(c.local)) << c.zone << " DateHeureUTCVersLocale";
        EXPECT_EQ(r[3], resultat(c.local)) << c.zone << " DateHeureFuseauVersLocale";
    }
}
