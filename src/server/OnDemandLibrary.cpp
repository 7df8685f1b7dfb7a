#include "server/OnDemandLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "host/AppServer.h"

namespace quelvo {

void* TOnDemandLibrary::Function(const char* name) {
  // dlopen and dlsym are safe from several threads; a library opened twice
  // is the same library, counted twice, which is never closed.
  void* library = dlopen(mSoname, RTLD_NOW | RTLD_LOCAL);
  if (!library)
    throw EServerError(QStringLiteral("No se puede cargar la biblioteca %1, necesaria para %2: %3")
                           .arg(QString::fromLatin1(mSoname), QString::fromUtf8(mWhat), QString::fromLocal8Bit(dlerror())));
  void* function = dlsym(library, name);
  if (!function)
    throw EServerError(QStringLiteral("La biblioteca %1 no tiene la función %2").arg(QString::fromLatin1(mSoname),
                                                                                   QString::fromLatin1(name)));
  return function;
}

}  // namespace quelvo
