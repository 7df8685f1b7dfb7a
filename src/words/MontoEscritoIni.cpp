// Currency words from the suite's settings file.
#include <QFileInfo>

#include "util/IniFile.h"
#include "words/MontoEscrito.h"

namespace quelvo {

bool LeerTextosMontoArchivo(const QString& seccion, TTextosMonto& textos) {
  const QString ruta = TIniFile::SettingsFilePath();
  if (!QFileInfo(ruta).isFile()) return false;
  const TIniFile ini(ruta);
  const TTextosMonto defecto = TTextosMonto::PorDefecto();
  textos.Unidades = ini.ReadString(seccion, QStringLiteral("unidades"), defecto.Unidades);
  textos.Centavos = ini.ReadString(seccion, QStringLiteral("Centavos"), defecto.Centavos);
  textos.Terminal = ini.ReadString(seccion, QStringLiteral("terminal"), defecto.Terminal);
  textos.FormatoCentavo = ini.ReadString(seccion, QStringLiteral("formato_centavo"), defecto.FormatoCentavo);
  return true;
}

}  // namespace quelvo
