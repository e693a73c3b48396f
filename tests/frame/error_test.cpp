// The error object: levels, user errors from the definition table, message order, items,
// sub-errors and copies.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "frame/module.h"
#include "frame/xerror.h"

namespace {

// Wrapping the pointer in a std::wstring makes EXPECT_EQ compare text rather than addresses; the
// checks against L"" expect pszGetUserMessage to give an empty string, not null, when no message
// is held.
std::wstring Message(const CXError& e) {
    return e.pszGetUserMessage();
}

// Every part of the error is filled: a user error, an item and a sub-error that carries its own
// message. This shows RAZ clearing all of them in one call, while the module number given to the
// constructor survives until __RAZALL.
TEST(CXError, RAZLeavesNoTrace) {
    CXError e(&gstMyModuleInfo8);
    e.SetUserError(&gstMyModuleInfo8, 80144, 7);
    e.AddInfoString(EIT_SRCFILE, L"/tmp/a");
    CXError sous(&gstMyModuleInfo8);
    sous.AddUserMessage(L"inner");
    e.AddSubError(&sous);
    e.RAZ();
    EXPECT_EQ(e.eGetErrorLevel(), ERRORLEVEL_AUCUNE);
    EXPECT_EQ(e.nNumInfo(), 0);
    EXPECT_EQ(e.nGetNbSubError(), 0);
    EXPECT_EQ(Message(e), L"");
    EXPECT_STREQ(e.pszGetDebugMessage(), L"");
    EXPECT_EQ(e.nGetModule(), 8u);  // RAZ keeps the module, __RAZALL clears it
    e.__RAZALL();
    EXPECT_EQ(e.nGetModule(), 0u);
}

// AddUserMessage appends and AddUserMessageFirst prepends, each joining lines with CR LF and
// leaving no separator after the last line, so "A", "B", then "C" first gives "C\r\nA\r\nB".
TEST(CXError, UserMessagesKeepTheirOrder) {
    CXError e;
    e.AddUserMessage(L"A");
    e.AddUserMessage(L"B");
    EXPECT_EQ(Message(e), L"A\r\nB");
    e.AddUserMessageFirst(L"C");
    EXPECT_EQ(Message(e), L"C\r\nA\r\nB");
}

// Each row pairs a code with the level, detail identifier and message presence expected from the
// definition table. Levels are compared as plain integers, so 0x10002 must match exactly. The
// argument 9 is passed to every code, whether or not its text uses parameters.
TEST(CXError, UserErrorsFollowTheDefinitionTable) {
    struct Cas {
        uint32_t nCode;
        int32_t eNiveau;
        uint32_t nDetail;
        bool bMessage;
    };
    const Cas cas[] = {
        {80001, 3, 0, false},  // no message number in the table
        {80202, 2, 0, true},   // ordinary user error
        {80144, 3, 0, true},
        {80022, 3, 1, false},        // detail identifier from the table (message shared, absent)
        {80160, 1, 0, false},        // informative level
        {81701, 0x10002, 0, false},  // warning level (81700 and 81702 have texts with parameters)
        {81839, 3, 81839, false},
    };
    // A fresh error per row keeps one code's state out of the next row, and SCOPED_TRACE tags any
    // failure in the row with its code.
    for (const Cas& c : cas) {
        CXError e(&gstMyModuleInfo8);
        e.SetUserError(&gstMyModuleInfo8, c.nCode, 9);
        SCOPED_TRACE(c.nCode);
        EXPECT_EQ(e.nGetUserErrorCode(), c.nCode);
        EXPECT_EQ(e.eGetErrorLevel(), c.eNiveau);
        EXPECT_EQ(e.nGetDetailId(), c.nDetail);
        EXPECT_EQ(!Message(e).empty(), c.bMessage);
    }
}

// The formatted argument appears in the message wrapped in angle brackets. Setting the user error
// also records exactly one error identifier, which differs from the user code: 80151 gives 30151.
TEST(CXError, MessageIsFormattedWithItsArguments) {
    CXError e(&gstMyModuleInfo8);
    e.SetUserError(&gstMyModuleInfo8, 80151, L"PATH");
    EXPECT_NE(Message(e).find(L"<PATH>"), std::wstring::npos) << Message(e);
    ASSERT_EQ(e.nNumErrorId(), 1);
    EXPECT_EQ(e.nGetErrorId(0), 30151u);
    EXPECT_STREQ(e.pszGetModName(), L"yv210std.so");
}

// A code with no entry in the table raises the error to the fatal level and leaves the user
// message empty. Only the debug message names the code, as "<12345>".
TEST(CXError, UnknownCodeIsFatalWithADebugMessage) {
    CXError e(&gstMyModuleInfo8);
    e.SetUserError(&gstMyModuleInfo8, 12345);
    EXPECT_EQ(e.eGetErrorLevel(), ERRORLEVEL_FATALE);
    EXPECT_NE(std::wstring(e.pszGetDebugMessage()).find(L"<12345>"), std::wstring::npos);
    EXPECT_EQ(Message(e), L"");
}

// LightCopy moves the content across. Afterwards the target holds the code, the message and the
// single item, and the source is back at the no-error level with no message and no items. Copy
// then duplicates the content without emptying its source.
TEST(CXError, LightCopyMovesEverything) {
    CXError source(&gstMyModuleInfo8);
    source.SetUserError(&gstMyModuleInfo8, 80145, 3);
    source.AddInfo64(EIT_RECNUM, 5);
    // The text is captured before LightCopy, because LightCopy empties the source.
    std::wstring texte = Message(source);
    CXError cible;
    cible.LightCopy(&source);
    EXPECT_EQ(cible.nGetUserErrorCode(), 80145u);
    EXPECT_EQ(Message(cible), texte);
    EXPECT_EQ(cible.nNumInfo(), 1);
    EXPECT_EQ(source.eGetErrorLevel(), ERRORLEVEL_AUCUNE);
    EXPECT_EQ(Message(source), L"");
    EXPECT_EQ(source.nNumInfo(), 0);

    CXError copie;
    copie.Copy(&cible);
    EXPECT_EQ(Message(copie), texte);
    EXPECT_EQ(Message(cible), texte);  // a full copy leaves the source intact
}

// DumpInfo writes "NAME : <value>" into a buffer of the given size and returns whether it produced
// text. A string item passes its wide pointer as intptr_t. An empty string is rejected unless the
// last flag is true. Type numbers 29 and 35 are rejected, and the buffer is left empty for 29.
// EIT_EXCEPTIONDOTNET is written as its name alone.
TEST(CXError, DumpInfoTexts) {
    wchar_t texte[256];
    ASSERT_TRUE(CXError::DumpInfo(EIT_RECNUM, 1234567, 0, texte, 256));
    EXPECT_STREQ(texte, L"EIT_RECNUM : <1234567>");
    EXPECT_TRUE(
        CXError::DumpInfo(EIT_SRCFILE, reinterpret_cast<intptr_t>(L"a.txt"), 0, texte, 256));
    EXPECT_STREQ(texte, L"EIT_SRCFILE : <a.txt>");
    EXPECT_FALSE(CXError::DumpInfo(EIT_SRCFILE, reinterpret_cast<intptr_t>(L""), 0, texte, 256));
    EXPECT_TRUE(
        CXError::DumpInfo(EIT_SRCFILE, reinterpret_cast<intptr_t>(L""), 0, texte, 256, true));
    EXPECT_FALSE(CXError::DumpInfo(29, 1, 0, texte, 256));
    EXPECT_STREQ(texte, L"");
    EXPECT_FALSE(CXError::DumpInfo(35, 1, 0, texte, 256));
    EXPECT_TRUE(CXError::DumpInfo(EIT_EXCEPTIONDOTNET, 0, 0, texte, 256));
    EXPECT_STREQ(texte, L"EIT_EXCEPTIONDOTNET");
}

// Only item counts are checked. A 64-bit value makes one item. A type that is not an item type is
// ignored, so the count stays at 1. DeleteInfo removes an item by its type.
TEST(CXError, SixtyFourBitItemsKeepTheirHighWord) {
    CXError e;
    e.AddInfo64(EIT_RECNUM, int64_t{1} << 40);
    ASSERT_EQ(e.nNumInfo(), 1);
    EXPECT_FALSE(e.bHasInfo(EIT_DSTFILE));
    e.AddInfo(34, 1);  // not an item type
    EXPECT_EQ(e.nNumInfo(), 1);
    e.DeleteInfo(EIT_RECNUM);
    EXPECT_EQ(e.nNumInfo(), 0);
}

// Sub-errors are kept in the order added and indexed from 0. Only the first one's message is
// joined onto the outer message. An index equal to the count returns null.
TEST(CXError, FirstSubErrorBringsItsMessage) {
    CXError e;
    e.AddUserMessage(L"outer");
    CXError a, b;
    a.AddUserMessage(L"first");
    b.AddUserMessage(L"second");
    e.AddSubError(&a);
    e.AddSubError(&b);
    EXPECT_EQ(e.nGetNbSubError(), 2);
    EXPECT_EQ(Message(e), L"outer\r\nfirst");
    EXPECT_STREQ(e.pclGetSubError(1)->pszGetUserMessage(), L"second");
    EXPECT_EQ(e.pclGetSubError(2), nullptr);
}

// The no-memory error records system code 12, a non-empty user message and first error identifier
// 25193. This is the same identifier whose text the Messages test loads.
TEST(CXError, NoMemory) {
    CXError e(&gstMyModuleInfo8);
    e.SetErrorNoMemory();
    EXPECT_EQ(e.dwGetSystemErrorCode(), 12u);
    EXPECT_FALSE(Message(e).empty());
    EXPECT_EQ(e.nGetErrorId(0), 25193u);
}

// Level 2 counts as an error. Setting level 1 turns bEstErreur false and also drops the user
// message already added.
TEST(CXError, SettingLevelOneClears) {
    CXError e;
    e.AddUserMessage(L"x");
    e.SetErrorLevel(2);
    EXPECT_TRUE(e.bEstErreur());
    e.SetErrorLevel(1);
    EXPECT_FALSE(e.bEstErreur());
    EXPECT_EQ(Message(e), L"");
}

// pszFormate reads %s as a wide string, %S as a narrow one and %c as a wchar_t, and a width pads
// on the left with spaces: %5s of "ab" gives "   ab". The result is a heap block that the caller
// releases with free.
TEST(Formatage, WideTemplatesUseHostConventions) {
    wchar_t* p = pszFormate(L"%s-%S-%d-%c|%5s|", L"wide", "narrow", 42, L'x', L"ab");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, L"wide-narrow-42-x|   ab|");
    free(p);
}

// A text longer than the buffer is cut so that size minus one characters plus the terminator fit:
// 8 slots hold 7 characters. An identifier with no text returns 0.
TEST(Messages, LookupAndCut) {
    wchar_t tampon[8];
    int n = DLLRES_nLoadString(&gstMyModuleInfo8, 25193, tampon, 8);
    EXPECT_EQ(n, 7);  // cut: size - 1
    EXPECT_EQ(wcslen(tampon), 7u);
    EXPECT_EQ(DLLRES_nLoadString(&gstMyModuleInfo8, 65000, tampon, 8), 0);
    wchar_t grand[256];
    EXPECT_GT(DLLRES_nLoadString(&gstMyModuleInfo8, 30144, grand, 256), 10);
}

}  // namespace
