// A user's own code beside every installed header, compiled with the user's warnings: a
// component of theirs with a published property of every kind (so that the headers' templates
// are instantiated), and global names of theirs, none of which may clash with what the
// headers declare or be changed by a macro of theirs.
#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/core/Resources.h>
#include <kalot/vcl/core/Unicode.h>
#include <kalot/vcl/graphics/PngFile.h>
#include <kalot/vcl/graphics/TextEngine.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include <kalot/vcl/platform/SdlWindow.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/Parser.h>
#include <kalot/vcl/streaming/TextForm.h>

namespace mine {

enum TShape : uint8_t { shRound, shSquare };

// Each getter and setter pair below backs one published property listed in StaticClassInfo, and
// KALOT_DECLARE_CLASS_INFO is what declares the StaticClassInfo defined further down.
class TGadget : public vcl::TComponent {
  KALOT_DECLARE_CLASS_INFO(TGadget)
public:
  using vcl::TComponent::TComponent;
  int Count() const { return FCount; }
  void SetCount(int Value) { FCount = Value; }
  int64_t Serial() const { return FSerial; }
  void SetSerial(int64_t Value) { FSerial = Value; }
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  TShape Shape() const { return FShape; }
  void SetShape(TShape Value) { FShape = Value; }
  // Options is published as a set over ShapeInfo's names, held in sixteen bits.
  uint16_t Options() const { return FOptions; }
  void SetOptions(uint16_t Value) { FOptions = Value; }
  const std::string& Label() const { return FLabel; }
  void SetLabel(const std::string& Value) { FLabel = Value; }
  double Ratio() const { return FRatio; }
  void SetRatio(double Value) { FRatio = Value; }
  vcl::TComponent* Partner() const { return FPartner; }
  void SetPartner(vcl::TComponent* Value) { FPartner = Value; }
  vcl::TFont& Font() { return FFont; }
  vcl::TNotifyEvent OnChange;
  // Changed does nothing; it exists so that StaticClassInfo can publish it as a method.
  void Changed(vcl::TObject*) {}
  // Published as a field by name, so a streamed form could bind an edit to it.
  vcl::TEdit* Edit1 = nullptr;

private:
  int FCount = 0;
  int64_t FSerial = 0;
  bool FActive = false;
  TShape FShape = shRound;
  uint16_t FOptions = 0;
  std::string FLabel;
  double FRatio = 0;
  vcl::TComponent* FPartner = nullptr;
  vcl::TFont FFont;
};

// Built once on first call and kept for the program's life; the names stand in TShape's order, so
// shRound is the first and shSquare the second.
const vcl::TEnumInfo& ShapeInfo() {
  static const vcl::TEnumInfo Info{{"shRound", "shSquare"}};
  return Info;
}

// Chains to TComponent's class info as its parent, then lists one property of each kind, one
// method and one field; only Count, Active and Shape give defaults.
const vcl::TClassInfo& TGadget::StaticClassInfo() {
  using namespace vcl::props;
  using G = TGadget;
  static const vcl::TClassInfo Info{
      "TGadget",
      &vcl::TComponent::StaticClassInfo(),
      {Integer<G>("Count", &G::Count, &G::SetCount, 0), Int64<G>("Serial", &G::Serial, &G::SetSerial),
       Boolean<G>("Active", &G::Active, &G::SetActive, false),
       Enumeration<G>("Shape", ShapeInfo(), &G::Shape, &G::SetShape, shRound),
       Set<G>("Options", ShapeInfo(), &G::Options, &G::SetOptions), String<G>("Label", &G::Label, &G::SetLabel),
       Float<G>("Ratio", &G::Ratio, &G::SetRatio), Component<G>("Partner", &G::Partner, &G::SetPartner),
       Object<G>("Font", &G::Font), Event<G>("OnChange", &G::OnChange)},
      {Method<G>("Changed", &G::Changed)},
      {Field<G>("Edit1", &G::Edit1)}};
  return Info;
}

}  // namespace mine

// These sit in the global namespace beside the vcl names of the same spelling, which this file
// reaches only through vcl::, so any global declaration or macro of the headers would break the
// build here.
struct Exception {};
struct TObject {};
struct TComponent {};
struct TForm {};
struct TColor {};
const char* Application = "mine";
double Round(double X) { return X; }
double Ceil(double X) { return X; }
double Floor(double X) { return X; }
void ShowMessage(const char*) {}
void RegisterClass() {}
int Min(int A, int B) { return A < B ? A : B; }
int Max(int A, int B) { return A > B ? A : B; }
enum TAlign { alNone, alClient };
enum TBorderStyle { bsNone, bsSingle };
constexpr int clBlack = 0, clWhite = 1;

int main() {
  // Registration goes through the template in vcl, while the unqualified RegisterClass below must
  // still resolve to this file's global one taking no arguments.
  vcl::RegisterClass<mine::TGadget>();
  ShowMessage(Application);
  RegisterClass();
  return Min(int(Round(1.0) + Ceil(0.0) + Floor(0.0)), Max(clBlack, clWhite)) + alNone + bsNone;
}
