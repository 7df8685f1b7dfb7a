#pragma once
// The embedded application server: the in-process implementation of
// IAppServer on QtSql (SQLite by default, PostgreSQL by setting).
//
// Dates are stored and bound in one canonical text form,
//   'YYYY-MM-DD HH:MM:SS'   (e.g. '2024-03-01 00:00:00'),
// on both backends; a date column read back becomes a TDateTimeValue day count.
#include <QString>
#include <memory>

#include "host/AppServer.h"
#include "host/ServerSettings.h"

namespace quelvo {

// Creates the server and opens its database (the demo database, or one with
// createSchema, created on first use). Raises EServerError when the database
// cannot be opened or has no schema.
std::unique_ptr<IAppServer> CreateEmbeddedServer(const TServerSettings& settings);

}  // namespace quelvo
