// The table of open files, the open modes and the disk file object, without the host.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files/disk_file.h"
#include "files/file_open.h"
#include "files/handle_table.h"
#include "scratch.h"

using namespace yv::files;
using yvtest::ReadBytes;
using yvtest::ScratchDir;
using yvtest::WriteBytes;

namespace {

// Every test starts with the table module initialised and ends with FinModule. Handle numbering
// therefore starts again at 2 in each test, and a handle left open, like the append-mode one in
// the Unicode test, is closed in TearDown. The delete-on-close test calls FinModule itself, so
// TearDown then runs it a second time on a module that has already ended.
class TableTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(CTableFichiers::Instance().bInitModule()); }
    void TearDown() override { CTableFichiers::Instance().FinModule(); }
    // A fresh scratch directory for each test. Files in it are named through file() for direct
    // system calls and through wfile() for the table.
    ScratchDir dir;
};

// Folds every status other than OK into -1 so that a test can compare the handle directly. The
// last argument passed to OuvreFichier is always true here, and ansi defaults to false.
int32_t Ouvre(const std::wstring& nom, uint32_t mode, bool ansi = false) {
    SResultatOuverture r = OuvreFichier(nom, mode, ansi, true);
    return r.eStatut == eOuverture::OK ? r.nHandle : -1;
}

}  // namespace

// Seven adds fill indices 0 to 6. Removing 3 and then 5 frees two slots, which come back
// last-freed first (5, then 3) before the bag appends at 7. The bag then holds 0 to 7, so 8 is out
// of range for both pGet and Remove, and the count stays at 8. After SetLimite(10), indices 8 and
// 9 are handed out and the eleventh add is refused with -1.
TEST(IndexedBag, LastFreedFirstThenAppendsAndGrowsByStep) {
    CIndexedBag bag(5);
    int x;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bag.nAdd(&x), i);
    bag.Remove(3);
    bag.Remove(5);
    // A removed index reads as free and lowers the count from 7 to 5.
    EXPECT_FALSE(bag.bOccupe(3));
    EXPECT_EQ(bag.nGetOccupes(), 5);
    EXPECT_EQ(bag.nAdd(&x), 5);
    EXPECT_EQ(bag.nAdd(&x), 3);
    EXPECT_EQ(bag.nAdd(&x), 7);
    // A negative index gives null, as does 8, one past the highest index handed out so far.
    EXPECT_EQ(bag.pGet(-1), nullptr);
    EXPECT_EQ(bag.pGet(8), nullptr);
    bag.Remove(8);  // out of range: nothing happens
    EXPECT_EQ(bag.nGetOccupes(), 8);
    bag.SetLimite(10);
    EXPECT_EQ(bag.nAdd(&x), 8);
    EXPECT_EQ(bag.nAdd(&x), 9);
    // With indices 0 to 9 all taken, the limit of 10 is reached.
    EXPECT_EQ(bag.nAdd(&x), -1);
}

// The first handle is 2. Closing it and opening again gives 2 back, and a further open gives 3
// while 2 is still open.
TEST_F(TableTest, FirstHandleIsTwoAndInvalidHandlesAreRefused) {
    WriteBytes(dir.file("a"), "abc");
    int32_t h = Ouvre(dir.wfile("a"), 1);
    EXPECT_EQ(h, 2);
    EXPECT_TRUE(CTableFichiers::Instance().bFerme(2));
    EXPECT_EQ(Ouvre(dir.wfile("a"), 1), 2);
    EXPECT_EQ(Ouvre(dir.wfile("a"), 1), 3);
    // The bad values are 0 and 1 below the first handle, 4 just past the last one given, a
    // negative value, a large one and the most negative 32-bit value. Each of them must give no
    // info and must refuse a close.
    for (int32_t bad : {0, 1, -1, 4, 1000, INT32_MIN}) {
        EXPECT_EQ(CTableFichiers::Instance().pGetInfo(bad), nullptr) << bad;
        EXPECT_FALSE(CTableFichiers::Instance().bFerme(bad)) << bad;
    }
    // Closing 3 twice shows that a handle counts as bad once it has been closed.
    EXPECT_TRUE(CTableFichiers::Instance().bFerme(3));
    EXPECT_FALSE(CTableFichiers::Instance().bFerme(3));
}

// Both files are opened read-write with the delete-on-close bit. Each removal must still find its
// file after the working directory has moved to the root.
TEST_F(TableTest, DeleteOnCloseAtCloseAndAtModuleEnd) {
    WriteBytes(dir.file("a"), "x");
    WriteBytes(dir.file("b"), "y");
    int32_t ha = Ouvre(dir.wfile("a"), 3 | MODE_SUPPRIME_A_LA_FERMETURE);
    int32_t hb = Ouvre(dir.wfile("b"), 3 | MODE_SUPPRIME_A_LA_FERMETURE);
    ASSERT_GE(ha, 2);
    ASSERT_GE(hb, 2);
    // The working directory may change between the open and the close.
    ASSERT_EQ(chdir("/"), 0);
    // Only the closed handle's file disappears; b stays because its handle is still open.
    EXPECT_TRUE(CTableFichiers::Instance().bFerme(ha));
    EXPECT_NE(access(dir.file("a").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.file("b").c_str(), F_OK), 0);
    // Ending the module deletes the file of the handle that was never closed, as a close would
    // have done.
    CTableFichiers::Instance().FinModule();
    EXPECT_NE(access(dir.file("b").c_str(), F_OK), 0);
}

// Each row traces one mode through DecodeModeOuverture. The low two bits give the access: 0, 2 and
// 3 are read-write and 1 is read-only, and 2 and 3 also ask for write retry. 0x100 on its own
// gives write-only access with creation if absent. 0x200 over 3 truncates, while 0x300 over 3 only
// creates if absent. 0x4 alone changes nothing, 0x4 with 0x8 gives an exclusive share, and 0x1000
// or 0x2000 leave all four fields as they were.
TEST(OpenMode, BitsGiveAccessLockAndCreation) {
    using X = IXStream;
    struct Case {
        uint32_t mode;
        X::eACCESS access;
        X::eSHARE share;
        X::eCREATE create;
        bool retry;
    } cases[] = {
        {0, X::ACCESS_LECTURE_ECRITURE, X::SHARE_AUCUN, X::CREATE_EXISTANT, false},
        {1, X::ACCESS_LECTURE, X::SHARE_AUCUN, X::CREATE_EXISTANT, false},
        {2, X::ACCESS_LECTURE_ECRITURE, X::SHARE_AUCUN, X::CREATE_EXISTANT, true},
        {3, X::ACCESS_LECTURE_ECRITURE, X::SHARE_AUCUN, X::CREATE_EXISTANT, true},
        {0x100, X::ACCESS_ECRITURE, X::SHARE_AUCUN, X::CREATE_SI_ABSENT, false},
        {0x1000, X::ACCESS_LECTURE_ECRITURE, X::SHARE_AUCUN, X::CREATE_EXISTANT, false},
        {0x2000, X::ACCESS_LECTURE_ECRITURE, X::SHARE_AUCUN, X::CREATE_EXISTANT, false},
        {0x1001, X::ACCESS_LECTURE, X::SHARE_AUCUN, X::CREATE_EXISTANT, false},
        {0x1100, X::ACCESS_ECRITURE, X::SHARE_AUCUN, X::CREATE_SI_ABSENT, false},
        {0x4 | 0x8 | 3, X::ACCESS_LECTURE_ECRITURE, X::SHARE_EXCLUSIF, X::CREATE_EXISTANT, true},
        {0x4 | 3, X::ACCESS_LECTURE_ECRITURE, X::SHARE_AUCUN, X::CREATE_EXISTANT, true},
        {0x300 | 3, X::ACCESS_LECTURE_ECRITURE, X::SHARE_AUCUN, X::CREATE_SI_ABSENT, true},
        {0x203, X::ACCESS_LECTURE_ECRITURE, X::SHARE_AUCUN, X::CREATE_TRONQUE, true},
    };
    // The mode is printed in hex on a mismatch so that the failing row can be found.
    for (const Case& c : cases) {
        SModeOuverture m = DecodeModeOuverture(c.mode);
        EXPECT_EQ(m.eAccess, c.access) << std::hex << c.mode;
        EXPECT_EQ(m.eShare, c.share) << std::hex << c.mode;
        EXPECT_EQ(m.eCreate, c.create) << std::hex << c.mode;
        EXPECT_EQ(m.bReessaiEcriture, c.retry) << std::hex << c.mode;
    }
    // Unicode text: a Unicode caller without foAnsi, or the foUnicode bit.
    EXPECT_TRUE(bHandleUnicode(3, false));
    EXPECT_FALSE(bHandleUnicode(3, true));
    EXPECT_FALSE(bHandleUnicode(0x2003, false));
    // With both 0x1000 and 0x2000 set, the handle is Unicode even for an ANSI caller, so 0x1000
    // wins. 0x2000 alone makes the handle ANSI even for a Unicode caller.
    EXPECT_TRUE(bHandleUnicode(0x3003, true));
}

// Each content is opened with 0x1003, the Unicode bit over read-write. The expected offset shows
// how much was skipped as a mark: 2 for the two-byte mark, 4 for the eight-byte content, and 0 for
// plain text, a lone 0xFF and an empty file. The handle is Unicode in every case, with or without
// a mark.
TEST_F(TableTest, UnicodeBitWritesOrSkipsTheMark) {
    const std::string contents[] = {std::string("\xFF\xFE"
                                                "A\0",
                                                4),
                                    std::string("\xFF\xFE\0\0A\0\0\0", 8), "hello", "\xFF", ""};
    // The offsets line up index by index with contents.
    const int64_t offsets[] = {2, 4, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        WriteBytes(dir.file("u"), contents[i]);
        int32_t h = Ouvre(dir.wfile("u"), 0x1003);
        ASSERT_GE(h, 2);
        EXPECT_EQ(CTableFichiers::Instance().pGetStream(h)->oGetOffset(), offsets[i]) << i;
        EXPECT_TRUE(CTableFichiers::Instance().pGetInfo(h)->bUnicode);
        // Closing each round lets the next open reuse handle 2 after the file is rewritten.
        CTableFichiers::Instance().bFerme(h);
    }
    // A new file starts with the mark; fCree's mode truncates an existing one.
    WriteBytes(dir.file("c"), "old content");
    // 0x203 decodes to truncation, so the eleven old bytes are dropped and only the mark is
    // written.
    int32_t h = Ouvre(dir.wfile("c"), 0x1000 | 0x203);
    ASSERT_GE(h, 2);
    CTableFichiers::Instance().bFerme(h);
    EXPECT_EQ(ReadBytes(dir.file("c")), "\xFF\xFE");
    // 0x100 decodes to create-if-absent, and the newly made file also receives the mark.
    h = Ouvre(dir.wfile("new"), 0x1100 | 3);
    ASSERT_GE(h, 2);
    CTableFichiers::Instance().bFerme(h);
    EXPECT_EQ(ReadBytes(dir.file("new")), "\xFF\xFE");
    // Append mode: positioned at the end, nothing read or written.
    WriteBytes(dir.file("app"), std::string("\xFF\xFEx\0", 4));
    // 0x800 positions at the end. The offset equals the file's four bytes, so the mark was neither
    // reread nor written again. This handle stays open until TearDown.
    h = Ouvre(dir.wfile("app"), 0x1000 | 0x800 | 3);
    EXPECT_EQ(CTableFichiers::Instance().pGetStream(h)->oGetOffset(), 4);
}

// Mode 3 decodes to CREATE_EXISTANT, so a missing file fails at the stream stage and is not
// created. The error carries the system's ENOENT, the open message and the name that was asked
// for. An empty name is refused with a status of its own.
TEST_F(TableTest, MissingFileFailsWithoutCreatingIt) {
    SResultatOuverture r = OuvreFichier(dir.wfile("none"), 3, false, true);
    EXPECT_EQ(r.eStatut, eOuverture::ECHEC_FLUX);
    EXPECT_EQ(r.clErreur.nSysteme, static_cast<uint32_t>(ENOENT));
    EXPECT_EQ(r.clErreur.nMessage, MSG_OUVERTURE);
    EXPECT_EQ(r.clErreur.sNom, dir.wfile("none"));
    EXPECT_NE(access(dir.file("none").c_str(), F_OK), 0);
    EXPECT_EQ(OuvreFichier(L"", 3, false, true).eStatut, eOuverture::NOM_VIDE);
}

// A child process holds an exclusive lock on the file until the parent closes the pipe.
class LockHolder {
  public:
    // The child takes a write lock with a zeroed flock, whose start 0 and length 0 cover the whole
    // file however far it grows, and answers 'y' or 'n' through ready. The parent blocks on that
    // answer, so the lock is in place before the constructor returns. With wait_for_signal false
    // the child exits at once and its lock goes with it. The child leaves through _exit so that
    // its forked copy of the test runner never runs exit handlers.
    explicit LockHolder(const std::string& path, bool wait_for_signal = true) {
        int ready[2], hold[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(hold), 0);
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(hold[1]);
            // If the open fails, fd is negative and the answer is 'n', which the parent's check
            // then reports.
            int fd = open(path.c_str(), O_RDWR);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            char c = (fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0) ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1) _exit(2);
            // Blocks until the parent closes hold[1], at which point read returns 0.
            if (wait_for_signal && read(hold[0], &c, 1) < 0) _exit(3);
            _exit(0);
        }
        // Closing the parent's copy of ready[1] makes the read return 0, instead of hanging, if
        // the child dies without answering.
        close(ready[1]);
        close(hold[0]);
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        close(ready[0]);
        m_hold = hold[1];
    }
    // Closing the write end of hold wakes the child, and waitpid waits for it to end, which
    // releases its lock. Setting m_hold to -1 makes a second call, such as the destructor's, do
    // nothing.
    void Release() {
        if (m_hold < 0) return;
        close(m_hold);
        m_hold = -1;
        waitpid(m_pid, nullptr, 0);
    }
    ~LockHolder() { Release(); }

  private:
    // Process id of the child, reaped in Release.
    pid_t m_pid = -1;
    // The parent's write end of the hold pipe, or -1 once released.
    int m_hold = -1;
};

TEST_F(TableTest, ExclusiveOpenFailsWhileAnotherProcessHoldsTheLock) {
    WriteBytes(dir.file("l"), "data");
    {
        LockHolder holder(dir.file("l"));
        // While the child holds its whole-file lock, an open with both lock bits fails with
        // kLockConflict.
        SResultatOuverture r = OuvreFichier(dir.wfile("l"), 0x4 | 0x8 | 3, false, true);
        EXPECT_EQ(r.eStatut, eOuverture::ECHEC_FLUX);
        EXPECT_EQ(r.clErreur.nSysteme, kLockConflict);
        // Without the lock bits the file opens.
        int32_t h = Ouvre(dir.wfile("l"), 3);
        EXPECT_GE(h, 2);
        // A range lock conflicts too.
        EXPECT_FALSE(CTableFichiers::Instance().pGetStream(h)->bLockFile(0, 1));
        EXPECT_EQ(CTableFichiers::Instance().pGetStream(h)->Erreur().nSysteme, kLockConflict);
        EXPECT_EQ(CTableFichiers::Instance().pGetStream(h)->Erreur().nMessage, MSG_BLOCAGE);
        // Retrying a bounded number of times gives up.
        CDiskFile f;
        // All three tries meet the same lock, so the attempt gives up with a lock-conflict error.
        EXPECT_FALSE(f.bOpenExclusifReessais(dir.wfile("l"), true, 3, IXStream::ACCESS_LECTURE,
                                             IXStream::CREATE_EXISTANT, IXStream::FLAG_AUCUN,
                                             nullptr));
        EXPECT_TRUE(f.Erreur().bConflitVerrou());
        CTableFichiers::Instance().bFerme(h);
    }
    // The holder was destroyed at the end of the block and its child reaped, so the same exclusive
    // open now succeeds.
    SResultatOuverture r = OuvreFichier(dir.wfile("l"), 0x4 | 0x8 | 3, false, true);
    EXPECT_EQ(r.eStatut, eOuverture::OK);
}

TEST_F(TableTest, RangeLocksOfTwoHandlesInTwoProcesses) {
    // Locks of a range are seen by another process, not by the process that holds them.
    WriteBytes(dir.file("r"), std::string(100, 'x'));
    CDiskFile f;
    ASSERT_TRUE(f.bOpen(dir.wfile("r"), IXStream::ACCESS_LECTURE_ECRITURE, IXStream::SHARE_AUCUN,
                        IXStream::CREATE_EXISTANT, IXStream::FLAG_AUCUN, nullptr));
    // Locks 10 bytes from offset 10, that is, bytes 10 to 19.
    ASSERT_TRUE(f.bLockFile(10, 10));
    int res[2];
    ASSERT_EQ(pipe(res), 0);
    pid_t pid = fork();
    // The child opens its own descriptor and asks for one byte at a time. It never unlocks, since
    // its exit releases everything.
    if (pid == 0) {
        int fd = open(dir.file("r").c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 15;
        fl.l_len = 1;
        // Byte 15 lies inside the range 10 to 19, so this lock must fail.
        char a = fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
        fl.l_start = 20;
        // Byte 20 is the first byte past the range, so this lock must succeed.
        char b = fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
        char out[2] = {a, b};
        if (write(res[1], out, 2) != 2) _exit(1);
        _exit(0);
    }
    close(res[1]);
    char out[2] = {};
    // Both answers are read before the child is reaped.
    EXPECT_EQ(read(res[0], out, 2), 2);
    close(res[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(out[0], 'n');
    EXPECT_EQ(out[1], 'y');
    // Unlocking exactly the range that was locked succeeds.
    EXPECT_TRUE(f.bUnlockFile(10, 10));
}

TEST(DiskFile, OffsetsBeyondFourGiBOnASparseFile) {
    ScratchDir dir;
    CDiskFile f;
    ASSERT_TRUE(f.bOpen(dir.wfile("s"), IXStream::ACCESS_LECTURE_ECRITURE, IXStream::SHARE_AUCUN,
                        IXStream::CREATE_TRONQUE, IXStream::FLAG_AUCUN, nullptr));
    // big is 5 GiB plus 3, which is 5368709123, past every 32-bit offset. Writing four bytes there
    // leaves a sparse file of size big + 4 with the offset just after those bytes.
    const int64_t big = (int64_t{5} << 30) + 3;
    ASSERT_TRUE(f.bWrite(big, "tail", 4, nullptr));
    EXPECT_EQ(f.oGetOffset(), big + 4);
    EXPECT_EQ(f.oGetSize(), big + 4);
    char buf[4] = {};
    ASSERT_TRUE(f.bRead(big, buf, 4, nullptr));
    EXPECT_EQ(std::string(buf, 4), "tail");
    // Shrinking to big - 1 cuts into the written bytes, and oGetSizeFast then reports the new
    // size.
    ASSERT_TRUE(f.bSetSize(big - 1, IXStream::GROW_ABSOLU));
    EXPECT_EQ(f.oGetSizeFast(), big - 1);
    // One byte back from the end of a file of size big - 1 is big - 2.
    ASSERT_TRUE(f.bSeek(-1, IXStream::SEEK_FIN));
    EXPECT_EQ(f.oGetOffset(), big - 2);
    // A range that starts past 4 GiB and has a length of 0xFFFFFFFF can be locked and then
    // unlocked.
    EXPECT_TRUE(f.bLockFile(big, 0xFFFFFFFFll));
    EXPECT_TRUE(f.bUnlockFile(big, 0xFFFFFFFFll));
    // Extending to big + 100 grows the file past its shrunken end.
    EXPECT_TRUE(f.bExtendFile(big + 100));
    EXPECT_EQ(f.oGetSize(), big + 100);
}

TEST(DiskFile, ExactAndShortReadsWritesAndClosedStream) {
    ScratchDir dir;
    WriteBytes(dir.file("f"), "0123456789");
    CDiskFile f;
    ASSERT_TRUE(f.bOpen(dir.wfile("f"), IXStream::ACCESS_LECTURE, IXStream::SHARE_LECTURE,
                        IXStream::CREATE_EXISTANT, IXStream::FLAG_AUCUN, nullptr));
    char buf[20];
    uint32_t n = 0;
    // With a count pointer, asking for 20 bytes of a 10-byte file succeeds and reports 10.
    ASSERT_TRUE(f.bRead(buf, 20, &n));
    EXPECT_EQ(n, 10u);
    // From offset 5 only five bytes remain.
    ASSERT_TRUE(f.bSeek(5, IXStream::SEEK_DEBUT));
    EXPECT_FALSE(f.bRead(buf, 6, nullptr));  // exact read short of one byte
    EXPECT_EQ(f.Erreur().nMessage, MSG_LECTURE);
    EXPECT_FALSE(f.bWrite("x", 1, nullptr));  // read-only
    EXPECT_EQ(f.Erreur().nMessage, MSG_ECRITURE);
    // A zero-length write succeeds even on this read-only stream.
    EXPECT_TRUE(f.bWrite("", 0, nullptr));
    // The value 3 is cast into eSEEK and is refused.
    EXPECT_FALSE(f.bSeek(0, static_cast<IXStream::eSEEK>(3)));
    // After Close every operation fails and the size reads -1.
    f.Close();
    EXPECT_FALSE(f.bIsOpen());
    EXPECT_FALSE(f.bRead(buf, 1, &n));
    EXPECT_FALSE(f.bSeek(0, IXStream::SEEK_DEBUT));
    EXPECT_EQ(f.oGetSize(), -1);
    // Backslashes separate directories; a directory opens only with the directory flag.
    CDiskFile g;
    std::wstring name = dir.wfile("f");
    // Replaces the last '/' with a backslash, so the name opens only if the backslash is taken as
    // a separator.
    name[name.rfind(L'/')] = L'\\';
    EXPECT_TRUE(g.bOpen(name, IXStream::ACCESS_LECTURE, IXStream::SHARE_AUCUN,
                        IXStream::CREATE_EXISTANT, IXStream::FLAG_AUCUN, nullptr));
    // Widens the directory path byte by byte.
    std::wstring d(dir.path().begin(), dir.path().end());
    // g is reopened without a Close in between, and a directory opens here only because
    // FLAG_REPERTOIRE is given.
    EXPECT_TRUE(g.bOpen(d, IXStream::ACCESS_LECTURE, IXStream::SHARE_LECTURE,
                        IXStream::CREATE_EXISTANT, IXStream::FLAG_REPERTOIRE, nullptr));
    // Starts as true so that the second open shows bOpen writing false.
    bool created = true;
    // The first open creates "n" and reports the creation; the second open finds the file and
    // reports none.
    EXPECT_TRUE(g.bOpen(dir.wfile("n"), IXStream::ACCESS_LECTURE_ECRITURE, IXStream::SHARE_AUCUN,
                        IXStream::CREATE_SI_ABSENT, IXStream::FLAG_AUCUN, &created));
    EXPECT_TRUE(created);
    EXPECT_TRUE(g.bOpen(dir.wfile("n"), IXStream::ACCESS_LECTURE_ECRITURE, IXStream::SHARE_AUCUN,
                        IXStream::CREATE_SI_ABSENT, IXStream::FLAG_AUCUN, &created));
    EXPECT_FALSE(created);
}
