#pragma once
// Template pictures: fetching them from the server into the work folder,
// checking them, and embedding them in a merged document in place of their
// path markers as rich-text picture groups.
//
// The picture group that replaces a marker has this exact form:
//   "{\pict{\*\picprop}" + "\jpegblip" or "\pngblip" + "\picw10\pich10" + CR
//   + the file's bytes in upper-case hexadecimal, 16 bytes (32 digits) per
//     line, each line followed by CR (the last line holds what remains)
//   + "}"
// The 10 x 10 size is what the merge has always written; the word-processor
// pass (NormalizeRtf) gives each picture its real size afterwards.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>
#include <functional>

#include "util/Errors.h"

namespace quelvo::richtext {

// A picture that cannot be read or decoded.
class EPictureError : public EQuelvoError {
 public:
  using EQuelvoError::EQuelvoError;
};

// Width and height in pixels of a JPEG / PNG file, decoded with Qt's decoder.
// Raises EPictureError with the decoder's message when the file does not decode.
void GetJPGDimensions(const QString& sFile, quint16& wWidth, quint16& wHeight);
void GetPNGDimensions(const QString& sFile, quint16& wWidth, quint16& wHeight);

// Loads a Windows bitmap and saves it as JPEG with the encoder's default
// quality. Raises EPictureError when the bitmap cannot be read, and
// EFileError ("No se puede escribir el archivo ...") when the JPEG cannot be
// written; a failed write leaves any earlier file of that name as it was.
void Bmp2Jpeg(const QString& BmpFileName, const QString& JpgFileName);

// The name a converted bitmap takes beside it: "firma.bmp" -> "firma.jpg",
// "FIRMA.BMP" -> "FIRMA.jpg", "bmpfirma.bmp" -> "jpgfirma.jpg", and any other
// spelling of the extension ("firma.Bmp") also ends in ".jpg", so the bitmap
// is never overwritten.
QString NombreJpgDeBmp(const QString& fileName);

// Decodes the file when its extension is ".jpg" or ".png" (any letter case);
// does nothing for other extensions. A file that does not decode raises
// "No se puede cargar el archivo <name>. El archivo se encuentra corrupto."
void ValidaImg(const QString& Imagen);

// "png" or "jpeg" when the bytes start as a PNG or a JPEG file does; empty
// otherwise.
QByteArray RasterKindOfBytes(const QByteArray& bytes);

// The decoded picture of a file's bytes (format "jpeg", "png", "bmp"...: the
// decoder tried first; empty: decided from the bytes). Pictures are shared by every document of
// the process: a logo, signature or watermark that each contract repeats is
// decoded once. Keyed by the bytes themselves and the format; the cache holds
// at most kPictureCacheBytes of decoded pixels and their keys, the least recently used dropped
// first, and may be used from several threads. Bytes that do not decode give
// a null image (and are not kept).
inline constexpr qint64 kPictureCacheBytes = 96ll << 20;
QImage DecodedPicture(const QByteArray& bytes, const QByteArray& format = {});

// The size Qt's image reader reads from the picture's header, in the given
// format (none: the format the bytes show), without decoding it. The thread's
// last pictures keep their sizes: the same few pictures of a template are
// measured again for every contract.
QSize PictureSize(const QByteArray& bytes, const QByteArray& format = {});

// The bytes image was decoded from by DecodedPicture, while the cache still
// holds that decoding: image is the decoding or a copy of it, unchanged (a
// changed copy is another image). Empty for any other image.
QByteArray DecodedPictureBytes(const QImage& image);

// The decoded picture of a file, through DecodedPicture (so a file changed
// on disk is decoded again); null when it cannot be read or decoded.
QImage DecodedPictureFile(const QString& path);

// The picture group of the given bytes; keyword is "\jpegblip" or "\pngblip".
QString PictureGroup(const QByteArray& bytes, const QString& keyword);

// How the "format not supported" error box is shown: the data module sets a
// message box; the default writes a warning to the log.
using TErrorBox = std::function<void(const QString& message)>;
void SetPictureErrorBox(TErrorBox box);

// Replaces every occurrence (letter case respected) of strStringToReplace in
// strRTFFile by the picture group of strImageFile: the marker as the merge
// writes a path into rich text (PlainToRtf in the document's code page), and
// the marker as given. A missing file, or an
// empty marker, leaves the document as it is. A ".bmp" picture (any letter
// case) is first converted to JPEG beside it (NombreJpgDeBmp). A picture
// whose extension is neither ".jpg" nor ".png" shows the error box
// "ReplaceRTFStringWithImage: Image format is not supported." and leaves the
// document unchanged. A picture that cannot be read or decoded raises
// "No se puede cargar el archivo <name>. El archivo se encuentra corrupto.";
// a converted bitmap whose JPEG cannot be written raises Bmp2Jpeg's file error.
void ReplaceRTFStringWithJPGOrPNGImage(QString& strRTFFile, const QString& strImageFile,
                                       const QString& strStringToReplace);

// The server-file fetch, as the file transfer offers it: server path and
// local path in; true on success, else false with the error text.
using TBajarArchivo = std::function<bool(const QString& serverPath, const QString& localPath, QString& error)>;

// Copies the server file gStNomArchivo ("\" or "/" separators) into the work
// folder (CarpetaTrabajoModulo() unless one is given) under its own file
// name and returns the local path. The server is asked for the path with "\"
// separators; the local name keeps only letters, digits, "-", "_" and ".".
// A failed fetch raises "Error al recuperar el archivo: " + the transfer's text.
QString RecibeArchivo(const QString& gStNomArchivo, const TBajarArchivo& bajar,
                      const QString& workFolder = QString());

// Records a value in the document table: field name and value.
using TRegistrarCampo = std::function<void(const QString& field, const QVariant& value)>;

// The fetch-and-record step of a template picture: pCampo is the template
// row's path field name (RUT_LOGO, RUT_ADIC, RUT_FIR1, RUT_FIR2, RUT_MARC,
// RUT_TABL) and pValor its text. Empty text: nothing. Otherwise the file is
// fetched (RecibeArchivo), checked when pBoValidarImg (ValidaImg), and
// recorded: RUT_LOGO receives the file's bytes (QByteArray), the other
// fields the local path.
void ProcesarImagen(const QString& pCampo, const QString& pValor, bool pBoValidarImg, const TBajarArchivo& bajar,
                    const TRegistrarCampo& registrar, const QString& workFolder = QString());

}  // namespace quelvo::richtext
