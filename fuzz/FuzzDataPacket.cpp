// The data-packet reader (client datasets saved as XML, as the error list
// reads them back). Any bytes are loaded as a packet file: a packet is
// refused with a Spanish error (EDatabaseError) or loaded, and a loaded one
// saves into a packet that loads again and saves the same.
#include <cstdint>

#include "FuzzSupport.h"
#include "host/ClientDataSet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quelvo::fuzz::StartQt(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = quelvo::fuzz::InputFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                               QStringLiteral("paquete.xml"));
  quelvo::SClientDataSet first(QStringLiteral("CdsPrimero"), nullptr);
  try {
    first.LoadFromFile(path);
  } catch (const quelvo::EDatabaseError&) {
    return 0;  // refused with its message
  }
  QString saved;
  try {
    saved = first.XMLData();
  } catch (const quelvo::EDatabaseError& e) {
    quelvo::fuzz::Finding("a loaded packet cannot be saved", e.Message());
  }
  quelvo::SClientDataSet second(QStringLiteral("CdsSegundo"), nullptr);
  try {
    second.SetXMLData(saved);
  } catch (const quelvo::EDatabaseError& e) {
    quelvo::fuzz::Finding("a saved packet does not load again", e.Message() + "\n" + saved.left(2000));
  }
  if (second.XMLData() != saved)
    quelvo::fuzz::Finding("a packet saved twice differs", saved.left(2000) + "\n---\n" + second.XMLData().left(2000));
  return 0;
}
