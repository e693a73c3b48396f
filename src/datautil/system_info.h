// System information on plain types: the process's initial environment block, memory figures
// and the system's nation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yv::sysinfo {

// The environment block as the process received it: its strings in order, separated by CR LF,
// at most 32000 characters.  Variables set later by the program are not in it.
class InitialEnvironment {
  public:
    static constexpr size_t kMaxCaracteres = 32000;
    static const std::wstring& Text();
    // Builds the text from a block of NUL-separated UTF-8 strings (exposed for tests).
    static std::wstring FromBlock(std::string_view block);
};

// SysEnvironnement(name): "NAME=value" when the variable is set now; otherwise the first line
// of the initial block whose beginning, as long as the name, equals it without regard to case;
// an empty string when none matches.
std::wstring LookupVariable(std::wstring_view name);

// Sets (bSupprime false) or removes a variable; false when the system refuses.
bool bChangeVariable(std::wstring_view name, std::wstring_view value, bool bSupprime);

struct Memoire {
    uint64_t nTotal = 0;
    uint64_t nDisponible = 0;
};
bool bLitMemoire(Memoire& memoire);
// Byte counts beyond the 32-bit result are answered as the largest 32-bit value.
int32_t n32(uint64_t n);

// The nation of the system's locale: 1 French, 2 English, 3 German, 4 Spanish, 5 Italian,
// 6 Portuguese, 7 Dutch; 2 when the locale says nothing we know.
int32_t nNationSysteme();
int32_t nNationDeLocale(std::string_view locale);

}  // namespace yv::sysinfo
