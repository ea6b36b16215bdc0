#pragma once
// Form files: text or binary forms, binary ones bare or behind the resource header that form
// designers write, read into components in one call.
#include <kalot/vcl/core/Cpp20.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <kalot/vcl/core/Classes.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/TextForm.h>

namespace vcl {

// A form file as binary form data, with what is needed to name places in the file.
struct TFormFile {
  std::vector<uint8_t> Binary;  // the bare binary form
  bool FromText = false;
  TTextSourceMap Map;  // for a text form: where each item of Binary came from
  int64_t HeaderSize = 0;  // for a binary form: the bytes of its resource header
  // The place in the file of the item at an offset of Binary: "line 3, column 5" for a text
  // form, "byte 40" (counted from the start of the file) for a binary one.
  std::string PositionText(int64_t Offset) const;
};

// Reads a form file whole, telling text from binary by its first bytes (Format sofUnknown) or
// taking only the format given; a text form is converted to binary (Encoding and Syntax as
// for ObjectTextToBinary). EFOpenError for a file that cannot be opened or is not a regular
// file; EReadError or EParserError naming the place of a fault, or saying that the file is
// not of the format given.
TFormFile LoadFormFile(const std::string& FileName, std::string_view Encoding = {}, TTextFormSyntax Syntax = tfStandard,
                       TStreamOriginalFormat Format = sofUnknown);

// How a binary form is read into components: the reader's set-up, which ReadFormFile and the
// tools share.
struct TFormReading {
  std::string Encoding;  // the code page of 8-bit strings, as for ReadFormFile
  std::function<std::string(int64_t Offset)> PositionText;  // places in messages; "byte N" when unset
  bool KeepUnboundMethods = false;  // see TReader::SetKeepUnboundMethods
  TReader::TSkipEvent OnSkip;  // lenient reading; see TReader::SetOnSkip
};
// Reads the bare binary form Binary into Root, or into a new root of the stored class when
// Root is nullptr, which the caller then owns; returns the root. Faults as for
// TReader::ReadRootComponent.
TComponent* ReadFormBinary(const std::vector<uint8_t>& Binary, TComponent* Root, const TFormReading& How);

// Reads a text or binary form file into Root, an existing component of the form's class (its
// published fields are bound to the components read, its published methods to their events).
// Encoding names the code page of a text form that is not Unicode, and of the 8-bit strings
// of a binary one. A failure leaves Root as it was and raises an exception naming the file,
// the line and column (text) or byte (binary), the component and the property. Syntax and
// Format as for LoadFormFile: the text syntax, and the format the file must have (sofUnknown:
// either, told by its content).
void ReadFormFile(const std::string& FileName, TComponent* Root, std::string_view Encoding = {},
                  TTextFormSyntax Syntax = tfStandard, TStreamOriginalFormat Format = sofUnknown);

}  // namespace vcl
