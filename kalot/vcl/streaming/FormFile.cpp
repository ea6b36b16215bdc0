// Recognising forms, the designer's resource header, and form files read in one call.
#include <kalot/vcl/streaming/FormFile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include <kalot/vcl/core/CodePages.h>
#include <kalot/vcl/core/LittleEndian.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/TextSyntax.h>

namespace vcl {

namespace {

constexpr uint8_t ResourceType[] = {0xFF, 0x0A, 0x00};  // an ordinal type, 10: raw data
constexpr uint8_t ResourceFlags[] = {0x30, 0x10};  // movable, pure, discardable
constexpr size_t MaxResourceName = 255;

// Up to Count bytes from the stream's position, which is left as it was.
std::string Peek(TStream& Stream, size_t Count) {
  // Peek restores the stream's position even after a short read; a negative Read result is clamped
  // so the string is then empty.
  const int64_t Start = Stream.Position();
  std::string Bytes(Count, '\0');
  Bytes.resize(size_t(std::max<int64_t>(Stream.Read(Bytes.data(), int64_t(Count)), 0)));
  Stream.SetPosition(Start);
  return Bytes;
}

// The first characters of text that starts with a UTF-16 byte order mark, where they are
// ASCII; other text as it is, after a UTF-8 byte order mark.
std::string TextStart(const std::string& Bytes) {
  const bool Little = Bytes.starts_with("\xFF\xFE"), Big = Bytes.starts_with("\xFE\xFF");
  if (!Little && !Big) return Bytes.substr(Bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0);
  std::string Ascii;
  // Takes the two-byte units after the byte order mark and keeps their low bytes, stopping at the
  // first unit whose high byte is not zero or at a lone trailing byte. For example, FF FE 6F 00 62
  // 00 gives "ob".
  for (size_t I = 2; I + 1 < Bytes.size(); I += 2) {
    const char Low = Little ? Bytes[I] : Bytes[I + 1], High = Little ? Bytes[I + 1] : Bytes[I];
    if (High != 0) break;
    Ascii += Low;
  }
  return Ascii;
}

[[noreturn]] void BadResourceHeader(const std::string& What) {
  throw EReadError("Invalid resource header in front of the form: " + What);
}

}  // namespace

int64_t ResourceHeaderSize(TStream& Stream) {
  // Reads enough for the largest header: 3 type bytes, a name of up to 255 bytes, its zero byte, 2
  // flag bytes and a 4-byte size, which is 265 bytes.
  const std::string Bytes = Peek(Stream, sizeof ResourceType + MaxResourceName + 1 + sizeof ResourceFlags + 4);
  // FF FE is the byte order mark of UTF-16 text, not a header.
  if (Bytes.empty() || static_cast<uint8_t>(Bytes[0]) != ResourceType[0] || Bytes.starts_with("\xFF\xFE")) return 0;
  // Once the first byte is FF and it is not a UTF-16 mark, the bytes must be a header, so a
  // mismatch raises instead of returning 0.
  if (Bytes.size() < sizeof ResourceType || std::memcmp(Bytes.data(), ResourceType, sizeof ResourceType) != 0)
    BadResourceHeader("its type is not FF 0A 00 (data)");
  // The name starts right after the type bytes, so the distance from offset 3 to its zero byte is
  // the name's length.
  const size_t NameEnd = Bytes.find('\0', sizeof ResourceType);
  if (NameEnd == std::string::npos || NameEnd - sizeof ResourceType > MaxResourceName)
    BadResourceHeader("the resource's name does not end with a zero byte within " + std::to_string(MaxResourceName) +
                      " bytes");
  // For the name "TFORM1" the zero byte is at offset 9, so the header takes 9 + 1 + 2 + 4 = 16
  // bytes.
  const size_t HeaderSize = NameEnd + 1 + sizeof ResourceFlags + 4;
  if (Bytes.size() < HeaderSize) BadResourceHeader("it is cut short");
  const uint32_t Size = GetLE<uint32_t>(reinterpret_cast<const uint8_t*>(Bytes.data()) + HeaderSize - 4);
  // The stored size must match exactly the bytes between the header and the end of the stream.
  const int64_t Rest = Stream.Size() - Stream.Position() - int64_t(HeaderSize);
  if (int64_t(Size) != Rest)
    BadResourceHeader("it gives the form's size as " + std::to_string(Size) + " bytes, but " + std::to_string(Rest) +
                      " bytes follow");
  return int64_t(HeaderSize);
}

void WriteResourceHeader(TStream& Stream, std::string_view Name, int64_t Size) {
  if (Name.size() > MaxResourceName || Name.find('\0') != std::string_view::npos)
    throw EWriteError("Invalid resource name for a form: " + std::string(Name.substr(0, 40)));
  if (Size < 0 || Size > INT32_MAX) throw EWriteError("Form too large for a resource: " + std::to_string(Size));
  // The name is stored upper-cased, and c_str with size + 1 writes its terminating zero byte.
  std::string Upper(Name);
  for (char& C : Upper) C = UpperCaseChar(C);
  Stream.WriteBuffer(ResourceType, sizeof ResourceType);
  Stream.WriteBuffer(Upper.c_str(), int64_t(Upper.size()) + 1);
  Stream.WriteBuffer(ResourceFlags, sizeof ResourceFlags);
  uint8_t Count[4];
  PutLE(Count, uint32_t(Size));
  Stream.WriteBuffer(Count, sizeof Count);
}

TStreamOriginalFormat TestStreamFormat(TStream& Stream) {
  const int64_t Start = Stream.Position();
  int64_t Header = 0;
  // A malformed header makes the stream sofUnknown instead of raising. Every return leaves the
  // position at Start.
  try {
    Header = ResourceHeaderSize(Stream);
  } catch (const EReadError&) {
    return sofUnknown;
  }
  Stream.SetPosition(Start + Header);
  const std::string Bytes = Peek(Stream, 64);
  Stream.SetPosition(Start);
  if (Bytes.starts_with("TPF0")) return sofBinary;
  // A resource header is only accepted in front of the TPF0 signature, so text after a header is
  // not a form.
  if (Header) return sofUnknown;
  const std::string Text = TextStart(Bytes);
  const size_t First = Text.find_first_not_of(" \t\r\n");
  if (First == std::string::npos) return sofUnknown;
  const std::string_view Rest = std::string_view(Text).substr(First);
  // The stream is a text form only if its first word after white space is an object word in the
  // text syntax.
  return textsyntax::IsObjectWord(Rest.substr(0, textsyntax::IdentLength(Rest))) ? sofText : sofUnknown;
}

std::string TFormFile::PositionText(int64_t Offset) const {
  // A binary form counts offsets from the end of any resource header, so the header's size is
  // added back to give file offsets. A form made from text maps the offset back to its place in
  // the text through Map.
  return FromText ? TextPositionOf(Map, Offset) : "byte " + std::to_string(HeaderSize + Offset);
}

TFormFile LoadFormFile(const std::string& FileName, std::string_view Encoding, TTextFormSyntax Syntax,
                       TStreamOriginalFormat Format) {
  namespace fs = std::filesystem;
  std::error_code Error;
  const fs::file_status Status = fs::status(FileName, Error);
  // A path that does not exist, or a directory, is not rejected here and goes on to LoadFromFile.
  if (fs::exists(Status) && !fs::is_regular_file(Status) && !fs::is_directory(Status))
    throw EFOpenError("Cannot open file " + FileName + ": it is not a regular file");
  TMemoryStream Input;
  Input.LoadFromFile(FileName);
  TFormFile Form;
  const TStreamOriginalFormat Found = TestStreamFormat(Input);
  // A requested format must be the one found. For example, asking for sofText on a binary file
  // raises "Not a text form: it is a binary form".
  if (Format != sofUnknown && Found != Format)
    throw EReadError(std::string("Not a ") + (Format == sofText ? "text" : "binary") + " form: " +
                     (Found == sofText     ? "it is a text form"
                      : Found == sofBinary ? "it is a binary form"
                      : Format == sofText  ? "no 'object' at the start"
                                           : "no TPF0 signature at the start"));
  switch (Found) {
    case sofBinary: {
      // Runs the header check again, this time to learn how many bytes to strip in front of the
      // signature.
      Form.HeaderSize = ResourceHeaderSize(Input);
      const std::vector<uint8_t>& All = Input.Bytes();
      Form.Binary.assign(All.begin() + Form.HeaderSize, All.end());
      break;
    }
    case sofText: {
      TMemoryStream Binary;
      ObjectTextToBinary(Input, Binary, &Form.Map, Encoding, Syntax);
      Form.Binary = Binary.Bytes();
      Form.FromText = true;
      break;
    }
    case sofUnknown:
      // If a malformed header made the format unknown, this call raises its more specific message
      // first.
      ResourceHeaderSize(Input);  // says what is wrong with a malformed header
      throw EReadError("Not a form: neither the TPF0 signature nor 'object' at the start");
  }
  return Form;
}

TComponent* ReadFormBinary(const std::vector<uint8_t>& Binary, TComponent* Root, const TFormReading& How) {
  TMemoryStream Stream;
  Stream.SetBytes(Binary);
  // The reader refers to Stream, which lives only for this call, so it must not outlive
  // ReadFormBinary.
  TReader Reader(Stream);
  Reader.SetCodePage(EncodingCodePage(How.Encoding));
  if (How.PositionText) Reader.SetPositionText(How.PositionText);
  Reader.SetKeepUnboundMethods(How.KeepUnboundMethods);
  Reader.SetOnSkip(How.OnSkip);
  return Reader.ReadRootComponent(Root);
}

void ReadFormFile(const std::string& FileName, TComponent* Root, std::string_view Encoding, TTextFormSyntax Syntax,
                  TStreamOriginalFormat Format) {
  TFormFile Form;
  try {
    Form = LoadFormFile(FileName, Encoding, Syntax, Format);
  } catch (const EFOpenError&) {
    // Any other exception gets the file name added to its message or context before it is passed
    // on.
    throw;  // names the file already
  } catch (const EParserError& E) {
    throw EParserError(FileName + ": " + E.Message());
  } catch (Exception& E) {
    E.SetContext({FileName, "", ""});
    throw;
  }
  TFormReading How;
  How.Encoding = Encoding;
  // Captures Form and FileName by reference. This holds only because the read finishes before this
  // function returns.
  How.PositionText = [&](int64_t Offset) { return FileName + ", " + Form.PositionText(Offset); };
  ReadFormBinary(Form.Binary, Root, How);
}

}  // namespace vcl
