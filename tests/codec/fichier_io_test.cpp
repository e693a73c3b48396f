// The temporary file the whole-file codecs write beside their destination.
#include "codec/fichier_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fi = yv::codec::fichier;
namespace fs = std::filesystem;

// mkdtemp creates a uniquely named directory; if it fails, path stays empty. The destructor
// removes the whole tree through the error_code overload, so cleanup errors throw nothing.
struct Scratch {
    std::string path;
    Scratch() {
        std::string t = (fs::temp_directory_path() / "yv_fichier_io_XXXXXX").string();
        if (mkdtemp(t.data())) path = t;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& n) const { return path + "/" + n; }
};

void Write(const std::string& f, const std::string& s) {
    std::ofstream(f, std::ios::binary) << s;
}
std::string Read(const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Used to check that no temporary file is left beside the destination after validation or abandon.
size_t Entries(const std::string& d) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++n;
    return n;
}

TEST(FichierTemporaire, ReplacesTheDestinationWithItsModeAndTheSourceTimes) {
    Scratch d;
    const std::string dest = d / "dest", source = d / "source";
    Write(dest, "old");
    ASSERT_EQ(chmod(dest.c_str(), 0640), 0);
    Write(source, "src");
    // The pair is access time, then modification time; dest must end up with the second,
    // 1100000000.
    const struct timespec t[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), t, 0), 0);
    const int fdSource = open(source.c_str(), O_RDONLY);
    ASSERT_GE(fdSource, 0);
    {
        fi::FichierTemporaire tmp(dest);
        ASSERT_TRUE(tmp.Ouvert());
        ASSERT_TRUE(fi::EcritTout(tmp.fd(), "new", 3));
        // Validating with the source descriptor copies the source times onto the new file. After
        // the scope ends, dest holds "new" and keeps its earlier mode 0640.
        EXPECT_TRUE(tmp.Valide(fdSource));
    }
    close(fdSource);
    EXPECT_EQ(Read(dest), "new");
    struct stat st;
    ASSERT_EQ(stat(dest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtime, 1100000000);
    // Only dest and source remain, so the temporary was renamed over dest and not left behind.
    EXPECT_EQ(Entries(d.path), 2u);
}

TEST(FichierTemporaire, ALinkAtTheDestinationIsReplacedAndAFailureLeavesNothing) {
    Scratch d;
    const std::string dest = d / "dest", other = d / "other";
    Write(other, "untouched");
    // dest starts as a symbolic link to other.
    ASSERT_EQ(symlink(other.c_str(), dest.c_str()), 0);
    {
        fi::FichierTemporaire tmp(dest, "_YVt");
        ASSERT_TRUE(tmp.Ouvert());
        ASSERT_TRUE(fi::EcritTout(tmp.fd(), "new", 3));
        EXPECT_TRUE(tmp.Valide());
    }
    struct stat st;
    // lstat inspects dest itself: it is now a regular file, and the file the link pointed to still
    // holds its old text.
    ASSERT_EQ(lstat(dest.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Read(dest), "new");
    EXPECT_EQ(Read(other), "untouched");
    {
        fi::FichierTemporaire tmp(dest);
        ASSERT_TRUE(fi::EcritTout(tmp.fd(), "lost", 4));
    }  // never validated
    EXPECT_EQ(Read(dest), "new");
    EXPECT_EQ(Entries(d.path), 2u);
}

}  // namespace
