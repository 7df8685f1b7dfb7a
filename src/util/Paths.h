#pragma once
// Paths, the suite's folders and files written or opened for the user.
//
// Every file the module writes for itself lies under the suite's local
// folder: the user's local application-data folder (on Linux
// QStandardPaths::GenericDataLocation, ~/.local/share) followed by
// "Pentavox/Quelvo/". Paths handed in may use "\" or "/" as the folder
// separator; the results use "/".
#include <QString>
#include <QStringList>
#include <QVector>

namespace quelvo {

// Special-folder ids of the shell that the suite asks for.
enum : int {
  kCsidlDesktop = 0,
  kCsidlPersonal = 5,          // documents
  kCsidlDesktopDirectory = 16,
  kCsidlAppData = 26,          // roaming settings
  kCsidlLocalAppData = 28,     // the local application-data folder
  kCsidlInternetCache = 32,
  kCsidlMyPictures = 39,
  kCsidlProfile = 40,          // the user's home
};

// The folder part (up to the last separator) trimmed of blanks and control
// characters, each "//" in it made one "/" (a leading "//" is kept), ended by
// "/", followed by the file-name part. "a//b//x.txt" -> "a/b/x.txt";
// "x.txt" -> "/x.txt". A ":" is an ordinary character here.
QString NormalizarRuta(const QString& ruta);

// The folder of a shell special-folder id, without a trailing "/"; an empty
// text for an id this platform has no folder for.
QString CarpetaEspecial(int id);

// The special folder followed by `texto`, normalised; with `crear` the folder
// part of the result is created with its missing parents (failures are
// ignored; nothing is created for an unknown id). A text ending in a
// separator names a folder; one ending in a file name has its folder created
// and the file is left alone.
QString RutaCarpetaEspecial(int id, const QString& texto, bool crear);
QString RutaDatosLocales(const QString& texto, bool crear);
// RutaDatosLocales("/Pentavox/Quelvo/" + texto, crear).
QString RutaLocalSuite(const QString& texto, bool crear);

// The suite's folders, created when missing (each ends in "/").
QString CarpetaLocalSuite();       // .../Pentavox/Quelvo/
QString CarpetaTemporal();         // Tmp/: error files, bare names given to GuardarTexto
QString CarpetaTrabajoLog();       // Wrk/: trace logs and debug requests
QString CarpetaTrabajoModulo();    // QNmRpcon/: merged and fetched documents (or the run's own work folder)
QString CarpetaTemporalModulo();   // Tmp/QNmRpcon/
QString CarpetaCorreoPdf();        // Tmp/QNmRpcon/Cli/: PDFs exported for mailing
QString RutaBitacoraCorreo();      // Tmp/QNmRpcon/MailLog.txt

// Writes `contenido` as the whole file, replacing any earlier one: its lines
// (split at CR, LF or CR LF) each ended by CR LF, in UTF-8 after a
// byte-order mark. A bare file name goes into CarpetaTemporal(); a missing
// folder is created. Returns the normalised path; raises EFileError when the
// folder or the file cannot be written.
QString GuardarTexto(const QString& contenido, const QString& archivo);

// Opens an existing file with the program the desktop associates with it
// (AbrirArchivoTexto: in the desktop's text editor); a missing file is
// ignored. The environment variable QUELVO_OPEN_FILES switches this for
// headless runs: "off" opens nothing, "record" only records the request
// (ArchivosAbiertos; also appended to the file named by
// QUELVO_OPEN_FILES_LOG when it is set).
void AbrirArchivo(const QString& ruta);
void AbrirArchivoTexto(const QString& ruta);

struct TArchivoAbierto {
  QString ruta;
  bool comoTexto = false;
};
QVector<TArchivoAbierto> ArchivosAbiertos();
void OlvidarArchivosAbiertos();

// Creates a new, empty file with a random name prefijo + 8 hex digits +
// extension in `carpeta` (created when missing) and returns its path. The
// file is created exclusively, so a name in use is never taken; after a
// bounded number of tries EFileError is raised.
QString CrearArchivoUnico(const QString& carpeta, const QString& prefijo, const QString& extension);

// A file name built from data keeps only letters, digits, "-", "_" and ".";
// every other character becomes "_", so data can never change a path. A name
// made only of dots, or an empty one, becomes "_".
QString NombreArchivoSeguro(const QString& nombre);

}  // namespace quelvo
