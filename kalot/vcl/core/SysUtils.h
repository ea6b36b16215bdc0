#pragma once
// Exceptions of the class library: every failure the library reports is one of these.
#include <kalot/vcl/core/Cpp20.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// The case folding of names: ASCII letters only, as identifiers are compared; every other
// byte (other scripts in UTF-8 too) stands for itself.
constexpr char LowerCaseChar(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }
constexpr char UpperCaseChar(char C) { return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C; }
// Case-insensitive comparison of names by LowerCaseChar.
bool SameText(std::string_view A, std::string_view B);
// The name of Known closest to a misspelt Name (letters left out, added, changed or swapped,
// ignoring case), or an empty string when none is close enough to be what was meant.
std::string ClosestName(std::string_view Name, const std::vector<std::string>& Known);

// Where in outside input a failure happened, named by the reader it passed through.
struct TErrorContext {
  std::string Place;  // "byte 12", "line 3, column 5", a file name
  std::string Component;  // the component being read, if any
  std::string Property;  // the property being read, dotted, if any
};

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& Message) : std::runtime_error(Message), FText(Message) {}
  // The message, completed by the context when there is one.
  const char* what() const noexcept override { return FText.c_str(); }
  std::string Message() const { return FText; }

  // Adds the place to the exception itself, which is then rethrown as it is, so that its type
  // always survives: "Message (at byte 12, component F, property A)". The first context set
  // stays, as it is the innermost reader's.
  void SetContext(const TErrorContext& Context) {
    if (FContext) return;
    FContext = Context;
    FText += " (at " + Context.Place;
    if (!Context.Component.empty()) FText += ", component " + Context.Component;
    if (!Context.Property.empty()) FText += ", property " + Context.Property;
    FText += ")";
  }
  const std::optional<TErrorContext>& Context() const { return FContext; }

private:
  std::string FText;
  std::optional<TErrorContext> FContext;
};

// A call that is not valid in the object's current state (a control without a parent window).
class EInvalidOperation : public Exception {
  using Exception::Exception;
};
// Malformed or unexpected data while reading a form.
class EReadError : public Exception {
  using Exception::Exception;
};
// Failure while writing a form.
class EWriteError : public Exception {
  using Exception::Exception;
};
// A class name in a form that nobody registered.
class EClassNotFound : public EReadError {
  using EReadError::EReadError;
};
// A bitmap file that cannot be read.
class EInvalidGraphic : public Exception {
  using Exception::Exception;
};
// Malformed text form.
class EParserError : public Exception {
  using Exception::Exception;
};
// A value that cannot be converted (an unknown colour name).
class EConvertError : public Exception {
  using Exception::Exception;
};
// A stream read or write past what the stream holds.
class EStreamError : public Exception {
  using Exception::Exception;
};
// A file that cannot be opened as a stream (missing, a directory, no permission).
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};

}  // namespace vcl
