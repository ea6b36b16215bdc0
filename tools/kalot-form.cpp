// kalot-form: converts forms between the binary and the text form format, prints their
// component tree, and stores the images of dome buttons in a form as a form designer does.
#include <cstdio>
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

using namespace vcl;
using namespace kalot;

namespace {

constexpr const char* Usage =
    "Usage: kalot-form to-text IN OUT\n"
    "       kalot-form to-binary [--build-images] IN OUT\n"
    "       kalot-form dump IN\n"
    "Converts a form between the binary form format (TPF0) and the text form format; the\n"
    "input format is recognised by its content. dump prints the component tree.\n"
    "--build-images reads the form into real components and builds the stored images of\n"
    "every dome button that has none.\n";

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

struct TUsageError {};

// A form read into memory as binary, with the text positions when it came from text.
struct TFormData {
  TMemoryStream Binary;
  bool FromText = false;
  TTextSourceMap Map;
};

void Load(const std::string& FileName, TFormData& Form) {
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
  Text.SaveToFile(Out);
}

// By syntax: binary to text and back checks every value and writes the canonical form.
void ToBinary(const TFormData& Form, const std::string& Out) {
  TMemoryStream Binary, Text, Result;
  Binary.SetBytes(Form.Binary.Bytes());
  ObjectBinaryToText(Binary, Text);
  Text.SetPosition(0);
  ObjectTextToBinary(Text, Result);
  Result.SaveToFile(Out);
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
  for (int I = 0; I < Root->ComponentCount(); ++I)
    if (auto* Button = dynamic_cast<TKalotButton*>(Root->Components(I)))
      if (Button->ImageOut().Empty() || Button->ImageIn().Empty()) Button->BuildImages();
  TMemoryStream Result;
  TWriter(Result).WriteRootComponent(*Root);
  Result.SaveToFile(Out);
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

int Run(const std::vector<std::string>& Args) {
  if (Args.empty()) throw TUsageError();
  const std::string& Command = Args[0];
  for (size_t I = 1; I < Args.size(); ++I)
    if (Args[I].starts_with("--") && !(I == 1 && Args[I] == "--build-images" && Command == "to-binary"))
      throw TUsageError();
  TFormData Form;
  if (Command == "to-text" && Args.size() == 3) {
    Load(Args[1], Form);
    ToText(Form, Args[2]);
  } else if (Command == "to-binary" && Args.size() == 3 && Args[1] != "--build-images") {
    Load(Args[1], Form);
    ToBinary(Form, Args[2]);
  } else if (Command == "to-binary" && Args.size() == 4 && Args[1] == "--build-images") {
    Load(Args[2], Form);
    BuildImages(Form, Args[3]);
  } else if (Command == "dump" && Args.size() == 2) {
    Load(Args[1], Form);
    Dump(Form);
  } else {
    throw TUsageError();
  }
  return 0;
}

// The input file named by a command line, for messages.
std::string InputOf(const std::vector<std::string>& Args) {
  for (size_t I = 1; I < Args.size(); ++I)
    if (!Args[I].starts_with("--")) return Args[I];
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> Args(argv + 1, argv + argc);
  if (Args.size() == 1 && (Args[0] == "--help" || Args[0] == "-h")) {
    std::cout << Usage;
    return 0;
  }
  try {
    return Run(Args);
  } catch (const TUsageError&) {
    std::cerr << Usage;
    return 2;
  } catch (const std::exception& E) {
    std::string Message = E.what();
    for (char& C : Message)
      if (C == '\n' || C == '\r') C = ' ';
    std::cerr << "kalot-form: " << InputOf(Args) << ": " << Message << '\n';
    return 1;
  }
}
