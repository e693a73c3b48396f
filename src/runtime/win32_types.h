// Win32-style types used by the portability layer (portability.h) and its callers.
//
// The library's code is written against Win32 names and conventions; on Linux these are plain
// fixed-width integers and small structures so that their layout is the same on i386 and
// x86_64 (Win32 "long" is 32-bit, so LONG is int32_t here, never the platform's long).
//
// Records:
// - _FILETIME: 64-bit count of 100-nanosecond intervals since 1 January 1601 UTC, stored as two
//   32-bit halves, low half first.
// - _SYSTEMTIME: eight 16-bit fields: year, month (1-12), day of week (0 = Sunday), day, hour,
//   minute, second, milliseconds.
// - tagRECT (left, top, right, bottom) and tagPOINT (x, y): 32-bit coordinates; a rectangle
//   includes its left and top edges and excludes its right and bottom edges.
// - _GUID: 16 bytes (Data1..Data4 in the Win32 layout).
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using DWORDLONG = uint64_t;
using ULONGLONG = uint64_t;
using LONGLONG = int64_t;
using LONG = int32_t;
using ULONG = uint32_t;
using INT = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using WCHAR = wchar_t;
using ATOM = uint16_t;
using LANGID = uint16_t;
using RPC_STATUS = int32_t;
using SIZE_T = size_t;
using DWORD_PTR = uintptr_t;
using ULONG_PTR = uintptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;

using HANDLE = void*;
using HGLOBAL = void*;
using HMODULE = void*;
using HINSTANCE = void*;
using HWND = void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A file handle carries a file descriptor: (HANDLE)(intptr_t)fd.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using FILETIME = _FILETIME;

struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using SYSTEMTIME = _SYSTEMTIME;

struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using RECT = tagRECT;

struct tagPOINT {
    LONG x;
    LONG y;
};
using POINT = tagPOINT;

struct _OSVERSIONINFO {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
using OSVERSIONINFO = _OSVERSIONINFO;

struct _MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;  // percentage of physical memory in use
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;  // physical memory + swap
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;  // user address space of this process
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
};
using MEMORYSTATUSEX = _MEMORYSTATUSEX;

// The pointer-width form: a figure that does not fit is reported as the largest SIZE_T.
struct _MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
using MEMORYSTATUS = _MEMORYSTATUS;

struct _GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using GUID = _GUID;
using UUID = _GUID;

static_assert(sizeof(_FILETIME) == 8);
static_assert(sizeof(_SYSTEMTIME) == 16);
static_assert(sizeof(tagRECT) == 16);
static_assert(sizeof(_GUID) == 16);
static_assert(sizeof(wchar_t) == 4);

// Memory flags.
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
inline constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;
inline constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
inline constexpr DWORD HEAP_REALLOC_IN_PLACE_ONLY = 0x00000010;
inline constexpr DWORD STATUS_NO_MEMORY = 0xC0000017;  // the value thrown by HeapAlloc

// FormatMessage flags.
inline constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;
inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
inline constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
inline constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;

// UuidCreate: the identifier is unique on this machine only (answered by the first call).
inline constexpr RPC_STATUS RPC_S_OK = 0;
inline constexpr RPC_STATUS RPC_S_UUID_LOCAL_ONLY = 1824;

// GetVersionEx platform identifier of this port.
inline constexpr DWORD VER_PLATFORM_LINUX = 1000;

// Languages.
inline constexpr LANGID LANG_NEUTRAL_SYS_DEFAULT =
    2048;  // MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)
inline constexpr int LANG_CHINESE = 4;
inline constexpr int LANG_ENGLISH = 9;
inline constexpr int LANG_FRENCH = 12;

// Standard handles.
inline constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
inline constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
inline constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

// Threads.
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// Message boxes: buttons (low 4 bits of the style), default button (bits 8-9), answers.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFBUTTON4 = 0x300;
inline constexpr UINT MB_DEFMASK = 0xF00;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;
