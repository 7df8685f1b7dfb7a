// Session values handed over by the host at load time.
#include "module/ModuleSession.h"

#include "host/Session.h"

namespace quelvo {

const char16_t kServerGUID[] = u"{208E5EEC-C522-4FB0-871B-952CDE8BECA8}";
const char16_t kServerName[] = u"QNmRpcon.QNmRpconDmr";
const char16_t kServerGUIDNet[] = u"{03B69C6B-B21F-467E-9BF7-E9F4DD71432A}";
const char16_t kServerNameNet[] = u"QNmRpconBD.QNmRpcon";
const char16_t kPublicKeyToken[] = u"5c19f0b27e84da63";

QString TrimBlanks(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text[start].unicode() <= 0x20) ++start;
  while (end > start && text[end - 1].unicode() <= 0x20) --end;
  return text.mid(start, end - start);
}

void SepararParametrosHpv() {
  gSlParams = QStringList();
  QString text = gStParHpv;
  while (!TrimBlanks(text).isEmpty()) {
    const QString wholeTrimmed = TrimBlanks(text);
    QString token;
    bool done = false;
    for (qsizetype i = 0; i < text.size() && !done; ++i) {
      const QChar c = text[i];
      if (c == QLatin1Char('"') && token.isEmpty()) {
        // A quoted token: everything up to the next quote, without the quotes.
        const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
        if (close < 0) {
          gSlParams << TrimBlanks(text.mid(i + 1));
          text.clear();
        } else {
          gSlParams << TrimBlanks(text.mid(i + 1, close - i - 1));
          text = TrimBlanks(text.mid(close + 1));
        }
        done = true;
        break;
      }
      if (c != QLatin1Char(' ')) token += c;
      if (c == QLatin1Char(' ') || TrimBlanks(token) == wholeTrimmed) {
        const QString entry = TrimBlanks(token);
        gSlParams << entry;
        const qsizetype at = text.indexOf(token);
        if (!token.isEmpty() && at >= 0) text.remove(at, token.size());
        text = TrimBlanks(text);
        done = true;
      }
    }
    if (!done) {  // cannot happen with the rules above; never loop forever
      gSlParams << wholeTrimmed;
      text.clear();
    }
  }
  gStParHpv.clear();
  for (qsizetype i = gSlParams.size() - 1; i >= 0; --i) {
    if (gSlParams[i].startsWith(QLatin1String("AND"), Qt::CaseInsensitive)) {
      gStParHpv = gSlParams[i];
      gSlParams.removeAt(i);
    }
  }
}

void StoreSession(const TLoadArguments& a) {
  gStParSrv = a.parSrv;
  gStParUsu = a.parUsu;
  gStParPas = a.parPas;
  gStParEmp = a.parEmp;
  gStParHpv = a.parHpv;
  gStAliasCnx = a.aliasCnx;
  if (!TrimBlanks(gStParHpv).isEmpty()) SepararParametrosHpv();
  gStProtocolo = a.protocolo;
  gStServerGUID = QString::fromUtf16(kServerGUID);
  gStServerName = QString::fromUtf16(kServerName);
  gStServerGUIDNet = QString::fromUtf16(kServerGUIDNet);
  gStServerNameNet = QString::fromUtf16(kServerNameNet);
  gStPublicKeyToken = QString::fromUtf16(kPublicKeyToken);
  // Version and date: split at the first ";" only; without one, the whole
  // text is the version and the date is empty.
  const qsizetype sep = a.versionFecha.indexOf(QLatin1Char(';'));
  if (sep < 0) {
    gStVersionCliente = a.versionFecha;
    gStFechaCliente.clear();
  } else {
    gStVersionCliente = a.versionFecha.left(sep);
    gStFechaCliente = a.versionFecha.mid(sep + 1);
  }
}

}  // namespace quelvo
