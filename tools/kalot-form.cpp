// kalot-form: converts forms between the binary and the text form format, prints their
// component tree, stores the images of dome buttons in a form as a form designer does, and
// draws a form as a program shows it.
#include <algorithm>
#include <iostream>
#include <iterator>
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

#include "ClassReference.h"
#include "CommandLine.h"
#include "FormPlaceholders.h"
#include "OutputFile.h"

using namespace vcl;
using namespace kalot;
using namespace kalot::programs;

namespace {

constexpr const char* Usage =
    "Usage: kalot-form to-text [--encoding NAME] [--exact] [--utf8] IN OUT\n"
    "       kalot-form to-binary [--encoding NAME] [--exact] [--build-images] [--resource-header] IN OUT\n"
    "       kalot-form dump [--encoding NAME] IN\n"
    "       kalot-form classes OUT\n"
    "       kalot-form render [--encoding NAME] [--scale S] [--strict] [--ancestor FILE]... FORM OUT.png\n"
    "Converts a form between the binary form format (TPF0) and the text form format; the\n"
    "input format is recognised by its content, a binary form with or without the resource\n"
    "header that form designers write. dump prints the component tree. classes writes the\n"
    "reference of the classes a form may name and the properties each publishes (Markdown).\n"
    "--encoding names the code page of a text form that is not UTF-8 (cp1250 to cp1258,\n"
    "iso-8859-1 to iso-8859-16, koi8-r, koi8-u; cp1252 when not given), and of the 8-bit\n"
    "strings of a binary form; for to-text the code page to write in (UTF-8 when not given).\n"
    "to-text writes the standard text that every reader of the format reads: characters, #N\n"
    "codes for U+N, Null; every character outside ASCII as its code, so that the text is\n"
    "7-bit ASCII. --utf8 writes those characters themselves instead, in UTF-8 or the code page\n"
    "--encoding names. --exact writes and reads this converter's own text instead, which\n"
    "keeps the kind and the bytes of every string and every identifier; only kalot-form\n"
    "--exact and the library's own conversion with the exact syntax read it.\n"
    "--build-images reads the form into real components and builds the stored images of\n"
    "every dome button that has none.\n"
    "--resource-header writes the resource header in front of the binary form.\n"
    "render reads the form into real components and draws its client area as a program\n"
    "shows it, at scale S (1 to 8 in quarter steps; when not given, KALOT_SCALE's or 1),\n"
    "into OUT (.png or .bmp); a component of a class it does not know is drawn as a labelled\n"
    "box, and the classes are named on standard error. Non-visual components are drawn as\n"
    "small boxes with their names at their places. Properties that a known class does not\n"
    "publish, identifiers it does not know, inherited components missing from the form's\n"
    "ancestors and references to components not read are skipped and counted on standard\n"
    "error; --strict refuses them instead.\n"
    "--ancestor names a form that FORM inherits from, read into it first (repeat it for each,\n"
    "the base first).\n"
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
  bool Strict = false;
  bool Utf8 = false;
  std::vector<std::string> Ancestors;
  int PixelsPerInch = 0;  // of --scale; 0 when not given
  std::string Encoding;
  TTextFormSyntax Syntax() const { return Exact ? tfExact : tfStandard; }
};

void ToText(const TFormFile& Form, const TCommandLine& Line, const std::string& Out) {
  TMemoryStream Binary, Text;
  Binary.SetBytes(Form.Binary);
  ObjectBinaryToText(Binary, Text, Line.Encoding, Line.Syntax(), Line.Utf8 ? tcCharacters : tcCodes);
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

// The root a form is read into: one of the stored class, or a stand-in form for a class that
// no one registered; nullptr when the class name cannot be read (the reader then names the
// fault with its place).
std::unique_ptr<TComponent> NewRoot(const std::vector<uint8_t>& Binary, TComponent* Owner) {
  std::string ClassName;
  try {
    ClassName = RootClassName(Binary);
  } catch (const EReadError&) {
    return nullptr;
  }
  if (!FindClass(ClassName)) return std::make_unique<TStandInRoot>(Owner, ClassName);
  return std::unique_ptr<TComponent>(CreateComponent(ClassName, Owner));
}

// Reads Binary into Root (a new root when it is empty), as the library's reader does, with no
// form class to bind methods to.
void ReadInto(const std::vector<uint8_t>& Binary, std::unique_ptr<TComponent>& Root, const TCommandLine& Line,
              const TPositionText& PositionText, const TReader::TSkipEvent& OnSkip = {}) {
  TFormReading How;
  How.Encoding = Line.Encoding;
  How.PositionText = PositionText;
  How.KeepUnboundMethods = true;
  How.OnSkip = OnSkip;
  TComponent* Read = ReadFormBinary(Binary, Root.get(), How);
  if (!Root) Root.reset(Read);
}

// The form read into real components, dome buttons without images given theirs, written back.
std::vector<uint8_t> WithImages(const TFormFile& Form, const TCommandLine& Line) {
  std::unique_ptr<TComponent> Root = NewRoot(Form.Binary, nullptr);
  ReadInto(Form.Binary, Root, Line, [&Form](int64_t Offset) { return Form.PositionText(Offset); });
  // Dome buttons that the form stores no images for have built theirs once read (Loaded).
  TMemoryStream Result;
  TWriter(Result).WriteRootComponent(*Root);
  return Result.Bytes();
}

// What a lenient read skipped, by kind, each name with how often, in the order first met.
class TSkipped {
public:
  void Add(TReader::TSkipKind Kind, const std::string& What) {
    std::vector<std::pair<std::string, int>>& Names = FNames[Kind];
    auto It = std::find_if(Names.begin(), Names.end(), [&What](const auto& N) { return N.first == What; });
    if (It == Names.end()) Names.emplace_back(What, 1);
    else ++It->second;
  }
  // One line on standard error for each kind that was skipped.
  void Report(const std::string& In) const {
    static const char* const Kinds[] = {"properties not published", "identifiers not known",
                                        "inherited components missing from the ancestors",
                                        "references to components not read"};
    for (size_t Kind = 0; Kind < std::size(FNames); ++Kind) {
      if (FNames[Kind].empty()) continue;
      std::string Line;
      for (const auto& [Name, Count] : FNames[Kind])
        Line += (Line.empty() ? "" : ", ") + Name + " (" + std::to_string(Count) + ")";
      std::cerr << "kalot-form: " << In << ": " << Kinds[Kind] << ", skipped: " << Line << std::endl;
    }
  }

private:
  std::vector<std::pair<std::string, int>> FNames[4];
};

// The form drawn as the program shows it, without a window: read at the screen's density
// (a form of another scales itself while it loads), shown, and its client area saved. Its
// ancestors are read into the root first; components of unknown classes are placeholders.
void Render(const TFormFile& Form, const TCommandLine& Line, const std::string& In, const std::string& Out) {
  auto System = std::make_unique<TMemoryWindowSystem>();
  // Without a display only this program's own settings count, as for the tester's
  // screenshots: --scale, then KALOT_SCALE.
  System->SetPixelsPerInch(Line.PixelsPerInch ? Line.PixelsPerInch : HeadlessPixelsPerInch());
  Application->SetWindowSystem(std::move(System));
  Application->Initialize();
  TSkipped Skipped;
  TReader::TSkipEvent OnSkip;
  if (!Line.Strict) OnSkip = [&Skipped](TReader::TSkipKind Kind, const std::string& What) { Skipped.Add(Kind, What); };
  std::unique_ptr<TComponent> Root = NewRoot(Form.Binary, Application);
  std::vector<std::string> Unknown;
  std::vector<TPlaceholderForm> Parts;
  auto ReadPart = [&](const TFormFile& Part, const std::string& Prefix) {
    const TPositionText PositionText = [&Part, &Prefix](int64_t Offset) { return Prefix + Part.PositionText(Offset); };
    TPlaceholderForm& Copy = Parts.emplace_back(WithPlaceholders(Part.Binary, PositionText, Root.get()));
    for (const std::string& Name : Copy.UnknownClasses)
      if (std::find(Unknown.begin(), Unknown.end(), Name) == Unknown.end()) Unknown.push_back(Name);
    ReadInto(
        Copy.Binary, Root, Line, [&](int64_t Offset) { return PositionText(Copy.OriginalOffset(Offset)); }, OnSkip);
  };
  for (const std::string& Ancestor : Line.Ancestors) {
    TFormFile Part;
    try {
      Part = LoadFormFile(Ancestor, Line.Encoding);
    } catch (const std::exception& E) {
      throw EStreamError("ancestor " + Ancestor + ": " + E.what());
    }
    ReadPart(Part, "ancestor " + Ancestor + ", ");
  }
  ReadPart(Form, "");
  auto* Shown = dynamic_cast<TForm*>(Root.get());
  if (!Shown) throw EReadError("The form's root component is a " + Root->ClassName() + ", not a form");
  for (const TPlaceholderForm& Part : Parts) ShowNonVisual(Part, *Shown);
  Shown->Show();
  Application->ProcessMessages();
  SaveImageSafely(static_cast<TMemoryWindow*>(Shown->NativeWindow())->Screen(), Out);
  if (!Unknown.empty()) {
    std::string Names;
    for (const std::string& Name : Unknown) Names += (Names.empty() ? "" : ", ") + Name;
    std::cerr << "kalot-form: " << In << ": classes not known, drawn as boxes: " << Names << std::endl;
  }
  Skipped.Report(In);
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
  if (Command != "to-text" && Command != "to-binary" && Command != "dump" && Command != "render" &&
      Command != "classes")
    throw EUsageError("unknown command " + Quote(Command));
  if (Line.BuildImages && Command != "to-binary") throw EUsageError("--build-images is an option of to-binary only");
  if (Line.ResourceHeader && Command != "to-binary")
    throw EUsageError("--resource-header is an option of to-binary only");
  if (Line.Exact && Command != "to-text" && Command != "to-binary")
    throw EUsageError("--exact is an option of to-text and to-binary only");
  if (Line.PixelsPerInch && Command != "render") throw EUsageError("--scale is an option of render only");
  if (Line.Utf8 && Command != "to-text") throw EUsageError("--utf8 is an option of to-text only");
  if (Line.Strict && Command != "render") throw EUsageError("--strict is an option of render only");
  if (!Line.Ancestors.empty() && Command != "render") throw EUsageError("--ancestor is an option of render only");
  const std::vector<std::string> Names = Command == "dump"      ? std::vector<std::string>{"input file"}
                                         : Command == "classes" ? std::vector<std::string>{"output file"}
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
  if (Command == "classes") {
    const std::string Reference = ClassReference();
    return SaveFileSafely(Files[0], std::vector<uint8_t>(Reference.begin(), Reference.end()));
  }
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
                  {"--utf8", false, [&Line](std::string_view) { Line.Utf8 = true; }},
                  {"--strict", false, [&Line](std::string_view) { Line.Strict = true; }},
                  {"--ancestor", true, [&Line](std::string_view File) { Line.Ancestors.emplace_back(File); }},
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
