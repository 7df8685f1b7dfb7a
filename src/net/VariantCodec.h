#pragma once
// Conversion between the module's values (util/Variant.h, host/AppServer.h)
// and the messages of the network protocol. Both ends use the same functions,
// so a value read back is the value sent, kind for kind.
#include <algorithm>
#include <string>

#include "host/AppServer.h"
#include "quelvo_red.pb.h"
#include "util/Variant.h"

namespace quelvo::net {

void Encode(const Variant& value, red::Valor* out);
Variant Decode(const red::Valor& value);

void EncodeParams(const TServerParams& params, google::protobuf::RepeatedPtrField<red::Parametro>* out);
TServerParams DecodeParams(const google::protobuf::RepeatedPtrField<red::Parametro>& params);

// Size in bytes a value takes in a message (to cut result sets into parts).
size_t EncodedSize(const red::Valor& value);

// Parts of file and large-value streams.
constexpr int kChunkBytes = 64 * 1024;

// A message as its serialized bytes in parts of kChunkBytes (at least one
// part); false when the stream broke.
template <class Writer>
bool WriteInParts(const google::protobuf::MessageLite& message, Writer* writer) {
  const std::string bytes = message.SerializeAsString();
  size_t at = 0;
  do {
    red::Parte part;
    part.set_datos(bytes.data() + at, std::min(bytes.size() - at, size_t(kChunkBytes)));
    at += part.datos().size();
    if (!writer->Write(part)) return false;
  } while (at < bytes.size());
  return true;
}

enum class TPartsRead { Whole, TooLarge, Broken };

// Reads parts to the end of the stream (or until more than limit bytes came)
// and parses them into message.
template <class Reader>
TPartsRead ReadParts(Reader* reader, google::protobuf::MessageLite* message, qint64 limit) {
  std::string bytes;
  red::Parte part;
  while (reader->Read(&part)) {
    if (qint64(bytes.size() + part.datos().size()) > limit) return TPartsRead::TooLarge;
    bytes += part.datos();
  }
  return message->ParseFromString(bytes) ? TPartsRead::Whole : TPartsRead::Broken;
}
// A result part holds about this many bytes of rows before it is sent.
constexpr size_t kResultPartBytes = 512 * 1024;

}  // namespace quelvo::net
