#pragma once
// The server's libraries loaded on demand (libcurl to send mail, libpq to
// check statements on PostgreSQL): what is missing is an EServerError.
#include "host/AppServer.h"
#include "util/OnDemandLibrary.h"

namespace quelvo {

using TOnDemandLibrary = TOnDemandLibraryOf<EServerError>;

}  // namespace quelvo
