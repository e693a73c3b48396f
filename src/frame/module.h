// The module information record of this component and the message resources.
//
// `gstMyModuleInfo8` is handed to every message and error function: it carries the error
// definition table, the component number, the module's name and version, and the resource
// getter through which messages are found.  Messages are stored in `_pbyBufferRes8` as records
// sorted by message number (see messages.cpp for the layout).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "frame/xerror.h"

// Resource getter: operation kResLookup finds the record of message record[0] and stores its
// address in record[1]; operation kResUtilisation answers the usage request in a six-word record.
enum : int { kResLookup = 0, kResUtilisation = 1 };
using PFNGetRes = bool (*)(int nOperation, intptr_t* pRecord);

struct _stMyModuleInfo {
    const _stErrorDef* pstErrorDef;
    uint32_t nNbErrorDef;
    uint32_t nComposante;
    const wchar_t* pszNomModule;
    const wchar_t* pszVersion;
    PFNGetRes pfnGetRes;
    void* pfnInitLibrary;
    void* pfnTermLibrary;
    uint32_t nUn;
    void* pfnQueryProxy;
    void* pNul11;
    void* pfnInfoComposante;
    void* pfnExecution;
    void* pNul14;
    void* pNul15;
    void* pNul16;
};

extern const _stMyModuleInfo gstMyModuleInfo8;
extern const _stErrorDef* const gstErrorDef8;
extern const uint32_t gnNbErrorDef8;

bool bGetResAnsi8(int nOperation, intptr_t* pRecord);

// The host's string loader, given by CommandeComposante(2): (message number, wide buffer, size in
// characters) -> length.
using PFNLoadStringYVM = int (*)(uint32_t nMessage, wchar_t* pszBuffer, int nTaille);
extern PFNLoadStringYVM gpfnLoadStringYVM;

// ------------------------------------------------------------------------- message loading
bool DLLRES_bInit();
void DLLRES_Term();
// Length of the text written, size - 1 when it had to be cut, 0 when not found.
int DLLRES_nLoadString(const _stMyModuleInfo* pstModule, uint32_t nMessage, wchar_t* pszBuffer,
                       int nTaille);
// A new malloc'd copy of the message text, or null when the message does not exist.
wchar_t* DLLRES_pszLoadString(const _stMyModuleInfo* pstModule, uint32_t nMessage);
int YVM_nLoadString(uint32_t nMessage, wchar_t* pszBuffer, int nTaille);
// Formats message nMessage with the arguments into a new malloc'd string (null when missing).
wchar_t* DLLRES_pszFormatMessageList(const _stMyModuleInfo* pstModule, uint32_t nMessage,
                                     va_list args);
wchar_t* DLLRES_pszFormatMessage(const _stMyModuleInfo* pstModule, uint32_t nMessage, ...);
// The field `nChoix` (0 the first) of a message holding singular and plural forms separated by a
// line feed, formatted.
wchar_t* DLLRES_pszFormatMessageSingulierPluriel(const _stMyModuleInfo* pstModule, int nChoix,
                                                 uint32_t nMessage, ...);
int DLLRES_nGetUtilisation(const _stMyModuleInfo* pstModule, intptr_t nParametre);
inline bool DLLRES_bUtiliseDLLRes() {
    return false;
}
inline void* ghGetRessourceHandle() {
    return nullptr;
}

// The block itself (generated from the messages.txt files of the source tree).
extern const uint8_t _pbyBufferRes8[];
extern const uint32_t _nTailleBufferRes8;
