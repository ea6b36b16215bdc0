#pragma once
// Exceptions of the class library: every failure the library reports is one of these.
#include <stdexcept>
#include <string>
#include <string_view>

namespace vcl {

// Case-insensitive comparison of ASCII names, as identifiers are compared.
bool SameText(std::string_view A, std::string_view B);

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& Message) : std::runtime_error(Message) {}
  std::string Message() const { return what(); }
};

// A call that is not valid in the object's current state (a control without a parent window).
class EInvalidOperation : public Exception { using Exception::Exception; };
// Malformed or unexpected data while reading a form.
class EReadError : public Exception { using Exception::Exception; };
// Failure while writing a form.
class EWriteError : public Exception { using Exception::Exception; };
// A class name in a form that nobody registered.
class EClassNotFound : public EReadError { using EReadError::EReadError; };
// A bitmap file that cannot be read.
class EInvalidGraphic : public Exception { using Exception::Exception; };
// Malformed text form.
class EParserError : public Exception { using Exception::Exception; };
// A value that cannot be converted (an unknown colour name).
class EConvertError : public Exception { using Exception::Exception; };
// A stream read or write past what the stream holds.
class EStreamError : public Exception { using Exception::Exception; };

}  // namespace vcl
