// The user's locale through yv: the system separators of the numeric formats (the "," flag and
// the letter S) follow the user's LC_NUMERIC, while the numbers the host reads and writes, and
// those it converts for the library, keep their "." whatever the locale.
//
// The locale is made for the test with localedef in a scratch folder (LOCPATH), from a small
// definition with German separators (decimal ",", thousands "."); without localedef or its UTF-8
// character map (Debian's locales package) the test is skipped.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/yv_process.h"

namespace {

constexpr const char* kDefinition = R"(comment_char %
escape_char /
LC_CTYPE
copy "POSIX"
END LC_CTYPE
LC_NUMERIC
decimal_point ","
thousands_sep "."
grouping 3
END LC_NUMERIC
LC_MONETARY
int_curr_symbol "EUR "
currency_symbol "<U20AC>"
mon_decimal_point ","
mon_thousands_sep "."
mon_grouping 3
positive_sign ""
negative_sign "-"
int_frac_digits 2
frac_digits 2
p_cs_precedes 0
p_sep_by_space 1
n_cs_precedes 0
n_sep_by_space 1
p_sign_posn 1
n_sign_posn 1
END LC_MONETARY
)";

// A scratch folder holding the generated locale "de_DE.UTF-8"; Ready() is false when it could
// not be made.
class GeneratedLocale {
  public:
    GeneratedLocale() {
        char name[] = "/tmp/yv-locale-XXXXXX";
        if (!mkdtemp(name)) return;
        m_dir = name;
        std::ofstream(m_dir + "/definition") << kDefinition;
        std::vector<std::string> args = {
            "localedef", "-c", "-i", m_dir + "/definition", "-f", "UTF-8", m_dir + "/de_DE.UTF-8"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        // Warnings for the categories left out make localedef answer 1; the files are written.
        if (posix_spawnp(&pid, "localedef", &fa, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&fa);
        struct stat st {};
        m_ready = stat((m_dir + "/de_DE.UTF-8/LC_NUMERIC").c_str(), &st) == 0;
    }
    ~GeneratedLocale() {
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    bool Ready() const { return m_ready; }
    std::vector<std::string> Environment(const char* locale) const {
        return {"LOCPATH=" + m_dir, std::string("LC_ALL=") + locale};
    }

  private:
    std::string m_dir;
    bool m_ready = false;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string Result(const std::string& json) {
    const std::string start = R"({"result":)";
    if (json.compare(0, start.size(), start) != 0) return "?" + json;
    const size_t end = json.find(R"(,"type")");
    return json.substr(start.size(), end == std::string::npos ? end : end - start.size());
}

}  // namespace

TEST(UserLocale, SystemSeparatorsFollowLcNumeric) {
    GeneratedLocale locale;
    if (!locale.Ready()) GTEST_SKIP() << "localedef cannot make a locale here";
    const std::string batch =
        R"(["NumeriqueVersChaine", 1234567.5, "%,2fS"])"
        "\n"
        R"(["NumeriqueVersChaine", 1234567.5, "%.2fS"])"
        "\n"
        R"(["NumeriqueVersChaine", -2.25, "%,2f"])"
        "\n"
        R"(["NumeriqueVersChaine", 1234567.5, "%.1fA"])"
        "\n"
        // Numbers the host reads and writes itself, and a real it turns into a currency.
        R"(["DateHeureVersReel", {"datetime": "20240315120000"}])"
        "\n"
        R"(["ReelVersDateHeure", 45366.25])"
        "\n"
        R"(["NombreEnLettres", 12.5])"
        "\n";
    struct {
        const char* locale;
        std::vector<std::string> want;
    } runs[] = {
        {"de_DE.UTF-8",
         {"\"1.234.567,50\"", "\"1.234.567.50\"", "\"-2,25\"", "\"1 234 567.5\"", "45366.5",
          "\"20240315060000000\"", ""}},
        // The "C" locale: "." and no thousands separator, which the S letter writes as a space.
        {"C",
         {"\"1 234 567.50\"", "\"1 234 567.50\"", "\"-2.25\"", "\"1 234 567.5\"", "45366.5",
          "\"20240315060000000\"", ""}},
    };
    std::string wordsInC;
    for (const auto& run : runs) {
        const yvtest::YvSortie s =
            yvtest::LanceYv({"--json", "--batch", "-"}, batch, locale.Environment(run.locale));
        const auto lines = Lines(s.out);
        ASSERT_EQ(lines.size(), run.want.size()) << run.locale << "\n" << s.out << s.err;
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(Result(lines[i]), run.want[i]) << run.locale << " line " << i + 1;
        // The amount in words is the same under both locales (12.5 reached the currency).
        const std::string words = Result(lines.back());
        EXPECT_NE(words.find("douze"), std::string::npos) << run.locale << " " << lines.back();
        if (wordsInC.empty())
            wordsInC = words;
        else
            EXPECT_EQ(words, wordsInC);
    }
    // A real on the command line is read with its ".".
    const yvtest::YvSortie s =
        yvtest::LanceYv({"ReelVersDateHeure", "1.5"}, "", locale.Environment("de_DE.UTF-8"));
    EXPECT_EQ(s.out, "19000101120000000\n") << s.err;
}
