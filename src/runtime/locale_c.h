// Number text in the "C" conventions, whatever locale the process runs under.
//
// The runtime sets the process locale from the user's environment, so the C library's printf
// and strtod families would write and read the user's decimal point ("1,5" under a French
// LC_NUMERIC).  The library's own number texts (values it converts, files it writes, keys it
// compares) always use ".": a CLocaleC makes the calling thread use the "C" locale while it
// lives, then gives the thread its previous locale back.  The user's conventions are read on
// purpose, through localeconv, only where a function asks for the system's separators.
#pragma once

#include <locale.h>

namespace yv::rt {

class CLocaleC {
  public:
    CLocaleC() noexcept : m_precedente(uselocale(LocaleC())) {}
    ~CLocaleC() {
        if (m_precedente) uselocale(m_precedente);
    }
    CLocaleC(const CLocaleC&) = delete;
    CLocaleC& operator=(const CLocaleC&) = delete;

  private:
    // Made once for the process and never freed; null when the C library cannot make it, and
    // uselocale(null) leaves the thread's locale as it is.
    static locale_t LocaleC() noexcept {
        static const locale_t l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return l;
    }

    locale_t m_precedente;
};

}  // namespace yv::rt
