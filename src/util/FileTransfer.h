#pragma once
// Whole files to and from the application server through its Generic method.
//
// A file travels whole, in one call, as one byte array (a QByteArray
// variant; an empty file is an empty array).
//   send   request ["PutFile", file name without folder, destination, bytes]
//          reply on failure: [error text]
//   fetch  request ["GetFile", server path]
//          reply on success: [anything, bytes]; on failure: [error text]
// Generic answers 0 for success and anything else for failure.
#include <QFile>
#include <QString>
#include <functional>

#include "host/AppServer.h"
#include "util/Variant.h"

namespace quelvo {

// The server call: Generic(request, reply) -> result.
using TGenericCall = std::function<Variant(const Variant& request, Variant& reply)>;

// Sends a local file. True when the server accepted it; the error text is
// then left as the caller passed it. False with the server's text in `error`
// when the server refused it. A local file that does not exist, cannot be
// read or is in use raises EFileError before the server is called; a failure
// of the call itself passes to the caller.
bool SubirArchivo(const QString& archivoLocal, const QString& destino, IAppServer& servidor, QString& error);
bool SubirArchivo(const QString& archivoLocal, const QString& destino, const TGenericCall& generic, QString& error);

// Fetches a server file into a local path (whose folder must exist; it is
// not created). `error` starts empty. False with the server's text when the
// server refused, or with "Error: Archivo no recuperado" when its reply
// carries no file (no local file is written then). A local file that cannot
// be written raises EFileError; an existing one is replaced completely.
bool BajarArchivo(const QString& archivoServidor, const QString& archivoLocal, IAppServer& servidor, QString& error);
bool BajarArchivo(const QString& archivoServidor, const QString& archivoLocal, const TGenericCall& generic,
                  QString& error);

// Writes a byte array as the whole file (created, or replaced whole when it
// exists: a failed write leaves the old file as it was); an existing file
// that another program holds locked is refused untouched. Raises EFileError.
void ArregloAArchivo(const QString& archivo, const Variant& arreglo);

// Reads `tamano` bytes from the stream's position into a byte array; raises
// EFileError when fewer can be read.
Variant LeerArreglo(QFile& stream, qint32 tamano);

// Writes all the array's bytes at the stream's position; raises EFileError.
void EscribirArreglo(const Variant& arreglo, QFile& stream);

// The bytes of a byte-array value: a QByteArray, or an array of numbers 0-255.
// Raises EVariantError for anything else.
QByteArray BytesDeArreglo(const Variant& arreglo);

}  // namespace quelvo
