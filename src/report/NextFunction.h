#pragma once
// The report engine answers some calls Qt makes into FreeType, fontconfig and
// zlib with functions of the same name defined in the program, which the
// dynamic linker finds first. Each passes what it does not answer itself to
// the library's own function, found once as the next definition of the name.
#include <dlfcn.h>

#include <QtGlobal>

namespace quelvo::report {

// The library's own function of the name; a library without it is a broken
// installation, which stops the program with the library's name.
template <typename F>
F NextFunction(const char* library, const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  if (!found) qFatal("%s no tiene la función %s", library, name);
  return reinterpret_cast<F>(found);
}

}  // namespace quelvo::report
