// kalot-form: converts forms between the binary and the text form format, prints their
// component tree, stores the images of dome buttons in a form as a form designer does, and
// draws a form as a program shows it.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kalot/vcl/core/Classes.h>
#include <kalot/vcl/controls/Controls.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/KalotBtn.h>
#include <kalot/vcl/core/CodePages.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include <kalot/vcl/platform/ScreenScale.h>
#include <kalot/vcl/streaming/FormFile.h>
#include <kalot/vcl/streaming/TextForm.h>

#include "CommandLine.h"
#include "FormPlaceholders.h"
#include "OutputFile.h"

using namespace vcl;
using namespace kalot;
using namespace kalot::programs;

namespace {

constexpr const char* Usage =
    "Usage: kalot-form to-text [--encoding NAME] [--exact] IN OUT\n"
    "       kalot-form to-binary [--encoding NAME] [--exact] [--build-images] [--resource-header] IN OUT\n"
    "       kalot-form dump [--encoding NAME] IN\n"
    "       kalot-form render [--encoding NAME] [--scale S] FORM OUT.png\n"
    "Converts a form between the binary form format (TPF0) and the text form format; the\n"
    "input format is recognised by its content, a binary form with or without the resource\n"
    "header that form designers write. dump prints the component tree.\n"
    "--encoding names the code page of a text form that is not UTF-8 (cp1250 to cp1258,\n"
    "iso-8859-1 to iso-8859-16, koi8-r, koi8-u; cp1252 when not given), and of the 8-bit\n"
    "strings of a binary form; for to-text the code page to write in (UTF-8 when not given).\n"
    "to-text writes the standard text that every reader of the format reads: characters, #N\n"
    "codes for U+N, Null. --exact writes and reads this converter's own text instead, which\n"
    "keeps the kind and the bytes of every string and every identifier; only kalot-form\n"
    "--exact and the library's own conversion with the exact syntax read it.\n"
    "--build-images reads the form into real components and builds the stored images of\n"
    "every dome button that has none.\n"
    "--resource-header writes the resource header in front of the binary form.\n"
    "render reads the form into real components and draws its client area as a program\n"
    "shows it, at scale S (1 to 8 in quarter steps; when not given, KALOT_SCALE's or 1),\n"
    "into OUT (.png or .bmp); a component of a class it does not know is drawn as a labelled\n"
    "box, and the classes are named on standard error.\n"
    "--help shows this help, --version the version.\n";

// Stands in for a root class that no one registered (a form class of an application): it
// takes the stored class name and the published properties of its base.
using TStandInBase = TForm;
class TStandInRoot : public TStandInBase {
public:
  TStandInRoot(TComponent* AOwner, const std::string& ClassName)
      : TStandInBase(AOwner), FInfo(ClassName, &TStandInBase::StaticClassInfo()) {}
  const TClassInfo& ClassInfo() const override { return FInfo; }

private:
  TClassInfo FInfo;
};

// The command line: a command, its files and its options.
struct TCommandLine {
  std::vector<std::string> Words;
  bool BuildImages = false;
  bool ResourceHeader = false;
  bool Exact = false;
  int PixelsPerInch = 0;  // of --scale; 0 when not given
  std::string Encoding;
  TTextFormSyntax Syntax() const { return Exact ? tfExact : tfStandard; }
};

void ToText(const TFormFile& Form, const TCommandLine& Line, const std::string& Out) {
  TMemoryStream Binary, Text;
  Binary.SetBytes(Form.Binary);
  ObjectBinaryToText(Binary, Text, Line.Encoding, Line.Syntax());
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

// A form read into real components, owned by Owner: a new root of the stored class, or a
// stand-in form for a class that no one registered.
std::unique_ptr<TComponent> ReadComponents(const std::vector<uint8_t>& Binary, const TCommandLine& Line,
                                           const TPositionText& PositionText, TComponent* Owner) {
  TMemoryStream Stream;
  Stream.SetBytes(Binary);
  TReader R(Stream);
  R.SetKeepUnboundMethods(true);  // no form class, so no methods to bind
  R.SetCodePage(EncodingCodePage(Line.Encoding));
  R.SetPositionText(PositionText);
  std::string ClassName;
  try {
    ClassName = RootClassName(Binary);
  } catch (const EReadError&) {
    // The reader below names the fault with its place.
  }
  std::unique_ptr<TComponent> Root;
  if (!ClassName.empty() && !FindClass(ClassName)) Root = std::make_unique<TStandInRoot>(Owner, ClassName);
  else if (!ClassName.empty()) Root.reset(CreateComponent(ClassName, Owner));
  R.ReadRootComponent(Root.get());
  return Root;
}

// The form read into real components, dome buttons without images given theirs, written back.
std::vector<uint8_t> WithImages(const TFormFile& Form, const TCommandLine& Line) {
  const std::unique_ptr<TComponent> Root = ReadComponents(
      Form.Binary, Line, [&Form](int64_t Offset) { return Form.PositionText(Offset); }, nullptr);
  // Dome buttons that the form stores no images for have built theirs once read (Loaded).
  TMemoryStream Result;
  TWriter(Result).WriteRootComponent(*Root);
  return Result.Bytes();
}

// The form drawn as the program shows it, without a window: read at the screen's density
// (a form of another scales itself while it loads), shown, and its client area saved.
void Render(const TFormFile& Form, const TCommandLine& Line, const std::string& In, const std::string& Out) {
  const TPlaceholderForm Placeholders =
      WithPlaceholders(Form.Binary, [&Form](int64_t Offset) { return Form.PositionText(Offset); });
  auto System = std::make_unique<TMemoryWindowSystem>();
  // Without a display only this program's own settings count, as for the tester's
  // screenshots: --scale, then KALOT_SCALE.
  System->SetPixelsPerInch(Line.PixelsPerInch ? Line.PixelsPerInch : HeadlessPixelsPerInch());
  Application->SetWindowSystem(std::move(System));
  Application->Initialize();
  std::unique_ptr<TComponent> Root = ReadComponents(
      Placeholders.Binary, Line, [&](int64_t Offset) { return Form.PositionText(Placeholders.OriginalOffset(Offset)); },
      Application);
  auto* Shown = dynamic_cast<TForm*>(Root.get());
  if (!Shown) throw EReadError("The form's root component is a " + Root->ClassName() + ", not a form");
  Shown->Show();
  Application->ProcessMessages();
  SaveImageSafely(static_cast<TMemoryWindow*>(Shown->NativeWindow())->Screen(), Out);
  if (!Placeholders.UnknownClasses.empty()) {
    std::string Names;
    for (const std::string& Name : Placeholders.UnknownClasses) Names += (Names.empty() ? "" : ", ") + Name;
    std::cerr << "kalot-form: " << In << ": classes not known, drawn as boxes: " << Names << std::endl;
  }
}

// By syntax: binary to exact text and back checks every value and writes the canonical form,
// every string of its kind.
std::vector<uint8_t> Canonical(const TFormFile& Form) {
  TMemoryStream Binary, Text, Result;
  Binary.SetBytes(Form.Binary);
  ObjectBinaryToText(Binary, Text, {}, tfExact);
  Text.SetPosition(0);
  ObjectTextToBinary(Text, Result, nullptr, {}, tfExact);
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
  if (Command != "to-text" && Command != "to-binary" && Command != "dump" && Command != "render")
    throw EUsageError("unknown command " + Quote(Command));
  if (Line.BuildImages && Command != "to-binary") throw EUsageError("--build-images is an option of to-binary only");
  if (Line.ResourceHeader && Command != "to-binary")
    throw EUsageError("--resource-header is an option of to-binary only");
  if (Line.Exact && Command != "to-text" && Command != "to-binary")
    throw EUsageError("--exact is an option of to-text and to-binary only");
  if (Line.PixelsPerInch && Command != "render") throw EUsageError("--scale is an option of render only");
  const std::vector<std::string> Names = Command == "dump" ? std::vector<std::string>{"input file"}
                                                           : std::vector<std::string>{"input file", "output file"};
  const std::vector<std::string> Files(Line.Words.begin() + 1, Line.Words.end());
  if (Files.size() < Names.size()) throw EUsageError(Command + ": missing " + Names[Files.size()]);
  if (Files.size() > Names.size()) throw EUsageError(Command + ": extra argument " + Quote(Files[Names.size()]));
  if (Command == "render" && !ImageFormatOf(Files[1]))
    throw EUsageError("render: " + Quote(Files[1]) + " does not end in .png or .bmp");
  return Files;
}

void Run(const TCommandLine& Line) {
  const std::vector<std::string> Files = FilesOf(Line);
  const std::string& Command = Line.Words[0];
  try {
    const TFormFile Form = LoadFormFile(Files[0], Line.Encoding, Line.Syntax());
    if (Command == "to-text") ToText(Form, Line, Files[1]);
    else if (Command == "dump") Dump(Form);
    else if (Command == "render") Render(Form, Line, Files[0], Files[1]);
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
                  {"--exact", false, [&Line](std::string_view) { Line.Exact = true; }},
                  {"--scale", true,
                   [&Line](std::string_view Value) {
                     const std::optional<int> PixelsPerInch = PixelsPerInchOfScale(Value);
                     if (!PixelsPerInch)
                       BadOption("--scale", Quote(Value) + " is not a scale from 1 to " + std::to_string(MaxScale));
                     Line.PixelsPerInch = *PixelsPerInch;
                   }},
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
