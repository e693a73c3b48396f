// Win32-style system functions on Linux.
//
// The library is written against Win32 names, argument orders and result conventions (BOOL
// results, counts of characters, null on failure); this header supplies them on top of the C
// library.  Wide strings are wchar_t (32-bit code points); file names, environment strings and
// paths handed to the system are UTF-8.  Functions that belong to one area (processes, profile
// files, code pages) live with that area.
//
// Choices that differ from Windows:
// - Times: _FILETIME counts 100 ns since 1601-01-01 UTC; the Unix epoch is
//   116444736000000000 in that unit.  Broken-down UTC dates are computed with 64-bit civil-date
//   arithmetic, so every _FILETIME (1601 to 30827) converts on i386 too; local time goes through
//   localtime_r/mktime and needs a time_t.
// - GetTickCount counts milliseconds since the Unix epoch (modulo 2^32): only differences of two
//   readings mean something.
// - SetLocalTime sets the system clock through a replaceable function (SetSystemClockFunction),
//   clock_settime(CLOCK_REALTIME) by default; tests replace it and never touch the clock.
// - Wide printf formats use the Win32 meaning of %s (wide string) and %S (8-bit string); the
//   *Win functions rewrite the format for the C library's wide printf (see ConvertFormatWinToUnix).
// - A file HANDLE carries a file descriptor; GetStdHandle answers descriptors 0, 1 and 2.
// - MessageBox shows a graphical box through "yv210obj.so" when that library can be loaded,
//   otherwise writes the caption and text to stderr and answers the default button.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "runtime/win32_types.h"

// ------------------------------------------------------------------------------------- memory
// GlobalAlloc: a heap block (GMEM_ZEROINIT fills it with zeros); GlobalLock answers the block
// itself and GlobalUnlock does nothing.  GlobalFree answers null on success.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) noexcept;
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) noexcept;
HGLOBAL GlobalFree(HGLOBAL hMem) noexcept;
void* GlobalLock(HGLOBAL hMem) noexcept;
BOOL GlobalUnlock(HGLOBAL hMem) noexcept;

// HeapAlloc: a block whose size is stored in the 32-bit word just before it (the heap handle
// is ignored).  HEAP_ZERO_MEMORY fills it with zeros (HeapReAlloc zeros the part added).  On
// failure: with HEAP_GENERATE_EXCEPTIONS throws the DWORD STATUS_NO_MEMORY, otherwise null.
HANDLE GetProcessHeap() noexcept;
void* HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
void* HeapReAlloc(HANDLE hHeap, DWORD dwFlags, void* pMem, SIZE_T dwBytes);
BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, void* pMem) noexcept;
SIZE_T HeapSize(HANDLE hHeap, DWORD dwFlags, const void* pMem) noexcept;  // (SIZE_T)-1 for null
void ZeroMemory(void* pDest, size_t nSize) noexcept;

// --------------------------------------------------------------------------------------- time
inline constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;  // 0x019DB1DED53E8000
inline constexpr uint64_t kFileTimePerSecond = 10000000ULL;

uint64_t FileTimeToUInt64(const _FILETIME& ft) noexcept;
_FILETIME UInt64ToFileTime(uint64_t n) noexcept;

void TimeToFileTime(int64_t t, _FILETIME* pft) noexcept;  // t seconds since the Unix epoch
void GetSystemTimeAsFileTime(_FILETIME* pft) noexcept;
BOOL FileTimeToSystemTime(const _FILETIME* pft, _SYSTEMTIME* pst) noexcept;
// Fields out of range carry over (as timegm does: month 13 is January of the next year);
// FALSE when the result lies before 1601 or past the _FILETIME range.
BOOL SystemTimeToFileTime(const _SYSTEMTIME* pst, _FILETIME* pft) noexcept;
BOOL FileTimeToLocalFileTime(const _FILETIME* pftUTC, _FILETIME* pftLocal) noexcept;
BOOL LocalFileTimeToFileTime(const _FILETIME* pftLocal, _FILETIME* pftUTC) noexcept;
void GetLocalTime(_SYSTEMTIME* pst) noexcept;
void GetSystemTime(_SYSTEMTIME* pst) noexcept;
// The fields are read as local time (daylight saving decided by the C library) and the system
// clock is set to that instant, milliseconds included.  FALSE when the fields cannot be
// converted or the clock cannot be set (errno tells why, EPERM without the privilege).
BOOL SetLocalTime(const _SYSTEMTIME* pst) noexcept;
// hFile carries a file descriptor.  Creation time is the birth time where the file system
// records it, else the status-change time; SetFileTime ignores the creation time.
BOOL GetFileTime(HANDLE hFile, _FILETIME* pftCreation, _FILETIME* pftAccess,
                 _FILETIME* pftWrite) noexcept;
BOOL SetFileTime(HANDLE hFile, const _FILETIME* pftCreation, const _FILETIME* pftAccess,
                 const _FILETIME* pftWrite) noexcept;
DWORD GetTickCount() noexcept;
uint64_t GetTickCount64() noexcept;

// The function that sets the system clock (0 or -1 with errno, like clock_settime).  Answers the
// previous one; null restores clock_settime(CLOCK_REALTIME).
using PFN_SETSYSTEMCLOCK = int (*)(const struct timespec* pts);
PFN_SETSYSTEMCLOCK SetSystemClockFunction(PFN_SETSYSTEMCLOCK pfn) noexcept;

// --------------------------------------------------------------------------------- formatting
// Rewrites a Win32 wide printf format for the C library's wide printf:
//   %s -> %ls (wide string), %S -> %s (8-bit string), %hs/%hS -> %s, %ls/%lS/%ws/%wS -> %ls,
//   %c -> %lc, %C/%hc/%hC -> %c, %lc/%wc -> %lc, %I64 -> %ll, %I32 -> (nothing);
// positional arguments ("%2$s"), flags, width and precision (also "*" and "*3$") are kept.
// Answers the number of characters of the result (without terminator); writes at most nDest
// characters including the terminator when pszDest is given.
size_t ConvertFormatWinToUnix(const wchar_t* pszFormat, wchar_t* pszDest, size_t nDest) noexcept;

// Win32-convention wide printf: answer the number of characters written (without terminator),
// -1 when the output does not fit or cannot be produced.  errno is preserved.
int vsnwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat,
                  va_list args) noexcept;
int vswprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, va_list args) noexcept;
int snwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, ...) noexcept;
int swprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, ...) noexcept;
// Same, but the buffer is always terminated (truncated output is kept).
int vsznwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat,
                   va_list args) noexcept;
int sznwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, ...) noexcept;
// Allocates the result with malloc (Win32 format conventions); answers its length, or -1 and
// *ppszResult null.
int vaswprintf(wchar_t** ppszResult, const wchar_t* pszFormat, va_list args) noexcept;
// Terminating forms of the C library's functions (Unix format conventions).
int vsznwprintf(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, va_list args) noexcept;
int vsznprintf(char* pszBuffer, size_t nSize, const char* pszFormat, va_list args) noexcept;
int sznwprintf(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, ...) noexcept;
int sznprintf(char* pszBuffer, size_t nSize, const char* pszFormat, ...) noexcept;

// printf-style message formatting.  pSource is the template (a wide printf format with Win32
// conventions), or with FORMAT_MESSAGE_FROM_SYSTEM the system's text for the current errno
// (taken literally).  With FORMAT_MESSAGE_IGNORE_INSERTS the template is copied unformatted.
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, pszBuffer is really a wchar_t** that receives a malloc
// block of at least nSize characters; otherwise the result is written into pszBuffer (nSize
// characters).  Answers the number of characters, 0 on failure (also when it does not fit).
DWORD FormatMessageW(DWORD dwFlags, const void* pSource, DWORD dwMessageId, DWORD dwLanguageId,
                     wchar_t* pszBuffer, DWORD nSize, va_list args) noexcept;
DWORD FormatMessageA(DWORD dwFlags, const void* pSource, DWORD dwMessageId, DWORD dwLanguageId,
                     char* pszBuffer, DWORD nSize, va_list args) noexcept;

// The Win32 FormatMessage language for string templates: inserts %1..%99 with an optional
// printf format between exclamation marks ("%1!d!", default "!s!", "*" takes the width or
// precision from the following insert), escapes %n (line break CR LF), %r, %t, %b and "% "
// (space), %%, %. and %!, and %0 (end of the message).  The low byte of the flags is the line
// width: 0 keeps the template's line breaks, 0xFF turns them into spaces, another value also
// wraps lines at that many characters.  Arguments: pArguments points to a va_list, or with
// FORMAT_MESSAGE_ARGUMENT_ARRAY is a DWORD_PTR array cast to va_list*; every insert is read as
// one DWORD_PTR (strings as pointers, integers as values; floating point is not supported).
// FORMAT_MESSAGE_FROM_HMODULE, or a source that is neither FROM_STRING nor FROM_SYSTEM (the
// system text of dwMessageId), answers 0.
DWORD FormatMessageWin(DWORD dwFlags, const void* pSource, DWORD dwMessageId, DWORD dwLanguageId,
                       wchar_t* pszBuffer, DWORD nSize, va_list* pArguments) noexcept;

// -------------------------------------------------------------------------------------- atoms
// A process-wide table of names compared without regard to case; identifiers start at 0xC000
// and are never reused (AddAtom answers 0 once they are exhausted).
namespace CAtom {
extern WORD gnId;  // next identifier to hand out
}
ATOM AddAtom(const wchar_t* pszName) noexcept;
ATOM FindAtom(const wchar_t* pszName) noexcept;
UINT GetAtomName(ATOM nAtom, wchar_t* pszBuffer, int nSize) noexcept;  // characters copied
ATOM DeleteAtom(ATOM nAtom) noexcept;  // 0 when found, else the atom unchanged

// -------------------------------------------------------------------------------- identifiers
// Time-based identifier (RFC 4122 version 1, random node with the multicast bit set).  The
// first call of the process answers RPC_S_UUID_LOCAL_ONLY, later calls RPC_S_OK.
RPC_STATUS UuidCreate(_GUID* pGuid) noexcept;
bool IsEqualGUID(const _GUID& a, const _GUID& b) noexcept;

// ------------------------------------------------------------------------- system information
BOOL GetVersionEx(_OSVERSIONINFO* pInfo) noexcept;
bool bWindowsNT() noexcept;
bool bWindows2000() noexcept;
bool bWindowsXP() noexcept;
bool bWindows2003() noexcept;
bool bWindowsVista() noexcept;
bool bWindowsSeven() noexcept;
bool bWindows8() noexcept;
bool bWindows10() noexcept;
bool bWindowsSmartphone() noexcept;
bool bWindowsCE2002() noexcept;
bool bIsWindows64() noexcept;

LANGID GetSystemDefaultLangID() noexcept;  // 2048
LANGID GetUserDefaultLangID() noexcept;    // 2048
// Product languages: 0 French, 1 English, 2 Chinese.  The primary language is taken from a
// full language identifier (low 10 bits).
int LANG_To_ELangueProduit(int nLang) noexcept;
int ELangueProduit_To_LANG(int nLangue) noexcept;

// Figures from /proc/meminfo ("MemTotal:", "MemFree:", "Buffers:", "Cached:", "SwapTotal:",
// "SwapFree:" in kB, or the old "Mem:"/"Swap:" lines in bytes).  Available physical memory is
// free + buffers + cache; the page file is physical memory + swap.
BOOL GlobalMemoryStatusEx(_MEMORYSTATUSEX* pStatus) noexcept;
void GlobalMemoryStatus(_MEMORYSTATUS* pStatus) noexcept;

// The running program's file ("/proc/self/exe", whatever module is asked).  Answers the number
// of characters copied (nSize when truncated, still terminated), 0 and an empty buffer when it
// cannot be read.  The A form copies the UTF-8 bytes.
DWORD GetModuleFileNameW(HMODULE hModule, wchar_t* pszBuffer, DWORD nSize) noexcept;
DWORD GetModuleFileNameA(HMODULE hModule, char* pszBuffer, DWORD nSize) noexcept;

HANDLE GetStdHandle(DWORD nStdHandle) noexcept;
void OutputDebugString(const wchar_t* pszText) noexcept;  // written to stderr
void OutputDebugStringA(const char* pszText) noexcept;

// ------------------------------------------------------------------ environment, directories
// 0 when absent; the value's length when it fits in nSize characters with its terminator;
// otherwise length + 1 (nothing copied).
DWORD GetEnvironmentVariableW(const wchar_t* pszName, wchar_t* pszBuffer, DWORD nSize) noexcept;
DWORD GetEnvironmentVariableA(const char* pszName, char* pszBuffer, DWORD nSize) noexcept;
// Sets with overwrite; a null value removes the variable.
BOOL SetEnvironmentVariableW(const wchar_t* pszName, const wchar_t* pszValue) noexcept;
BOOL SetEnvironmentVariableA(const char* pszName, const char* pszValue) noexcept;
BOOL SetEnvironmentVariable(const wchar_t* pszName, const wchar_t* pszValue) noexcept;
BOOL SetEnvironmentVariable(const char* pszName, const char* pszValue) noexcept;
BOOL SetCurrentDirectoryW(const wchar_t* pszPath) noexcept;
BOOL SetCurrentDirectoryA(const char* pszPath) noexcept;

// -------------------------------------------------------------------------------------- threads
// Detached threads.  A stack size of 0 means the default; a smaller size than the system
// accepts is raised to its minimum.  Answer the thread identifier, or (uintptr_t)-1 (null for
// CreateThread) with errno set.  CREATE_SUSPENDED is not supported (EINVAL).
uintptr_t _beginthread(void (*pfnRoutine)(void*), unsigned nStackSize, void* pArgument) noexcept;
uintptr_t _beginthreadex(void* pSecurity, unsigned nStackSize, unsigned (*pfnRoutine)(void*),
                         void* pArgument, unsigned nInitFlag, unsigned* pnThreadId) noexcept;
HANDLE CreateThread(void* pSecurity, SIZE_T nStackSize, DWORD (*pfnRoutine)(void*),
                    void* pParameter, DWORD dwCreationFlags, DWORD* pdwThreadId) noexcept;

// -------------------------------------------------------------------------------- arithmetic
// a * b / c through 64 bits, rounded half away from zero; -1 when c is 0 or the result does not
// fit in 32 bits.
int MulDiv(int a, int b, int c) noexcept;

// ---------------------------------------------------------------------------------- rectangles
BOOL CopyRect(tagRECT* pDest, const tagRECT* pSource) noexcept;
BOOL IsRectEmpty(const tagRECT* pRect) noexcept;
BOOL PtInRect(const tagRECT* pRect, tagPOINT pt) noexcept;
BOOL SetRectEmpty(tagRECT* pRect) noexcept;
BOOL SetRect(tagRECT* pRect, int left, int top, int right, int bottom) noexcept;
BOOL EqualRect(const tagRECT* a, const tagRECT* b) noexcept;
BOOL InflateRect(tagRECT* pRect, int dx, int dy) noexcept;
BOOL UnionRect(tagRECT* pDest, const tagRECT* a, const tagRECT* b) noexcept;
BOOL OffsetRect(tagRECT* pRect, int dx, int dy) noexcept;
BOOL IntersectRect(tagRECT* pDest, const tagRECT* a, const tagRECT* b) noexcept;
BOOL SubtractRect(tagRECT* pDest, const tagRECT* a, const tagRECT* b) noexcept;

// ------------------------------------------------------------------------------ text helpers
// Integer to text in a radix from 2 to 36 (lower-case digits; a negative value gets "-" in
// radix 10 only, other radices show the two's complement).  The buffer must hold 33 characters
// (65 for the 64-bit forms); an invalid radix gives "".
char* itoa(int32_t nValue, char* pszBuffer, int nRadix) noexcept;
char* ultoa(uint32_t nValue, char* pszBuffer, int nRadix) noexcept;
char* i64toa(int64_t nValue, char* pszBuffer, int nRadix) noexcept;
char* ui64toa(uint64_t nValue, char* pszBuffer, int nRadix) noexcept;
wchar_t* itow(int32_t nValue, wchar_t* pszBuffer, int nRadix) noexcept;
wchar_t* ultow(uint32_t nValue, wchar_t* pszBuffer, int nRadix) noexcept;
wchar_t* i64tow(int64_t nValue, wchar_t* pszBuffer, int nRadix) noexcept;
wchar_t* ui64tow(uint64_t nValue, wchar_t* pszBuffer, int nRadix) noexcept;

// In-place case change (towupper/towlower; toupper/tolower of the C library's locale).
wchar_t* my_struprW(wchar_t* psz) noexcept;
char* my_struprA(char* psz) noexcept;
wchar_t* my_strlwrW(wchar_t* psz) noexcept;
char* my_strlwrA(char* psz) noexcept;
// Fill a string (all of it, or its first n characters) with one character.
wchar_t* wcsset(wchar_t* psz, wchar_t c) noexcept;
wchar_t* wcsnset(wchar_t* psz, wchar_t c, size_t n) noexcept;
char* _strset(char* psz, int c) noexcept;
char* _strnset(char* psz, int c, size_t n) noexcept;
size_t xwcsnlen(const wchar_t* psz, size_t nMax) noexcept;
size_t xstrnlen(const char* psz, size_t nMax) noexcept;
// First occurrence of the needle, null when absent; an empty needle is found at the start.
const void* xmemmem(const void* pHaystack, size_t nHaystack, const void* pNeedle,
                    size_t nNeedle) noexcept;
// Hexadecimal digits to integer: at most nLength characters, stopping at the first character
// that is not a hexadecimal digit; nGetEntierHexa4 reads 4 characters.
uint32_t nGetEntierHexa(const wchar_t* psz, int nLength) noexcept;
uint32_t nGetEntierHexa(const char* psz, int nLength) noexcept;
uint32_t nGetEntierHexa4(const wchar_t* psz) noexcept;
uint32_t nGetEntierHexa4(const char* psz) noexcept;
// directory + "/" (unless it ends with a separator) + name + "." (unless the extension starts
// with one) + extension; the drive is ignored (no drives here).  Any part may be null.  The
// result holds at most kMakePathMax characters including the terminator (truncated beyond).
inline constexpr size_t kMakePathMax = 4096;
void makepath(wchar_t* pszResult, const wchar_t* pszDrive, const wchar_t* pszDirectory,
              const wchar_t* pszName, const wchar_t* pszExtension) noexcept;
void makepath(char* pszResult, const char* pszDrive, const char* pszDirectory, const char* pszName,
              const char* pszExtension) noexcept;
// Code page to code page (conventions of MultiByteToWideChar: -1 = null-terminated, terminator
// included; null destination or 0 size only counts; characters the destination cannot hold
// become '?').  Answers bytes written or needed, 0 on failure.
int MultiByteToMultiByte(UINT nCodePageSource, UINT nCodePageDest, const char* pSource, int nSource,
                         char* pDest, int nDest) noexcept;
// Letter or digit of Windows-1252.
BOOL LinuxIsCharAlphaNumericA(char c) noexcept;

// ------------------------------------------------------------------------------------- locale
// Sets LC_CTYPE to the first UTF-8 locale among "" (the environment's), fr_FR.UTF-8,
// fr_FR.utf8, en_US.UTF-8, en_US.utf8, C.UTF-8, C.utf8; answers its name, or null (and the
// locale unchanged) when none is available.
const char* SetLocaleUTF8() noexcept;
void UnsetLocale(int nCategory) noexcept;  // back to "C"

// ------------------------------------------------------------------------------ message boxes
int MessageBox(HWND hWnd, const wchar_t* pszText, const wchar_t* pszCaption, UINT uStyle) noexcept;
int MessageBoxW(HWND hWnd, const wchar_t* pszText, const wchar_t* pszCaption, UINT uStyle) noexcept;
// Console form: "caption: text" on stderr; answers the style's default button.
int _MessageBox_NO_GUI(const wchar_t* pszText, const wchar_t* pszCaption, UINT uStyle) noexcept;

// ------------------------------------------------------------------------------- UTF-8 helpers
// Small local conversions for names handed to the system (no code-page machinery needed).
// Decoding: a byte that cannot start a sequence, or a sequence cut short, gives '?' and the
// decoder moves one byte on.  Encoding: code points above 0x10FFFF, and surrogates, give '?'.
namespace yv::rt {
// Characters needed without terminator; writes at most nDest units including a terminator.
size_t nUtf8ToWide(std::string_view src, wchar_t* pDest, size_t nDest) noexcept;
size_t nWideToUtf8(std::wstring_view src, char* pDest, size_t nDest) noexcept;
// malloc'd, null-terminated copies; null for a null source or when memory is short.
wchar_t* pszUtf8ToWideDup(const char* psz) noexcept;
char* pszWideToUtf8Dup(const wchar_t* psz) noexcept;
// The same as strings (may throw std::bad_alloc).
std::string sWideToUtf8(std::wstring_view src);
std::wstring sUtf8ToWide(std::string_view src);
// Parses the text of /proc/meminfo (exposed for tests); FALSE when no figure was found.
BOOL bParseMemInfo(std::string_view text, _MEMORYSTATUSEX* pStatus) noexcept;
}  // namespace yv::rt
