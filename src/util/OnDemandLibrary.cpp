#include "util/OnDemandLibrary.h"

#include <dlfcn.h>

namespace quelvo {

void* OnDemandFunction(const char* soname, const char* what, const char* name, QString& error) {
  // dlopen and dlsym are safe from several threads; a library opened twice
  // is the same library, counted twice, which is never closed. Called from
  // this library, dlopen also looks where this library's own run path
  // points, where the program's own libraries lie.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    error = QStringLiteral("No se puede cargar la biblioteca %1, necesaria para %2: %3")
                .arg(QString::fromLatin1(soname), QString::fromUtf8(what), QString::fromLocal8Bit(dlerror()));
    return nullptr;
  }
  void* function = dlsym(library, name);
  if (!function)
    error = QStringLiteral("La biblioteca %1 no tiene la función %2").arg(QString::fromLatin1(soname), QString::fromLatin1(name));
  return function;
}

}  // namespace quelvo
