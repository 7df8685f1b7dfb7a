#pragma once
// A shared library the server needs only for some of its work (libcurl to
// send mail, libpq to check statements on PostgreSQL), loaded the first time
// one of its functions is asked for. Linked to every program, those two and
// the eighteen libraries they bring (TLS, Kerberos, LDAP...) were loaded and
// relocated at every start of every program, also of the runs that never
// mail nor reach PostgreSQL: about a quarter of the time a program took to
// start.
#include <QString>

namespace quelvo {

class TOnDemandLibrary {
 public:
  // soname: the library's file name as the system installs it; what: what
  // it is for, as the error names it.
  TOnDemandLibrary(const char* soname, const char* what) : mSoname(soname), mWhat(what) {}

  // The library's function of the name; a library or function that is not
  // there raises EServerError naming both. Safe from several threads.
  void* Function(const char* name);

  template <typename F>
  F Function(const char* name) {
    return reinterpret_cast<F>(Function(name));
  }

 private:
  const char* mSoname;
  const char* mWhat;
};

}  // namespace quelvo
