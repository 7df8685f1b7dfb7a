#include "contracts/ContractTypeNames.h"

namespace quelvo {

QString ContractKindName(QChar letter) {
  switch (letter.unicode()) {
    case 'C': return QStringLiteral("CATEDRÁTICO");
    case 'I': return QStringLiteral("INDEFINIDO");
    case 'P': return QStringLiteral("PENSIONADO");
    default: return QString();
  }
}

QString FixedTermKindName(QChar letter) {
  switch (letter.unicode()) {
    case 'A': return QStringLiteral("APRENDICES");
    case 'F': return QStringLiteral("TERMINO FIJO");
    case 'H': return QStringLiteral("HONORARIOS");
    case 'L': return QStringLiteral("OBRA O LABOR CONTRATADA");
    case 'S': return QStringLiteral("PRESTACIÓN DE SERVICIOS");
    case 'U': return QStringLiteral("UNIVERSITARIO");
    default: return QString();
  }
}

}  // namespace quelvo
