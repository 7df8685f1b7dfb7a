#include "words/MontoEscrito.h"

#include <cmath>

#include "util/Errors.h"
#include "util/RunContext.h"

namespace quelvo {

// Reads the currency words of the wording country's section from the
// settings file; false when the file does not exist (MontoEscritoIni.cpp).
bool LeerTextosMontoArchivo(const QString& seccion, TTextosMonto& textos);

namespace {

const char* const kUnidades[10] = {"", "UN", "DOS", "TRES", "CUATRO", "CINCO", "SEIS", "SIETE", "OCHO", "NUEVE"};
const char* const kDecenas[10] = {"",          "DIEZ",    "VEINTE",  "TREINTA", "CUARENTA",
                                  "CINCUENTA", "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};
const char* const kCentenas[10] = {"",           "CIEN",         "DOSCIENTOS", "TRESCIENTOS",
                                   "CUATROCIENTOS", "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS",
                                   "OCHOCIENTOS",   "NOVECIENTOS"};
const char* const kOnceADiecinueve[10] = {"",       "ONCE",      "DOCE",       "TRECE",     "CATORCE",
                                          "QUINCE", "DIECISEIS", "DIECISIETE", "DIECIOCHO", "DIECINUEVE"};

// The run's state: the currency words of the last successful refresh and
// the wording country. Each run (util/RunContext.h) keeps its own.
struct TEstadoMonto {
  TTextosMonto textos;
  int16_t pais = 0;
};

TEstadoMonto& Estado() { return TRunContext::Active().State<TEstadoMonto>(); }

void ValidarDigitos(const QString& texto, int maximo, const char* que) {
  for (QChar c : texto)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      throw EConvertError(QStringLiteral("'%1' no es un número entero válido para escribirlo en letras").arg(texto));
  if (texto.size() > maximo)
    throw EConvertError(QStringLiteral("%1 '%2' tiene más de %3 dígitos y no se puede escribir en letras")
                            .arg(QString::fromUtf8(que), texto)
                            .arg(maximo));
}

// The number wording, walked from the last digit to the first. The year
// copy differs in the word for 1 ("UNO") and in simpler group separators.
QString Palabras(const QString& digitos, bool anio) {
  const int n = static_cast<int>(digitos.size());
  auto D = [&](int k) { return (k >= 1 && k <= n) ? digitos.at(k - 1).unicode() - '0' : 0; };
  auto unidad = [&](int c) { return (anio && c == 1) ? QStringLiteral("UNO") : QString::fromLatin1(kUnidades[c]); };
  const QString mil = QStringLiteral("MIL "), millon = QStringLiteral("MILLON "),
                millones = QStringLiteral("MILLONES ");

  QString r, s;
  int a = 1, g = 0;
  for (int i = n; i >= 1; --i) {
    r = s + r;
    const int c = D(i);
    if (c != 0) {
      if (a == 1) {
        if (i > 1 && D(i - 1) == 1) {
          r = QString::fromLatin1(kOnceADiecinueve[c]) + QLatin1Char(' ') + r;
          --i;  // the tens digit is part of the word
          ++a;
        } else {
          r = unidad(c) + QLatin1Char(' ') + r;
        }
      } else if (a == 2) {
        if (D(i + 1) == 0)
          r = QString::fromLatin1(kDecenas[c]) + QLatin1Char(' ') + r;
        else if (c == 2)
          r = QStringLiteral("VEINTI") + r;
        else
          r = QString::fromLatin1(kDecenas[c]) + QStringLiteral(" Y ") + r;
      } else {
        if (c == 1)
          r = ((D(i + 1) != 0 || D(i + 2) != 0) ? QStringLiteral("CIENTO  ") : QStringLiteral("CIEN ")) + r;
        else
          r = QString::fromLatin1(kCentenas[c]) + QLatin1Char(' ') + r;
      }
    }
    ++a;
    if (a == 4) {
      // A group of three is complete; D(i) is its hundreds digit. s is the
      // word that goes before the group that follows (to the left).
      a = 1;
      ++g;
      if (anio) {
        if (g == 1) s = mil;
        else if (g == 2) s = millones;
        else if (g == 4) s = QStringLiteral("BILLONES ");
      } else if (g == 1) {
        if (n <= 6)
          s = mil;
        else if (D(i - 1) != 0 || D(i - 2) != 0 || D(i - 3) != 0)
          s = mil;
        else if (D(i) == 0 && D(i + 1) == 0 && D(i + 2) == 0)
          s = QStringLiteral("DE ");
      } else if (g == 2) {
        const QString palabra = (n == 7 && D(i - 1) == 1) ? millon : millones;
        if (n <= 12)
          s = palabra;
        else if (D(i) != 0 && D(i + 1) != 0 && D(i + 2) != 0)
          s = palabra;
      } else if (g == 3) {
        if (n >= 10 && (D(i) != 0 || D(i + 1) != 0 || D(i + 2) != 0 || D(i - 1) != 0 || D(i + 3) != 0)) s = mil;
      } else if (g == 4) {
        s = (n == 13 && D(i - 1) == 1) ? QStringLiteral("BILLON ") : QStringLiteral("BILLONES ");
      }
    } else if (!anio && c == 0 && ((n == 11 && i == 2) || (n == 12 && i == 3))) {
      s = mil;  // "DIEZ MIL MILLONES", "CIEN MIL MILLONES"
    } else {
      s.clear();
    }
  }
  return r;
}

}  // namespace

TTextosMonto TTextosMonto::PorDefecto() {
  return {QStringLiteral("PESOS"), QStringLiteral("CENTAVOS"), QStringLiteral("MCTE"), QStringLiteral("$U")};
}

QString EscribirNumero(const QString& pStNumero) {
  ValidarDigitos(pStNumero, 15, "El número");
  return Palabras(pStNumero, false);
}

QString EscribirAnio(const QString& pStAnio) {
  ValidarDigitos(pStAnio, 4, "El año");
  return Palabras(pStAnio, true);
}

QString EscribirMontoConTextos(const TTextosMonto& pTextos, double pMonto) {
  const QString blanco = QStringLiteral(" ");
  if (pMonto == 0) return QStringLiteral("CERO ") + pTextos.Unidades + blanco + pTextos.Terminal;

  long double monto = pMonto;
  QString signo;
  if (monto < 0) {
    signo = QStringLiteral("MENOS ");
    monto = -monto;
  }
  if (!std::isfinite(monto) || monto >= 1e15L)
    throw EConvertError(QStringLiteral("El monto %1 no se puede escribir en letras: su parte entera pasa de 15 dígitos")
                            .arg(pMonto, 0, 'g', 17));
  const long double entero = std::trunc(monto);
  const QString palabrasEntero = EscribirNumero(QString::number(static_cast<qint64>(entero)));
  // Halves go to the even neighbour; 0,995 and more make 100 cents.
  const qint64 centavos = static_cast<qint64>(std::nearbyint((monto - entero) * 100));

  QString textoCentavos;
  if (centavos != 0) {
    const QString cifras = QString::number(centavos);
    if (pTextos.FormatoCentavo == QLatin1String("$U")) {
      textoCentavos = QStringLiteral("CON ") + EscribirNumero(cifras) + pTextos.Centavos + blanco;
    } else {
      QString formato = pTextos.FormatoCentavo;
      const qsizetype u = formato.indexOf(QLatin1Char('U'));
      if (u < 0) {
        textoCentavos = QStringLiteral("CON ") + cifras + pTextos.Centavos + blanco;
      } else {
        formato.replace(u, 1, cifras);
        textoCentavos = QStringLiteral("CON ") + formato + blanco + pTextos.Centavos + blanco;
      }
    }
  }
  return signo + palabrasEntero + pTextos.Unidades + blanco + textoCentavos + blanco + pTextos.Terminal +
         QStringLiteral(" *****");
}

void CargarTextosMonto(int pCodEmpresa, const TConsultaMonto& pConsulta) {
  try {
    if (!pConsulta) throw EQuelvoError(QStringLiteral("Sin conjunto de datos para la empresa"));
    TLectorCampo campo = pConsulta(QStringLiteral("SELECT UNI_DADE, UNI_DADS, CEN_TAVO, TER_MINA, FOR_CTVO  FROM "
                                                  "GN_EMPRE WHERE COD_EMPR = ") +
                                   QString::number(pCodEmpresa));
    if (!campo) throw EQuelvoError(QStringLiteral("Campo No Asignado"));
    const TTextosMonto defecto = TTextosMonto::PorDefecto();
    auto leer = [&campo](const char* nombre, const QString& porDefecto) {
      Variant v = campo(QString::fromLatin1(nombre));
      return VarIsEmptyOrNull(v) ? porDefecto : VarToStr(v);
    };
    // All four are read before any is kept, so a failing column leaves no
    // mixture of two sources behind.
    TTextosMonto leidos;
    leidos.Unidades = leer("UNI_DADS", defecto.Unidades);
    leidos.Centavos = leer("CEN_TAVO", defecto.Centavos);
    leidos.Terminal = leer("TER_MINA", defecto.Terminal);
    leidos.FormatoCentavo = leer("FOR_CTVO", defecto.FormatoCentavo);
    Estado().textos = leidos;
    return;
  } catch (...) {
    // The company row could not be read: the settings file stands in.
  }
  TTextosMonto leidos;
  if (LeerTextosMontoArchivo(SeccionMonto(), leidos)) Estado().textos = leidos;
}

TTextosMonto TextosMonto() { return Estado().textos; }

QString EscribirMonto(double pMonto) {
  CargarTextosMonto(0, TConsultaMonto());
  return EscribirMontoConTextos(Estado().textos, pMonto);
}

QString EscribirMonto(int pCodEmpresa, const TConsultaMonto& pConsulta, double pMonto) {
  CargarTextosMonto(pCodEmpresa, pConsulta);
  return EscribirMontoConTextos(Estado().textos, pMonto);
}

void AsignarPaisMonto(int16_t pSmPais) { Estado().pais = pSmPais; }

int16_t PaisMonto() { return Estado().pais; }

QString SeccionMonto() {
  const int16_t pais = Estado().pais;
  return pais == 1 ? QStringLiteral("MONTO") : QStringLiteral("MONTO") + QString::number(pais);
}

void LimpiarEstadoMonto() { Estado() = TEstadoMonto(); }

}  // namespace quelvo
