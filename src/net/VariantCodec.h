#pragma once
// Conversion between the module's values (util/Variant.h, host/AppServer.h)
// and the messages of the network protocol. Both ends use the same functions,
// so a value read back is the value sent, kind for kind.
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
// A result part holds about this many bytes of rows before it is sent.
constexpr size_t kResultPartBytes = 512 * 1024;

}  // namespace quelvo::net
