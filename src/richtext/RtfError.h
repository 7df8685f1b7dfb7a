#pragma once
// The error raised by the rich-text reader when its input is not RTF at all,
// and by the normaliser when it cannot read or write its files.
#include <string>

#include "util/Errors.h"

namespace quelvo::richtext {

class ERtfError : public EQuelvoError {
 public:
  using EQuelvoError::EQuelvoError;
  explicit ERtfError(const std::string& message) : EQuelvoError(QString::fromStdString(message)) {}
  explicit ERtfError(const char* message) : EQuelvoError(QString::fromUtf8(message)) {}
};

}  // namespace quelvo::richtext
