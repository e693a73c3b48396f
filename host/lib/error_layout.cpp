// The host reads the library's error object by the places of its first fields (ErrorView,
// host_internal.h).  This file holds that reading to the library's own class at compile time:
// a field moved or retyped in CXError stops the host's build instead of misreading errors.
#include <cstddef>
#include <type_traits>

#include "frame/xerror.h"
#include "host_internal.h"

// Named friend of CXError (frame/xerror.h).
struct CXErrorLayout {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(CXError, m_nCompte) == offsetof(yvhost::ErrorView, nRefCount));
    static_assert(offsetof(CXError, m_eNiveau) == offsetof(yvhost::ErrorView, nLevel));
    static_assert(offsetof(CXError, m_nCodeUtilisateur) == offsetof(yvhost::ErrorView, nUserCode));
    static_assert(offsetof(CXError, m_pszMessage) == offsetof(yvhost::ErrorView, pszUserMessage));
    static_assert(offsetof(CXError, m_pszDebug) == offsetof(yvhost::ErrorView, pszDebugMessage));
#pragma GCC diagnostic pop
    static_assert(
        std::is_same_v<decltype(CXError::m_nCompte), decltype(yvhost::ErrorView::nRefCount)>);
    static_assert(
        std::is_same_v<decltype(CXError::m_eNiveau), decltype(yvhost::ErrorView::nLevel)>);
    static_assert(std::is_same_v<decltype(CXError::m_nCodeUtilisateur),
                                 decltype(yvhost::ErrorView::nUserCode)>);
    static_assert(std::is_polymorphic_v<CXError>);  // the view's first word is the table
};
