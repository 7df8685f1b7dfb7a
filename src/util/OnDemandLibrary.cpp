#include "util/OnDemandLibrary.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace quelvo {

void* OnDemandFunction(const char* soname, const char* what, const char* name, QString& error) {
  // dlopen and dlsym are safe from several threads; a library opened twice
  // is the same library, counted twice, which is never closed. Called from
  // this library, dlopen also looks where this library's own run path
  // points, where the program's own libraries lie.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const QString failure = QString::fromLocal8Bit(dlerror());
    // A program whose dlopen is another's (the sanitizers answer it in their
    // own library) looks where that library's run path points: one of the
    // program's own libraries is then looked for beside this library.
    Dl_info self{};
    if (!std::strchr(soname, '/') && dladdr(reinterpret_cast<void*>(&OnDemandFunction), &self) && self.dli_fname) {
      const QByteArray beside = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath().toLocal8Bit() + '/' + soname;
      library = dlopen(beside.constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!library) {
      error = QStringLiteral("No se puede cargar la biblioteca %1, necesaria para %2: %3")
                  .arg(QString::fromLatin1(soname), QString::fromUtf8(what), failure);
      return nullptr;
    }
  }
  void* function = dlsym(library, name);
  if (!function)
    error = QStringLiteral("La biblioteca %1 no tiene la función %2").arg(QString::fromLatin1(soname), QString::fromLatin1(name));
  return function;
}

}  // namespace quelvo
