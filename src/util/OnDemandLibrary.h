#pragma once
// A shared library a program needs only for some of its work (libcurl to
// send mail, libpq to check statements on PostgreSQL, qpdf to split a PDF
// of a form of its own), loaded the first time one of its functions is
// asked for. Linked to every program, they and the libraries they bring
// (TLS, Kerberos, LDAP...) were loaded and relocated, and their
// initialisers run, at every start of every program, also of the runs that
// need none of them.
#include <QString>

namespace quelvo {

// The function of the name in the library soname (its file name as it is
// installed: the system's libraries are found where the system keeps them,
// this program's beside its own libraries); null when the library or the
// function is not there, with the Spanish text of what is missing in error
// (what: what the library is for). Safe from several threads.
void* OnDemandFunction(const char* soname, const char* what, const char* name, QString& error);

// The same for one library, raising E (made of the error's text) for what
// is missing: the next request tries again.
template <typename E>
class TOnDemandLibraryOf {
 public:
  TOnDemandLibraryOf(const char* soname, const char* what) : mSoname(soname), mWhat(what) {}

  void* Function(const char* name) {
    QString error;
    void* function = OnDemandFunction(mSoname, mWhat, name, error);
    if (!function) throw E(error);
    return function;
  }

  template <typename F>
  F Function(const char* name) {
    return reinterpret_cast<F>(Function(name));
  }

 private:
  const char* mSoname;
  const char* mWhat;
};

}  // namespace quelvo
