#pragma once
// The error raised by the rich-text reader when its input is not RTF at all.
#include <stdexcept>
#include <string>

namespace quelvo::richtext {

class ERtfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quelvo::richtext
