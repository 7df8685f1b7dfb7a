#pragma once
// The entry points of CNmRpcon.opql, as the host finds them with dlsym.
//
// On Windows the load, identity and resize exports came in two conventions:
// the host runtime's register convention (QOpLoadDll, getServer*Net,
// getServerPublicT, CambiarAltura, CambiarTamano) and stdcall (the "W"
// forms). On Linux both are plain C functions with the platform's C calling
// convention; only the argument types tell them apart (BSTR text for the
// first, null-terminated UTF-16 for the "W" forms). A "32-bit argument" that
// is a pointer is a native pointer here.
//
// No exception leaves an entry point: a failure is shown through the host's
// error display and the entry point returns 0 (or nothing).
#include <cstdint>

extern "C" {

typedef char16_t* QuelvoBstr;

// Arguments 2 to 9: protocol, alias, server, user, password, company, host
// parameter string, "version;date". The caller keeps ownership of them.
// Returns the 32-bit handle of the process screen (0 on failure).
uint32_t QOpLoadDll(int32_t unused, QuelvoBstr protocolo, QuelvoBstr aliasCnx, QuelvoBstr parSrv,
                    QuelvoBstr parUsu, QuelvoBstr parPas, QuelvoBstr parEmp, QuelvoBstr parHpv,
                    QuelvoBstr versionFecha);
uint32_t QOpLoadDllW(int32_t unused, const char16_t* protocolo, const char16_t* aliasCnx, const char16_t* parSrv,
                     const char16_t* parUsu, const char16_t* parPas, const char16_t* parEmp,
                     const char16_t* parHpv, const char16_t* versionFecha);
void QOpUnLoadDll(void);

// Replace *target (freeing what it held, as a BSTR variable assignment does)
// with a newly allocated copy of the constant.
void getServerGuidNet(QuelvoBstr* target);
void getServerNameNet(QuelvoBstr* target);
void getServerPublicT(QuelvoBstr* target);

// Store in *target, and return, the address of the module's own constant
// (valid while the module is loaded; never to be freed).
const char16_t* getServerGuidNetW(const char16_t** target);
const char16_t* getServerNameNetW(const char16_t** target);
const char16_t* getServerPublicTW(const char16_t** target);

void CambiarAltura(int32_t height);
void CambiarTamano(int32_t width, int32_t height);
void CambiarTamanoW(const char16_t* width, const char16_t* height);

typedef uint32_t (*TQOpLoadDll)(int32_t, QuelvoBstr, QuelvoBstr, QuelvoBstr, QuelvoBstr, QuelvoBstr, QuelvoBstr,
                                QuelvoBstr, QuelvoBstr);
typedef uint32_t (*TQOpLoadDllW)(int32_t, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                 const char16_t*, const char16_t*, const char16_t*, const char16_t*);
typedef void (*TQOpUnLoadDll)(void);
typedef void (*TGetServerBstr)(QuelvoBstr*);
typedef const char16_t* (*TGetServerW)(const char16_t**);
typedef void (*TCambiarAltura)(int32_t);
typedef void (*TCambiarTamano)(int32_t, int32_t);
typedef void (*TCambiarTamanoW)(const char16_t*, const char16_t*);
}
