// INI reader and writer: reading rules, edits that keep the rest of the file, byte-order marks,
// atomic writes, and files exchanged with Python's configparser.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "datautil/ini_core.h"
#include "run_program.h"

namespace {

using namespace yv::ini;
using yvtest::RunProgram;
using yvtest::ScratchDir;

// Reads the file in binary mode, so CR bytes and byte-order marks are compared exactly as written
// on disk.
std::string Contenu(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}
// Writes the bytes in binary mode with no newline translation; the temporary stream is flushed and
// closed at the end of this statement, so the next call sees the whole file.
void Ecris(const std::string& chemin, const std::string& octets) {
    std::ofstream(chemin, std::ios::binary) << octets;
}

TEST(IniRead, RulesTable) {
    // The lines mix CRLF and LF endings and include a line starting with ':', a tab before '=', a
    // line with no '=', an indented header followed by text, and an empty last section.
    const std::string fichier =
        "[General]\r\n"
        "Nom = Dupont  \r\n"
        "nom=second\n"
        ":Cache = non\n"
        "Taille\t= 12\n"
        "Longueur=\t 7\n"
        "sans egal\n"
        "Largeur2 = 3\n"
        "  [Autre] ignored\n"
        "Cle = autre\n"
        "[vide]\n";
    Document doc = Decode(fichier);
    struct Cas {
        const wchar_t* section;
        const wchar_t* cle;
        Statut statut;
        const wchar_t* attendu;
        const char* pourquoi;
    };
    // "Nom" reads "Dupont  " and not "second": lookup ignores case and the first matching line
    // wins, yet the listing of key names keeps both "Nom" and "nom". "Largeur" misses "Largeur2"
    // because a key must be followed by '=', a space or a tab. A null section with a null key
    // lists the sections, and a null key lists the keys, each followed by CRLF.
    const Cas cas[] = {
        {L"General", L"Nom", Statut::Ok, L"Dupont  ", "CR dropped, trailing blanks kept"},
        {L"GENERAL", L"nOM", Statut::Ok, L"Dupont  ",
         "section and key without regard to case: first line wins"},
        {L"General", L"Cache", Statut::Introuvable, L"", "':' lines are skipped"},
        {L"General", L":Cache", Statut::Introuvable, L"", "even when asked for"},
        {L"General", L"Taille", Statut::Ok, L"12", "key then a tab"},
        {L"General", L"Longueur", Statut::Ok, L"7", "blanks and tabs after '=' skipped"},
        {L"General", L"sans", Statut::Introuvable, L"", "no '=': not a key line"},
        {L"General", L"Largeur", Statut::Introuvable, L"", "a longer key is another key"},
        {L"General", L"Cle", Statut::Introuvable, L"", "the section ends at the next header"},
        {L"autre", L"cle", Statut::Ok, L"autre", "header after leading blanks"},
        {L"Absente", L"Nom", Statut::Introuvable, L"", "missing section"},
        {nullptr, nullptr, Statut::Ok, L"General\r\nAutre\r\nvide\r\n", "section names"},
        {L"general", nullptr, Statut::Ok, L"Nom\r\nnom\r\nTaille\r\nLongueur\r\nLargeur2\r\n",
         "key names"},
        {L"vide", nullptr, Statut::Introuvable, L"", "empty section"},
    };
    // The index is built once and every case is read both without it and with it; both reads must
    // give the same status and text.
    const Index index = Indexe(doc);
    for (const Cas& c : cas) {
        // A fresh string for each case, so the rows that expect Introuvable also check that no
        // text is left behind.
        std::wstring r;
        EXPECT_EQ(Lit(doc, c.section, c.cle, r), c.statut) << c.pourquoi;
        EXPECT_EQ(r, c.attendu) << c.pourquoi;
        EXPECT_EQ(Lit(doc, index, c.section, c.cle, r), c.statut) << c.pourquoi << " (index)";
        EXPECT_EQ(r, c.attendu) << c.pourquoi << " (index)";
    }
}

// The index answers what reading line by line answers, on the lines that make key matching
// subtle: a key is any prefix of a line followed by "=", a space or a tab, on a line that holds
// an "=", in the first section of that name.
TEST(IniRead, IndexAgreesWithLineByLine) {
    // "x=1 2 = 3" is the subtle line: asked for as "x=1" it matches, because "x=1" is followed by
    // a space, yet its value is taken after the line's first '=', giving "1 2 = 3". The second
    // "[s]" is never searched, because lookup stops in the first section of that name.
    const std::string fichier =
        "a b = 1\n"
        "[S]\n"
        "x=1 2 = 3\n"
        "a b = 2\n"
        "a\tc = 3\n"
        "  [t] not a key = 4\n"
        "=vide\n"
        " lead = 5\r\n"
        "\xC9t\xE9 = 6\n"
        ":a = 7\n"
        "[s]\n"
        "a = second section of that name\n"
        "[T]\n"
        "a=8\n"
        "sans egal\n";
    const Document doc = Decode(fichier);
    const Index index = Indexe(doc);
    const wchar_t* sections[] = {L"S", L"s", L"t", L"T", L"absent", L"", L" [t"};
    const wchar_t* cles[] = {L"a",     L"a b",       L"a b ",      L"a\tc",   L"x",
                             L"x=1",   L"x=1 2",     L"X=1",       L"",       L" lead",
                             L"lead",  L"\xC9T\xC9", L"\xE9t\xE9", L":a",     L"=",
                             L"=vide", L"sans",      L"b",         L"a b = 2"};
    // Each of the 7 × 19 = 133 pairs is read line by line first, and that answer is the reference
    // the indexed read must match.
    for (const wchar_t* sec : sections) {
        for (const wchar_t* cle : cles) {
            std::wstring attendu, lu;
            const Statut s = Lit(doc, sec, cle, attendu);
            EXPECT_EQ(Lit(doc, index, sec, cle, lu), s)
                << yv::ini::VersUtf8(sec) << " / " << yv::ini::VersUtf8(cle);
            EXPECT_EQ(lu, attendu) << yv::ini::VersUtf8(sec) << " / " << yv::ini::VersUtf8(cle);
        }
    }
    std::wstring r;
    // Agreement alone would pass if both paths were wrong in the same way, so these two reads pin
    // actual values. "s" finds "[S]" because case is ignored.
    ASSERT_EQ(Lit(doc, index, L"s", L"x=1", r), Statut::Ok);
    EXPECT_EQ(r, L"1 2 = 3");
    // "a b = 2" matches "a" because a space follows it, and it comes before "a\tc = 3", so the
    // answer is "2".
    ASSERT_EQ(Lit(doc, index, L"S", L"a", r), Statut::Ok);
    EXPECT_EQ(r, L"2");
}

TEST(IniRead, ByteOrderMarksAndAnsi) {
    // UTF-16LE with its mark: "[S]\nK=été €\n"
    std::u16string u = u"[S]\r\nK=été €\r\n";
    // Each char16_t is written as two bytes: 14 code units give 28 bytes, plus the 2-byte mark.
    std::string octets =
        "\xFF\xFE" + std::string(reinterpret_cast<const char*>(u.data()), u.size() * 2);
    std::wstring r;
    Document d16 = Decode(octets);
    EXPECT_EQ(d16.encodage, Encodage::Utf16);
    ASSERT_EQ(Lit(d16, L"s", L"k", r), Statut::Ok);
    EXPECT_EQ(r, L"été €");
    Document d8 = Decode("\xEF\xBB\xBF[S]\nK=\xC3\xA9t\xC3\xA9\n");
    EXPECT_EQ(d8.encodage, Encodage::Utf8);
    ASSERT_EQ(Lit(d8, L"S", L"K", r), Statut::Ok);
    EXPECT_EQ(r, L"été");
    // With no mark, and bytes that are not valid UTF-8, the file is read as 8-bit text, where E9
    // gives é and 80 gives €.
    Document da = Decode("[S]\nK=\xE9t\xE9 \x80\n");
    EXPECT_EQ(da.encodage, Encodage::Ansi);
    ASSERT_EQ(Lit(da, L"S", L"K", r), Statut::Ok);
    EXPECT_EQ(r, L"été €");
    // written back in the same form, other lines untouched
    for (Document* d : {&d16, &d8, &da}) {
        std::string avant;
        ASSERT_TRUE(Encode(*d, avant));
        ASSERT_TRUE(Modifie(*d, L"S", L"N", L"ü"));
        std::string apres;
        ASSERT_TRUE(Encode(*d, apres));
        Document relu = Decode(apres);
        EXPECT_EQ(relu.encodage, d->encodage);
        ASSERT_EQ(Lit(relu, L"S", L"N", r), Statut::Ok);
        EXPECT_EQ(r, L"ü");
        ASSERT_EQ(Lit(relu, L"S", L"K", r), Statut::Ok);
        EXPECT_EQ(r.substr(0, 3), L"été");
    }
    // an 8-bit file cannot take text outside Windows-1252
    ASSERT_TRUE(Modifie(da, L"S", L"J", L"日本"));
    std::string tmp;
    EXPECT_FALSE(Encode(da, tmp));
}

TEST(IniWrite, EditsKeepTheRestOfTheFile) {
    ScratchDir dir;
    std::string f = dir / "edit.ini";
    // The last line has no final newline; removing section C below must also take that
    // unterminated line.
    Ecris(f, "; kept as is\n[A]\nk1 = 1\n\n[B]\nkey = lower\nx = 2\n[C]\nz = 9");
    // a key in capitals while the file has it in lower case: a second line
    ASSERT_EQ(Ecrit(f, L"b", L"KEY", L"upper"), Statut::Ok);
    // a new key in A goes before the blank line that ends the section
    ASSERT_EQ(Ecrit(f, L"A", L"k2", L"deux mots"), Statut::Ok);
    // replace, remove a key, remove a section, append a section
    ASSERT_EQ(Ecrit(f, L"B", L"x", L"3"), Statut::Ok);
    // A null value removes the key's line.
    ASSERT_EQ(Ecrit(f, L"A", L"k1", nullptr), Statut::Ok);
    // A null key and a null value remove the header and every line of the section.
    ASSERT_EQ(Ecrit(f, L"C", nullptr, nullptr), Statut::Ok);
    ASSERT_EQ(Ecrit(f, L"D", L"w", L"v"), Statut::Ok);
    // removing from a missing section creates nothing
    ASSERT_EQ(Ecrit(f, L"E", L"w", nullptr), Statut::Ok);
    ASSERT_EQ(Ecrit(f, L"E", nullptr, nullptr), Statut::Ok);
    // "KEY = upper" becomes a new line at the end of B rather than replacing "key", while "x = 3"
    // is replaced in place. Written lines take the form "key = value".
    EXPECT_EQ(
        Contenu(f),
        "; kept as is\n[A]\nk2 = deux mots\n\n[B]\nkey = lower\nx = 3\nKEY = upper\n[D]\nw = v\n");
    // Reading ignores case and the first line wins, so "key" still gives "lower"; a missing key or
    // a missing file gives the default.
    EXPECT_EQ(LitValeur(f, L"B", L"key", L"def"), L"lower");
    EXPECT_EQ(LitValeur(f, L"B", L"absent", L"def"), L"def");
    EXPECT_EQ(LitValeur(dir / "nofile.ini", L"B", L"key", L"def"), L"def");
}

TEST(IniWrite, FailedWriteLeavesTheOldFile) {
    // Directory permissions do not stop root, so the expected failure could not happen.
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    ScratchDir dir;
    std::string sous = dir / "ro";
    ASSERT_EQ(mkdir(sous.c_str(), 0755), 0);
    std::string f = sous + "/p.ini";
    Ecris(f, "[A]\nk = 1\n");
    // The file itself stays writable and only its directory is read-only, so the Ecriture status
    // shows that Ecrit must create a new entry in the directory to write.
    ASSERT_EQ(chmod(sous.c_str(), 0555), 0);
    EXPECT_EQ(Ecrit(f, L"A", L"k", L"2"), Statut::Ecriture);
    // Permissions are restored before the file is read, and so the scratch directory can be
    // removed.
    chmod(sous.c_str(), 0755);
    EXPECT_EQ(Contenu(f), "[A]\nk = 1\n");
}

TEST(IniWrite, FailedWriteLeavesTheOldFileOnBadText) {
    ScratchDir dir;
    std::string f = dir / "p.ini";
    Ecris(f, "[A]\nk = 1\n");
    // A file with no mark is written back as 8-bit text, where U+65E5 cannot be encoded; the
    // status is Caracteres and the file stays untouched.
    EXPECT_EQ(Ecrit(f, L"A", L"k", L"\u65E5"), Statut::Caracteres);
    EXPECT_EQ(Contenu(f), "[A]\nk = 1\n");
    // A missing parent directory is not created: the status is Ecriture.
    EXPECT_EQ(Ecrit(dir / "missing/dir.ini", L"A", L"k", L"1"), Statut::Ecriture);
}

// A name or value that would be read back as other lines is refused, and the file is left as
// it was: the text after a line break would become lines of its own.
TEST(IniWrite, NamesAndValuesTheFormatCannotHold) {
    ScratchDir dir;
    const std::string f = dir / "app.ini";
    const std::string avant = "[App]\nuser = alice\n";
    struct Cas {
        const wchar_t* section;
        const wchar_t* cle;
        const wchar_t* valeur;
        Statut statut;
    };
    const Cas cas[] = {
        {L"App", L"user", L"bob\n[Admin]\nisAdmin = 1", Statut::ValeurRefusee},
        {L"App", L"user", L"bob\r[Admin]", Statut::ValeurRefusee},
        {L"App]\n[Admin", L"isAdmin", L"1", Statut::SectionRefusee},
        {L"Admin]x", L"isAdmin", L"1", Statut::SectionRefusee},  // read back as [Admin]
        {L"App", L"k\n[Admin]\nisAdmin", L"1", Statut::CleRefusee},
        {L"App", L"k\risAdmin", L"1", Statut::CleRefusee},
        {L"App", L"isAdmin=1", L"", Statut::Ok},        // an empty value removes: nothing to refuse
        {L"App", L"user=x", L"v", Statut::CleRefusee},  // read back as user's value "x = v"
        {L"App", L"[Admin]", L"1", Statut::CleRefusee},
        {L"App", L" \t[Admin]", L"1", Statut::CleRefusee},
    };
    for (const Cas& c : cas) {
        Ecris(f, avant);
        // An empty value in the table stands for a null pointer, so that row is a removal.
        const wchar_t* valeur = *c.valeur ? c.valeur : nullptr;
        // VerifieEcriture answers without a file and must give the same status Ecrit gives.
        EXPECT_EQ(VerifieEcriture(c.section, c.cle, valeur), c.statut) << VersUtf8(c.cle);
        EXPECT_EQ(Ecrit(f, c.section, c.cle, valeur), c.statut) << VersUtf8(c.cle);
        // Every row must leave the file byte for byte as it was, and no [Admin] section may become
        // readable.
        EXPECT_EQ(Contenu(f), avant) << VersUtf8(c.cle);
        EXPECT_EQ(LitValeur(f, L"Admin", L"isAdmin", L"absent"), L"absent");
    }
    // What the format holds: "]" and "=" in values, "[" inside names.
    ASSERT_EQ(Ecrit(f, L"a[b", L"c]d", L"[x] = y"), Statut::Ok);
    EXPECT_EQ(LitValeur(f, L"A[B", L"C]D", L"?"), L"[x] = y");
}

TEST(IniPeer, ConfigparserFilesBothWays) {
    ScratchDir dir;
    std::string theirs = dir / "theirs.ini";
    // configparser lowercases key names by default, so 'Host' is written as "host"; reading it as
    // "HOST" relies on our case-blind lookup.
    std::string out = RunProgram({"python3", "-c",
                                  "import configparser,sys\n"
                                  "c=configparser.ConfigParser()\n"
                                  "c['Base']={'Host':'example.org','port':'8080','path':'/a b/c'}\n"
                                  "c['Vide']={}\n"
                                  "c['Autre']={'k':'v'}\n"
                                  "c.write(open(sys.argv[1],'w'))\n"
                                  "print('written')",
                                  theirs});
    // RunProgram returns what the script printed, which shows the script ran to its end.
    ASSERT_EQ(out, "written\n");
    EXPECT_EQ(LitValeur(theirs, L"base", L"HOST", L"?"), L"example.org");
    EXPECT_EQ(LitValeur(theirs, L"Base", L"path", L"?"), L"/a b/c");
    // Sections are listed in file order; the empty "Vide" is included.
    EXPECT_EQ(LitValeur(theirs, nullptr, nullptr, L"?"), L"Base\r\nVide\r\nAutre\r\n");
    // ours, edited, read by configparser
    std::string ours = dir / "ours.ini";
    ASSERT_EQ(Ecrit(ours, L"Serveur", L"nom", L"valeur avec espaces"), Statut::Ok);
    ASSERT_EQ(Ecrit(ours, L"Serveur", L"port", L"80"), Statut::Ok);
    ASSERT_EQ(Ecrit(ours, L"Client", L"x", L"1"), Statut::Ok);
    // Port is replaced rather than added a second time; configparser's default strict mode refuses
    // a key repeated in one section.
    ASSERT_EQ(Ecrit(ours, L"Serveur", L"port", L"8080"), Statut::Ok);
    // This edits the file configparser wrote, so its other lines and empty section must still read
    // back.
    ASSERT_EQ(Ecrit(theirs, L"Base", L"port", L"9090"), Statut::Ok);
    out = RunProgram(
        {"python3", "-c",
         "import configparser,sys\n"
         "for f in sys.argv[1:]:\n"
         "  c=configparser.ConfigParser(); c.read(f)\n"
         "  print(';'.join(s+':'+','.join(k+'='+v for k,v in c[s].items()) for s in c.sections()))",
         ours, theirs});
    // configparser keeps file order and prints an empty section as "Vide:".
    EXPECT_EQ(out,
              "Serveur:nom=valeur avec espaces,port=8080;Client:x=1\n"
              "Base:host=example.org,port=9090,path=/a b/c;Vide:;Autre:k=v\n");
}

TEST(IniNames, ProfilePathsAndParameters) {
    // A bare name is placed in the given home directory, a relative path has its backslashes
    // turned into '/' and is not joined to the home, and an absolute path is kept.
    EXPECT_EQ(NomProfil(L"app.ini", "/home/u"), "/home/u/app.ini");
    EXPECT_EQ(NomProfil(L"conf\\app.ini", "/home/u"), "conf/app.ini");
    EXPECT_EQ(NomProfil(L"/etc/app.ini", "/home/u"), "/etc/app.ini");
    EXPECT_EQ(FichierConfiguration("/home/u"), "/home/u/.NRX.conf");
    struct Cas {
        const wchar_t* chemin;
        const wchar_t* section;
        const wchar_t* cle;
    };
    // With no separator the section is "Global". A leading backslash is dropped, and '\', '.',
    // '/', '-' and spaces between parts become '_'. The part after the last separator is the key.
    const Cas cas[] = {
        {L"Largeur", L"Global", L"Largeur"},
        {L"Global\\Largeur", L"Global", L"Largeur"},
        {L"\\Fenetre\\Principale.Largeur", L"Fenetre_Principale", L"Largeur"},
        {L"Ma fenêtre/sous-partie\\x", L"Ma_fenêtre_sous_partie", L"x"},
    };
    for (const Cas& c : cas) {
        std::wstring section, cle;
        DecoupeParametre(c.chemin, section, cle);
        EXPECT_EQ(NomSection(section), c.section);
        EXPECT_EQ(cle, c.cle);
    }
    const std::wstring valeur = L"a b\tc\\d\r\ne\\x";
    // Space becomes "\_", tab "\t", CR and LF "\r" and "\n", and a backslash is doubled, so the
    // encoded value holds no blanks or line breaks.
    EXPECT_EQ(EncodeValeur(valeur), L"a\\_b\\tc\\\\d\\r\\ne\\\\x");
    EXPECT_EQ(DecodeValeur(EncodeValeur(valeur)), valeur);
    // Decoding keeps an unknown pair such as "\q", and a lone final backslash, as they are.
    EXPECT_EQ(DecodeValeur(L"\\q\\"), L"\\q\\");  // other pairs kept
}

}  // namespace
