// kalot-form: converts forms between the binary and the text form format, prints their
// component tree, and stores the images of dome buttons in a form as a form designer does.
#include <filesystem>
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
#include <kalot/vcl/streaming/TextForm.h>

#include "CommandLine.h"
#include "OutputFile.h"

using namespace vcl;
using namespace kalot;
using namespace kalot::programs;

namespace {

constexpr const char* Usage =
    "Usage: kalot-form to-text IN OUT\n"
    "       kalot-form to-binary [--build-images] IN OUT\n"
    "       kalot-form dump IN\n"
    "Converts a form between the binary form format (TPF0) and the text form format; the\n"
    "input format is recognised by its content. dump prints the component tree.\n"
    "--build-images reads the form into real components and builds the stored images of\n"
    "every dome button that has none.\n"
    "--help shows this help, --version the version.\n";

// The component classes a form read into real components may hold: add new ones here.
void RegisterFormClasses() {
  RegisterControlClasses();
  RegisterClass<TWinControl>();
  RegisterClass<TKalotButton>();
}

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

// A form read into memory as binary, with the text positions when it came from text.
struct TFormData {
  TMemoryStream Binary;
  bool FromText = false;
  TTextSourceMap Map;
};

// Only a regular file is read whole; anything else would be read as a file of no sensible size.
void CheckInputFile(const std::string& FileName) {
  namespace fs = std::filesystem;
  std::error_code Error;
  const fs::file_status Status = fs::status(FileName, Error);
  if (fs::is_directory(Status)) throw EStreamError("Cannot open file " + FileName + ": it is a directory");
  if (fs::exists(Status) && !fs::is_regular_file(Status))
    throw EStreamError("Cannot open file " + FileName + ": it is not a regular file");
}

void Load(const std::string& FileName, TFormData& Form) {
  CheckInputFile(FileName);
  TMemoryStream Input;
  Input.LoadFromFile(FileName);
  switch (TestStreamFormat(Input)) {
    case sofBinary: Form.Binary.SetBytes(Input.Bytes()); break;
    case sofText:
      ObjectTextToBinary(Input, Form.Binary, &Form.Map);
      Form.Binary.SetPosition(0);
      Form.FromText = true;
      break;
    case sofUnknown: throw EReadError("Not a form: neither the TPF0 signature nor 'object' at the start");
  }
}

void ToText(const TFormData& Form, const std::string& Out) {
  TMemoryStream Binary, Text;
  Binary.SetBytes(Form.Binary.Bytes());
  ObjectBinaryToText(Binary, Text);
  SaveFileSafely(Out, Text.Bytes());
}

// By syntax: binary to text and back checks every value and writes the canonical form.
void ToBinary(const TFormData& Form, const std::string& Out) {
  TMemoryStream Binary, Text, Result;
  Binary.SetBytes(Form.Binary.Bytes());
  ObjectBinaryToText(Binary, Text);
  Text.SetPosition(0);
  ObjectTextToBinary(Text, Result);
  SaveFileSafely(Out, Result.Bytes());
}

std::string RootClassName(const TFormData& Form) {
  TMemoryStream S;
  S.SetBytes(Form.Binary.Bytes());
  TReader R(S);
  R.ReadSignature();
  TFilerFlags Flags;
  int ChildPos;
  R.ReadPrefix(Flags, ChildPos);
  return R.ReadStr();
}

void BuildImages(TFormData& Form, const std::string& Out) {
  RegisterFormClasses();
  TMemoryStream Binary;
  Binary.SetBytes(Form.Binary.Bytes());
  TReader R(Binary);
  R.SetKeepUnboundMethods(true);  // no form class, so no methods to bind
  if (Form.FromText) R.SetPositionText([&Form](int64_t Offset) { return TextPositionOf(Form.Map, Offset); });
  std::unique_ptr<TComponent> Root;
  std::string ClassName;
  try {
    ClassName = RootClassName(Form);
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

void Dump(const TFormData& Form) {
  TMemoryStream Binary, Text;
  Binary.SetBytes(Form.Binary.Bytes());
  ObjectBinaryToText(Binary, Text);  // checks the whole form, naming any fault's place
  Binary.SetPosition(0);
  TReader R(Binary);
  R.ReadSignature();
  DumpObject(R, 0);
}

// The command line: a command, its files, and --build-images for to-binary.
struct TCommandLine {
  std::vector<std::string> Words;
  bool BuildImages = false;
};

// The input and output files of the command, or EUsageError saying what is missing or extra.
std::vector<std::string> FilesOf(const TCommandLine& Line) {
  if (Line.Words.empty()) throw EUsageError("no command given");
  const std::string& Command = Line.Words[0];
  if (Command != "to-text" && Command != "to-binary" && Command != "dump")
    throw EUsageError("unknown command " + Quote(Command));
  if (Line.BuildImages && Command != "to-binary") throw EUsageError("--build-images is an option of to-binary only");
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
    TFormData Form;
    Load(Files[0], Form);
    if (Command == "to-text") ToText(Form, Files[1]);
    else if (Command == "dump") Dump(Form);
    else if (Line.BuildImages) BuildImages(Form, Files[1]);
    else ToBinary(Form, Files[1]);
  } catch (const std::exception& E) {
    // Every failure is reported with the input file it concerns.
    throw EStreamError(Files[0] + ": " + E.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  TCommandLine Line;
  const TProgram Program{.Name = "kalot-form",
                         .Usage = Usage,
                         .UsageAfterError = true,
                         .Options = {{"--build-images", false, [&Line](std::string_view) { Line.BuildImages = true; }}},
                         .Positional = [&Line](std::string_view Word) { Line.Words.emplace_back(Word); },
                         .Run = [&Line] { Run(Line); }};
  return RunProgram(Program, argc, argv);
}
