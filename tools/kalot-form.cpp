// kalot-form: converts forms between the binary and the text form format, prints their
// component tree, and stores the images of dome buttons in a form as a form designer does.
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <kalot/vcl/core/Classes.h>
#include <kalot/vcl/controls/Controls.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/KalotBtn.h>
#include <kalot/vcl/core/CodePages.h>
#include <kalot/vcl/streaming/FormFile.h>
#include <kalot/vcl/streaming/TextForm.h>

#include "CommandLine.h"
#include "OutputFile.h"

using namespace vcl;
using namespace kalot;
using namespace kalot::programs;

namespace {

constexpr const char* Usage =
    "Usage: kalot-form to-text [--encoding NAME] IN OUT\n"
    "       kalot-form to-binary [--encoding NAME] [--build-images] [--resource-header] IN OUT\n"
    "       kalot-form dump [--encoding NAME] IN\n"
    "Converts a form between the binary form format (TPF0) and the text form format; the\n"
    "input format is recognised by its content, a binary form with or without the resource\n"
    "header that form designers write. dump prints the component tree.\n"
    "--encoding names the code page of a text form that is not UTF-8 (cp1250 to cp1258,\n"
    "iso-8859-1 to iso-8859-16, koi8-r, koi8-u; cp1252 when not given), and for to-text the\n"
    "code page to write in, 8-bit strings as its characters (UTF-8 when not given).\n"
    "--build-images reads the form into real components and builds the stored images of\n"
    "every dome button that has none.\n"
    "--resource-header writes the resource header in front of the binary form.\n"
    "--help shows this help, --version the version.\n";

// Stands in for a root class that no one registered (a form class of an application): it
// takes the stored class name and the published properties of its base.
using TStandInBase = TForm;
class TStandInRoot : public TStandInBase {
public:
  explicit TStandInRoot(const std::string& ClassName)
      : TStandInBase(nullptr), FInfo(ClassName, &TStandInBase::StaticClassInfo()) {}
  const TClassInfo& ClassInfo() const override { return FInfo; }

private:
  TClassInfo FInfo;
};

// The command line: a command, its files and its options.
struct TCommandLine {
  std::vector<std::string> Words;
  bool BuildImages = false;
  bool ResourceHeader = false;
  std::string Encoding;
};

void ToText(const TFormFile& Form, const TCommandLine& Line, const std::string& Out) {
  TMemoryStream Binary, Text;
  Binary.SetBytes(Form.Binary);
  ObjectBinaryToText(Binary, Text, Line.Encoding);
  SaveFileSafely(Out, Text.Bytes());
}

std::string RootClassName(const std::vector<uint8_t>& Form) {
  TMemoryStream S;
  S.SetBytes(Form);
  TReader R(S);
  R.ReadSignature();
  TFilerFlags Flags;
  int ChildPos;
  R.ReadPrefix(Flags, ChildPos);
  return R.ReadStr();
}

// The form read into real components, dome buttons without images given theirs, written back.
std::vector<uint8_t> WithImages(const TFormFile& Form, const TCommandLine& Line) {
  TMemoryStream Binary;
  Binary.SetBytes(Form.Binary);
  TReader R(Binary);
  R.SetKeepUnboundMethods(true);  // no form class, so no methods to bind
  R.SetCodePage(EncodingCodePage(Line.Encoding));
  R.SetPositionText([&Form](int64_t Offset) { return Form.PositionText(Offset); });
  std::unique_ptr<TComponent> Root;
  std::string ClassName;
  try {
    ClassName = RootClassName(Form.Binary);
  } catch (const EReadError&) {
    // The reader below names the fault with its place.
  }
  if (!ClassName.empty() && !FindClass(ClassName)) {
    Root = std::make_unique<TStandInRoot>(ClassName);
    R.ReadRootComponent(Root.get());
  } else {
    Root.reset(R.ReadRootComponent(nullptr));
  }
  // Dome buttons that the form stores no images for have built theirs once read (Loaded).
  TMemoryStream Result;
  TWriter(Result).WriteRootComponent(*Root);
  return Result.Bytes();
}

// By syntax: binary to text and back checks every value and writes the canonical form.
std::vector<uint8_t> Canonical(const TFormFile& Form) {
  TMemoryStream Binary, Text, Result;
  Binary.SetBytes(Form.Binary);
  ObjectBinaryToText(Binary, Text);
  Text.SetPosition(0);
  ObjectTextToBinary(Text, Result);
  return Result.Bytes();
}

void ToBinary(const TFormFile& Form, const TCommandLine& Line, const std::string& Out) {
  const std::vector<uint8_t> Bytes = Line.BuildImages ? WithImages(Form, Line) : Canonical(Form);
  TMemoryStream Result;
  if (Line.ResourceHeader) WriteResourceHeader(Result, RootClassName(Bytes), int64_t(Bytes.size()));
  Result.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  SaveFileSafely(Out, Result.Bytes());
}

void DumpObject(TReader& R, int Depth) {
  TFilerFlags Flags;
  int ChildPos;
  R.ReadPrefix(Flags, ChildPos);
  const std::string ClassName = R.ReadStr();
  const std::string Name = R.ReadStr();
  std::cout << std::string(size_t(2 * Depth), ' ') << (Name.empty() ? ClassName : Name + ": " + ClassName) << '\n';
  while (!R.EndOfList()) {
    R.ReadStr();
    R.SkipValue();
  }
  R.ReadListEnd();
  while (!R.EndOfList()) DumpObject(R, Depth + 1);
  R.ReadListEnd();
}

void Dump(const TFormFile& Form) {
  TMemoryStream Binary, Text;
  Binary.SetBytes(Form.Binary);
  ObjectBinaryToText(Binary, Text);  // checks the whole form, naming any fault's place
  Binary.SetPosition(0);
  TReader R(Binary);
  R.ReadSignature();
  DumpObject(R, 0);
}

// The input and output files of the command, or EUsageError saying what is missing or extra.
std::vector<std::string> FilesOf(const TCommandLine& Line) {
  if (Line.Words.empty()) throw EUsageError("no command given");
  const std::string& Command = Line.Words[0];
  if (Command != "to-text" && Command != "to-binary" && Command != "dump")
    throw EUsageError("unknown command " + Quote(Command));
  if (Line.BuildImages && Command != "to-binary") throw EUsageError("--build-images is an option of to-binary only");
  if (Line.ResourceHeader && Command != "to-binary")
    throw EUsageError("--resource-header is an option of to-binary only");
  const std::vector<std::string> Names = Command == "dump" ? std::vector<std::string>{"input file"}
                                                           : std::vector<std::string>{"input file", "output file"};
  const std::vector<std::string> Files(Line.Words.begin() + 1, Line.Words.end());
  if (Files.size() < Names.size()) throw EUsageError(Command + ": missing " + Names[Files.size()]);
  if (Files.size() > Names.size()) throw EUsageError(Command + ": extra argument " + Quote(Files[Names.size()]));
  return Files;
}

void Run(const TCommandLine& Line) {
  const std::vector<std::string> Files = FilesOf(Line);
  const std::string& Command = Line.Words[0];
  try {
    const TFormFile Form = LoadFormFile(Files[0], Line.Encoding);
    if (Command == "to-text") ToText(Form, Line, Files[1]);
    else if (Command == "dump") Dump(Form);
    else ToBinary(Form, Line, Files[1]);
  } catch (const std::exception& E) {
    // Every failure is reported with the input file it concerns.
    throw EStreamError(Files[0] + ": " + E.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  TCommandLine Line;
  const TProgram Program{
      .Name = "kalot-form",
      .Usage = Usage,
      .UsageAfterError = true,
      .Options = {{"--build-images", false, [&Line](std::string_view) { Line.BuildImages = true; }},
                  {"--resource-header", false, [&Line](std::string_view) { Line.ResourceHeader = true; }},
                  {"--encoding", true,
                   [&Line](std::string_view Name) {
                     try {
                       EncodingCodePage(Name);
                     } catch (const EConvertError& E) {
                       BadOption("--encoding", E.what());
                     }
                     Line.Encoding = Name;
                   }}},
      .Positional = [&Line](std::string_view Word) { Line.Words.emplace_back(Word); },
      .Run = [&Line] { Run(Line); }};
  return RunProgram(Program, argc, argv);
}
