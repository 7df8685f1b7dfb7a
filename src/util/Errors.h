#pragma once
// Errors raised by the shared utilities. Each carries its Spanish message.
#include <QString>
#include <stdexcept>

namespace quelvo {

// Base of the utilities' errors: what() is the UTF-8 message, Message() the text.
class EQuelvoError : public std::runtime_error {
 public:
  explicit EQuelvoError(const QString& message)
      : std::runtime_error(message.toStdString()), mMessage(message) {}
  const QString& Message() const { return mMessage; }

 private:
  QString mMessage;
};

// A text that is not the number, date or time asked for.
class EConvertError : public EQuelvoError {
 public:
  using EQuelvoError::EQuelvoError;
};

// A date or time that does not exist (31 February, hour 24).
class EDateEncodeError : public EQuelvoError {
 public:
  using EQuelvoError::EQuelvoError;
};

// A file or folder that cannot be opened, created, read or written.
class EFileError : public EQuelvoError {
 public:
  using EQuelvoError::EQuelvoError;
};

}  // namespace quelvo
