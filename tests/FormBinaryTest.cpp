// The binary form format: the writer against bytes assembled by hand, the reader on the same
// bytes and on every encoding of a value, the loading cycle, the nesting of controls, and
// malformed data refused with its place named and nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>
#include <typeinfo>
#include <string>
#include <vector>

#include <kalot/vcl/controls/Controls.h>
#include "support/FormBytes.h"
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/graphics/Graphics.h>
#include <kalot/vcl/streaming/TextForm.h>
#include <kalot/vcl/core/ExtendedReal.h>
#include <kalot/vcl/core/LittleEndian.h>
#include <kalot/vcl/core/Resources.h>

using namespace vcl;

namespace {

// The enumerators take 0, 1 and 2 in declaration order. SampleModeInfo lists their identifiers in
// the same order, and a form stores the identifier, not the number.
enum TSampleMode : uint8_t { smOff, smOn, smAuto };

// Identifiers a form may use for Mode. The reader matches them without regard to case, so the
// encoding case that stores "sMON" yields smOn.
const TEnumInfo& SampleModeInfo() {
  static const TEnumInfo Info{{"smOff", "smOn", "smAuto"}};
  return Info;
}

// Cleared in SetUp. Each TSample::Loaded appends one entry, so a test can check how many Loaded
// calls ran, in what order, and whether the component was still loading.
std::vector<std::string> Log;  // Loaded calls and what they saw
// Goes up in the TSample constructor and down in its destructor. The failure tests compare it with
// the samples they made themselves, which shows the reader freed every sample it created.
int LiveSamples = 0;

// A component with a published property of every kind and a binary defined property.
class TSample : public TComponent {
  KALOT_DECLARE_CLASS_INFO(TSample)
public:
  explicit TSample(TComponent* AOwner) : TComponent(AOwner) { ++LiveSamples; }
  ~TSample() override { --LiveSamples; }

  int Count() const { return FCount; }
  void SetCount(int V) {
    FCount = V;
    // Stays true only while every call comes during loading. A single call outside loading, such
    // as the one BuildSampleForm makes, turns it false for good.
    LoadingSeen = LoadingSeen && IsLoading();
  }
  int64_t Big() const { return FBig; }
  void SetBig(int64_t V) { FBig = V; }
  TSampleMode Mode() const { return FMode; }
  void SetMode(TSampleMode V) { FMode = V; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool V) { FFlag = V; }
  long double Ratio() const { return FRatio; }
  void SetRatio(long double V) { FRatio = V; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& V) { FText = V; }
  TColor Color() const { return FColor; }
  void SetColor(TColor V) { FColor = V; }
  TFont& Font() { return FFont; }
  TComponent* Peer() const { return FPeer; }
  void SetPeer(TComponent* V) { FPeer = V; }

  TNotifyEvent OnPing;
  std::vector<uint8_t> Blob;
  bool LoadingSeen = true;  // every Count set while loading

  // Adds Blob beside the published properties. The reader hands the first lambda a stream holding
  // exactly the stored bytes, and the second lambda writes them. The last argument lets the writer
  // store Blob only when it has bytes, which is why S2's bytes have no Blob entry.
  void DefineProperties(TFiler& Filer) override {
    TComponent::DefineProperties(Filer);
    Filer.DefineBinaryProperty(
        "Blob",
        [this](TStream& S) {
          // The stream's size is the byte count. A stored Blob of zero bytes leaves the vector
          // empty, and the read then moves no data.
          Blob.assign(size_t(S.Size()), 0);
          S.ReadBuffer(Blob.data(), int64_t(Blob.size()));
        },
        [this](TStream& S) { S.WriteBuffer(Blob.data(), int64_t(Blob.size())); }, !Blob.empty());
  }
  // Called once per read component, after the whole form is read. It looks at the owner's last
  // component, so the log entry shows whether S2's Text was already set when this ran. It relies
  // on an owner, and TSample is only ever read here as a child of a form.
  void Loaded() override {
    TComponent::Loaded();
    // Every component of the form is read by now: the last one's Text is set.
    const auto* Last = dynamic_cast<const TSample*>(Owner()->Components(Owner()->ComponentCount() - 1));
    Log.push_back(Name() + (IsLoading() ? " loading" : " loaded") + " last=" + (Last ? Last->Text() : "?"));
  }

private:
  int FCount = 0;
  int64_t FBig = 0;
  TSampleMode FMode = smOff;
  bool FFlag = false;
  long double FRatio = 0;
  std::string FText;
  TColor FColor = clBlack;
  TFont FFont;
  TComponent* FPeer = nullptr;
};

// Count, Big and Mode carry defaults (0, 0, smOff), and the writer leaves them out when they equal
// those defaults. Flag, Ratio and Color have no default, so they are written even at False, 0 and
// clBlack, as the expected text for Loose shows. Color reads and writes colour names through
// ColorIdentMap.
const TClassInfo& TSample::StaticClassInfo() {
  using namespace vcl::props;
  using S = TSample;
  static const TClassInfo Info{
      "TSample",
      &TComponent::StaticClassInfo(),
      {Integer<S>("Count", &S::Count, &S::SetCount, 0), Int64<S>("Big", &S::Big, &S::SetBig, 0),
       Enumeration<S>("Mode", SampleModeInfo(), &S::Mode, &S::SetMode, smOff),
       Boolean<S>("Flag", &S::Flag, &S::SetFlag), Float<S>("Ratio", &S::Ratio, &S::SetRatio),
       String<S>("Text", &S::Text, &S::SetText), Integer<S>("Color", &S::Color, &S::SetColor, {}, &ColorIdentMap()),
       Object<S>("Font", &S::Font), Component<S>("Peer", &S::Peer, &S::SetPeer), Event<S>("OnPing", &S::OnPing)}};
  return Info;
}

// A control that notes whether it had its parent when its bounds were first set.
class TProbe : public TGraphicControl {
  KALOT_DECLARE_CLASS_INFO(TProbe)
public:
  explicit TProbe(TComponent* AOwner) : TGraphicControl(AOwner) {}
  // Checks, before delegating, whether a parent is already set. Once any call finds no parent,
  // ParentAtBounds stays false.
  void SetBounds(int L, int T, int W, int H) override {
    ParentAtBounds = ParentAtBounds && Parent() != nullptr;
    TGraphicControl::SetBounds(L, T, W, H);
  }
  bool ParentAtBounds = true;
};

const TClassInfo& TProbe::StaticClassInfo() {
  // Adds no published properties of its own to those of TGraphicControl.
  static const TClassInfo Info{"TProbe", &TGraphicControl::StaticClassInfo()};
  return Info;
}

// A form class with a published method and fields.
class TSampleForm : public TWinControl {
  KALOT_DECLARE_CLASS_INFO(TSampleForm)
public:
  explicit TSampleForm(TComponent* AOwner) : TWinControl(AOwner) {}
  // The handler a form names as "PingHandler". Recording the sender lets a test prove that a bound
  // OnPing really calls into this form.
  void PingHandler(TObject* Sender) { Pinged = Sender; }
  TObject* Pinged = nullptr;
  TSample* First = nullptr;
  TSample* Second = nullptr;
};

// The method entry lets an OnPing value "PingHandler" bind to this form's PingHandler. The two
// field entries make the reader store the components named S1 and S2 in First and Second.
const TClassInfo& TSampleForm::StaticClassInfo() {
  using namespace vcl::props;
  static const TClassInfo Info{"TSampleForm",
                               &TWinControl::StaticClassInfo(),
                               {},
                               {Method<TSampleForm>("PingHandler", &TSampleForm::PingHandler)},
                               {Field<TSampleForm, TSample>("S1", &TSampleForm::First),
                                Field<TSampleForm, TSample>("S2", &TSampleForm::Second)}};
  return Info;
}

class FormBinary : public ::testing::Test {
protected:
  // Registering before each test lets the reader create all three classes from the names in the
  // data. Emptying Log keeps Loaded entries from earlier tests out.
  void SetUp() override {
    RegisterClass<TSample>();
    RegisterClass<TProbe>();
    RegisterClass<TSampleForm>();
    Log.clear();
  }
};

// The font of a new TSample as the writer stores it.
TFormBytes& DefaultFontExceptStyle(TFormBytes& B) {
  // Each entry is a property name followed by its value. The single byte 0xF5 is -11, matching
  // "Font.Height = -11" in the text form below. Font.Style is left for the caller, because S1 and
  // S2 differ there.
  return B.Str("Font.Charset")({7})
      .Str("DEFAULT_CHARSET")
      .Str("Font.Color")({7})
      .Str("clWindowText")
      .Str("Font.Height")({2, 0xF5})
      .Str("Font.Name")({6})
      .Str("MS Sans Serif");
}

// Form1 (TSampleForm) with S1 and S2 (TSample): each value type the writer produces.
std::vector<uint8_t> SampleFormBytes() {
  // Layout: signature, class name, component name, a property list ended by a zero byte, then the
  // child components, ended by another zero byte.
  TFormBytes B;
  B.Raw("TPF0").Str("TSampleForm").Str("Form1");
  // 10 and 20 fit one signed byte. 300 is 0x2C,0x01 and 200 is 200,0, both two little-endian
  // bytes; 200 needs two because it is above 127. The final zero ends Form1's properties.
  B.Str("Left")({2, 10}).Str("Top")({2, 20}).Str("Width")({3, 0x2C, 0x01}).Str("Height")({3, 200, 0})({0});
  // S1
  B.Str("TSample").Str("S1");
  B.Str("Tag")({2, 5});
  B.Str("Count")({3, 0x2C, 0x01});  // 300: vaInt16
  B.Str("Big")({19}).LE(5000000000ull, 8);  // vaInt64
  B.Str("Mode")({7}).Str("smAuto");  // enumeration: vaIdent
  B.Str("Flag")({9});  // vaTrue
  // The significand 0xC000000000000000 fills the first eight bytes: the integer bit plus the bit
  // for one half. Then comes 0x3FFF, the exponent bias itself, meaning 2^0, so the value is 1.5.
  B.Str("Ratio")({5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F});  // 1.5 as extended
  B.Str("Text")({6}).Str("Hi");  // vaString
  B.Str("Color")({7}).Str("clTeal");  // colour with a name
  DefaultFontExceptStyle(B).Str("Font.Style")({11}).Str("fsBold").Str("fsUnderline")({0});  // vaSet
  B.Str("Peer")({7}).Str("S2");  // forward reference
  B.Str("OnPing")({7}).Str("PingHandler");  // event
  // Blob comes last, with the four-byte count 3 and then its bytes. The first following zero ends
  // S1's properties and the second ends its empty list of children.
  B.Str("Blob")({10, 3, 0, 0, 0, 1, 2, 3})({0})({0});  // defined binary, last
  // S2: defaults left out, False, zero, wide string, colour without a name
  B.Str("TSample").Str("S2");
  // Flag and Ratio have no defaults, so False and zero appear. Count, Big and Mode equal their
  // defaults and are absent.
  B.Str("Flag")({8});
  B.Str("Ratio")({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // The count 3 is in two-byte code units. A text with a character outside ASCII is stored this
  // way, and ü is the unit 0x00FC.
  B.Str("Text")({18, 3, 0, 0, 0, 'G', 0, 'r', 0, 0xFC, 0});  // "Grü": vaWString
  // 0x123456 has no colour name, so it is stored as a plain four-byte number, least significant
  // byte first.
  B.Str("Color")({4, 0x56, 0x34, 0x12, 0});  // vaInt32
  DefaultFontExceptStyle(B).Str("Font.Style")({11, 0})({0})({0});
  // Ends Form1's list of children.
  B({0});
  return B.V;
}

// The same form as SampleFormBytes, built in code for the writer test. Its setters run outside
// loading, so S1's LoadingSeen ends up false here.
std::unique_ptr<TSampleForm> BuildSampleForm() {
  auto Form = std::make_unique<TSampleForm>(nullptr);
  Form->SetName("Form1");
  Form->SetBounds(10, 20, 300, 200);
  auto* S1 = new TSample(Form.get());
  auto* S2 = new TSample(Form.get());
  S1->SetName("S1");
  S2->SetName("S2");
  S1->SetTag(5);
  S1->SetCount(300);
  S1->SetBig(5000000000);
  S1->SetMode(smAuto);
  S1->SetFlag(true);
  S1->SetRatio(1.5L);
  S1->SetText("Hi");
  S1->SetColor(clTeal);
  S1->Font().SetStyle(FontStyle(fsBold) | FontStyle(fsUnderline));
  S1->SetPeer(S2);
  // No handler is assigned; only the name is recorded, and that name is what the writer stores for
  // OnPing.
  S1->SetMethodName("OnPing", "PingHandler");
  S1->Blob = {1, 2, 3};
  S2->SetText("Gr\xC3\xBC");
  S2->SetColor(0x123456);
  return Form;
}

// Called here only without a root, so the reader creates the root from the class name in the data,
// and the unique_ptr frees it with everything it owns.
std::unique_ptr<TComponent> Read(std::vector<uint8_t> Bytes, TComponent* Root = nullptr) {
  TMemoryStream S = StreamOf(std::move(Bytes));
  return std::unique_ptr<TComponent>(TReader(S).ReadRootComponent(Root));
}

TEST_F(FormBinary, WriterProducesTheHandAssembledBytes) {
  auto Form = BuildSampleForm();
  TMemoryStream S;
  TWriter(S).WriteRootComponent(*Form);
  // The comparison is byte for byte, so any difference in encoding choice, order or defaults fails
  // it.
  EXPECT_EQ(S.Bytes(), SampleFormBytes());
}

TEST_F(FormBinary, ReaderTakesEveryValueOfTheHandAssembledBytes) {
  auto Root = Read(SampleFormBytes());
  auto* Form = dynamic_cast<TSampleForm*>(Root.get());
  ASSERT_NE(Form, nullptr);
  EXPECT_EQ(Form->Name(), "Form1");
  EXPECT_EQ(Form->BoundsRect(), Bounds(10, 20, 300, 200));
  ASSERT_EQ(Form->ComponentCount(), 2);
  // The reader bound First and Second through the field table, and their order as components is
  // the reading order.
  TSample* S1 = Form->First;
  TSample* S2 = Form->Second;
  ASSERT_EQ(S1, Form->Components(0));
  ASSERT_EQ(S2, Form->Components(1));
  EXPECT_EQ(S1->Name(), "S1");
  EXPECT_EQ(S1->Tag(), 5);
  EXPECT_EQ(S1->Count(), 300);
  EXPECT_EQ(S1->Big(), 5000000000);
  EXPECT_EQ(S1->Mode(), smAuto);
  EXPECT_TRUE(S1->Flag());
  EXPECT_EQ(S1->Ratio(), 1.5L);
  EXPECT_EQ(S1->Text(), "Hi");
  EXPECT_EQ(S1->Color(), clTeal);
  EXPECT_EQ(S1->Font().Style(), FontStyle(fsBold) | FontStyle(fsUnderline));
  EXPECT_EQ(S1->Font().Color(), clWindowText);
  EXPECT_EQ(S1->Peer(), S2);
  EXPECT_EQ(S1->Blob, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(S1->MethodName("OnPing"), "PingHandler");
  ASSERT_TRUE(S1->OnPing);
  // Invoking the bound event must reach Form->PingHandler, so the method was really bound, not
  // just its name kept.
  S1->OnPing(S1);
  EXPECT_EQ(Form->Pinged, S1);
  EXPECT_FALSE(S2->Flag());
  EXPECT_EQ(S2->Text(), "Gr\xC3\xBC");
  EXPECT_EQ(S2->Color(), 0x123456u);
  // S2's bytes carry no Peer, so the property keeps its default.
  EXPECT_EQ(S2->Peer(), nullptr);
  EXPECT_TRUE(S2->Blob.empty());
}

// The reader takes any encoding of a value that fits the property, not just the writer's.
TEST_F(FormBinary, ReaderAcceptsEveryEncodingThatFits) {
  struct TCase {
    const char* Prop;
    std::vector<uint8_t> Value;
    std::function<bool(TSample&)> Check;
  };
  // The lead byte picks the encoding, and the reader converts it to the property's type. An
  // eight-byte -2 fits Count, a one-byte 0x80 sign-extends to -128, and an integer 3 becomes the
  // real 3. The four-byte 0x3FC00000 and eight-byte 0x3FF8… are 1.5 as float and double. The
  // eight-byte 15000 also reads as 1.5. Identifiers ignore case, so "clred" gives clRed.
  const std::vector<TCase> Cases = {
      {"Count", {4, 7, 0, 0, 0}, [](TSample& S) { return S.Count() == 7; }},
      {"Count", {19, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, [](TSample& S) { return S.Count() == -2; }},
      {"Color", {4, 8, 0, 0, 0x80}, [](TSample& S) { return S.Color() == clWindowText; }},
      {"Color", {7, 5, 'c', 'l', 'r', 'e', 'd'}, [](TSample& S) { return S.Color() == clRed; }},
      {"Big", {2, 0x80}, [](TSample& S) { return S.Big() == -128; }},
      {"Mode", {7, 4, 's', 'M', 'O', 'N'}, [](TSample& S) { return S.Mode() == smOn; }},
      {"Ratio", {2, 3}, [](TSample& S) { return S.Ratio() == 3; }},
      {"Ratio", {15, 0, 0, 0xC0, 0x3F}, [](TSample& S) { return S.Ratio() == 1.5L; }},
      {"Ratio", {17, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, [](TSample& S) { return S.Ratio() == 1.5L; }},
      {"Ratio", {16, 0x98, 0x3A, 0, 0, 0, 0, 0, 0}, [](TSample& S) { return S.Ratio() == 1.5L; }},
      {"Text", {12, 2, 0, 0, 0, 'o', 'k'}, [](TSample& S) { return S.Text() == "ok"; }},
      {"Text", {20, 3, 0, 0, 0, 'a', 0xC3, 0xA9}, [](TSample& S) { return S.Text() == "a\xC3\xA9"; }},
      {"Text", {6, 1, 0xE9}, [](TSample& S) { return S.Text() == "\xC3\xA9"; }},  // Latin-1 byte
      {"Text", {18, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}, [](TSample& S) { return S.Text() == "\xF0\x9F\x98\x80"; }},
      {"Peer", {13}, [](TSample& S) { return S.Peer() == nullptr; }},
      {"Peer", {7, 5, 'F', 'o', 'r', 'm', '1'}, [](TSample& S) { return S.Peer() == S.Owner(); }},
      {"OnPing", {13}, [](TSample& S) { return !S.OnPing && S.MethodName("OnPing").empty(); }},
  };
  for (const TCase& C : Cases) {
    TFormBytes B;
    // The three trailing zeros end S1's properties, S1's children and Form1's children. The case
    // number in the message is the case's index in the vector.
    B.Raw("TPF0").Str("TSampleForm").Str("Form1")({0}).Str("TSample").Str("S1").Str(C.Prop).Append(C.Value)({0, 0, 0});
    auto Root = Read(B.V);
    EXPECT_TRUE(C.Check(*static_cast<TSample*>(Root->Components(0)))) << C.Prop << " case " << (&C - Cases.data());
  }
}

TEST_F(FormBinary, LoadingLastsUntilTheWholeFormIsReadThenLoadedOncePerComponent) {
  auto Root = Read(SampleFormBytes());
  auto* S1 = static_cast<TSample*>(Root->Components(0));
  // This form was read, not built, so every SetCount came while loading.
  EXPECT_TRUE(S1->LoadingSeen);
  // Each Loaded runs once, after S2 (the last component) is read, before its own loading ends.
  EXPECT_EQ(Log, (std::vector<std::string>{"S1 loading last=Gr\xC3\xBC", "S2 loading last=Gr\xC3\xBC"}));
  // The loading state has ended for the root and for each component after the read returns.
  EXPECT_FALSE(Root->IsLoading());
  for (int I = 0; I < Root->ComponentCount(); ++I) EXPECT_FALSE(Root->Components(I)->IsLoading());
}

// Controls are written inside their parent's block in creation order and get that parent
// back, before their properties, when read.
TEST_F(FormBinary, ControlsNestInsideTheirParentsBlock) {
  // Components are created as Low, Panel, Loose, High, Top. Yet the expected text puts Low and
  // High inside Panel's block, so a control's place in the file follows its parent, and children
  // keep their creation order.
  auto Form = std::make_unique<TWinControl>(nullptr);
  Form->SetName("Form1");
  auto* Low = new TProbe(Form.get());  // created before its parent
  auto* Panel = new TWinControl(Form.get());
  auto* Loose = new TSample(Form.get());
  auto* High = new TProbe(Form.get());
  auto* Top = new TProbe(Form.get());
  Low->SetName("Low");
  Panel->SetName("Panel");
  Loose->SetName("Loose");
  High->SetName("High");
  Top->SetName("Top");
  Panel->SetParent(Form.get());
  Low->SetParent(Panel);
  High->SetParent(Panel);
  Top->SetParent(Form.get());
  Panel->SetBounds(1, 2, 50, 60);
  Low->SetBounds(3, 4, 5, 6);

  TMemoryStream Bin, Text;
  TWriter(Bin).WriteRootComponent(*Form);
  Bin.SetPosition(0);
  ObjectBinaryToText(Bin, Text);
  // Every control writes its four bounds even when they are zero. Loose is not a control, so it
  // sits directly in the root's block between Panel and Top.
  const std::string Expected =
      "object Form1: TWinControl\n  Left = 0\n  Top = 0\n  Width = 0\n  Height = 0\n"
      "  object Panel: TWinControl\n    Left = 1\n    Top = 2\n    Width = 50\n    Height = 60\n"
      "    object Low: TProbe\n      Left = 3\n      Top = 4\n      Width = 5\n      Height = 6\n    end\n"
      "    object High: TProbe\n      Left = 0\n      Top = 0\n      Width = 0\n      Height = 0\n    end\n"
      "  end\n"
      "  object Loose: TSample\n    Flag = False\n    Ratio = 0.0\n    Color = clBlack\n"
      "    Font.Charset = DEFAULT_CHARSET\n    Font.Color = clWindowText\n    Font.Height = -11\n"
      "    Font.Name = 'MS Sans Serif'\n    Font.Style = []\n  end\n"
      "  object Top: TProbe\n    Left = 0\n    Top = 0\n    Width = 0\n    Height = 0\n  end\n"
      "end\n";
  EXPECT_EQ(std::string(Text.Bytes().begin(), Text.Bytes().end()), Expected);

  auto Root = Read(Bin.Bytes());
  auto* RPanel = dynamic_cast<TWinControl*>(Root->FindComponent("Panel"));
  auto* RLow = dynamic_cast<TProbe*>(Root->FindComponent("Low"));
  auto* RHigh = dynamic_cast<TProbe*>(Root->FindComponent("High"));
  auto* RTop = dynamic_cast<TProbe*>(Root->FindComponent("Top"));
  ASSERT_TRUE(RPanel && RLow && RHigh && RTop);
  EXPECT_EQ(RPanel->Parent(), Root.get());
  EXPECT_EQ(RLow->Parent(), RPanel);
  EXPECT_EQ(RHigh->Parent(), RPanel);
  EXPECT_EQ(RTop->Parent(), Root.get());
  // All three flags true means the reader set each control's parent before it set its bounds.
  EXPECT_TRUE(RLow->ParentAtBounds && RHigh->ParentAtBounds && RTop->ParentAtBounds);
  EXPECT_EQ(RLow->BoundsRect(), Bounds(3, 4, 5, 6));
}

TEST_F(FormBinary, ReadingIntoAGivenRootKeepsItAndItsComponents) {
  TSampleForm Form(nullptr);
  auto* Own = new TSample(&Form);
  Own->SetName("Own");
  TMemoryStream S = StreamOf(SampleFormBytes());
  // A given root is returned as is and renamed from the data. Own keeps index 0, and the read
  // components S1 and S2 are appended after it.
  EXPECT_EQ(TReader(S).ReadRootComponent(&Form), &Form);
  EXPECT_EQ(Form.Name(), "Form1");
  ASSERT_EQ(Form.ComponentCount(), 3);
  EXPECT_EQ(Form.Components(0), Own);
  EXPECT_EQ(Form.First, Form.Components(1));
  EXPECT_FALSE(Form.IsLoading());
}

// Tools without the form class keep event names they cannot bind, and write them back.
TEST_F(FormBinary, UnboundMethodNamesAreKeptOnRequest) {
  // The root is a plain TWinControl, with no method table, so "Elsewhere" cannot be bound to
  // anything.
  TFormBytes B;
  B.Raw("TPF0")
      .Str("TWinControl")
      .Str("Form1")({0})
      .Str("TSample")
      .Str("S1")
      .Str("OnPing")({7})
      .Str("Elsewhere")({0, 0, 0});
  TMemoryStream S = StreamOf(B.V);
  TReader R(S);
  // With this set, the name is kept instead of causing the failure that the "unknown method" bad
  // case expects from a default reader.
  R.SetKeepUnboundMethods(true);
  std::unique_ptr<TComponent> Root(R.ReadRootComponent(nullptr));
  auto* S1 = static_cast<TSample*>(Root->Components(0));
  EXPECT_FALSE(S1->OnPing);
  EXPECT_EQ(S1->MethodName("OnPing"), "Elsewhere");
  TMemoryStream Out;
  // Writing again must store the kept name; the search looks for the exact OnPing entry bytes in
  // the output.
  TWriter(Out).WriteRootComponent(*Root);
  const std::vector<uint8_t> Event = TFormBytes().Str("OnPing")({7}).Str("Elsewhere").V;
  EXPECT_NE(std::search(Out.Bytes().begin(), Out.Bytes().end(), Event.begin(), Event.end()), Out.Bytes().end());
}

// Each string in MessageParts must appear in the error text. ClassNotFound selects EClassNotFound
// instead of EReadError as the expected exception.
struct TBadCase {
  const char* Title;
  std::vector<uint8_t> Bytes;
  std::vector<std::string> MessageParts;
  bool ClassNotFound = false;
  bool GivenRootToo = true;  // also fails when read into a given root
};

// A form of one TSample S1 whose property list is Props.
std::vector<uint8_t> OneSample(const TFormBytes& Props, std::initializer_list<int> Tail = {0, 0, 0}) {
  TFormBytes B;
  B.Raw("TPF0").Str("TSampleForm").Str("Form1")({0}).Str("TSample").Str("S1").Append(Props.V)(Tail);
  return B.V;
}

std::vector<TBadCase> BadCases() {
  std::vector<TBadCase> Cases;
  const std::vector<uint8_t> Good = SampleFormBytes();
  // Offsets: the header of S1 starts at 23, its first property at 34, that one's value at 39.
  Cases.push_back({"signature", TFormBytes().Raw("TPF1").V, {"signature", "byte 0"}});
  // Empty data fails before the signature, at offset 0.
  Cases.push_back({"empty", {}, {"end of data", "byte 0"}});
  Cases.push_back(
      {"unknown class",
       TFormBytes().Raw("TPF0").Str("TSampleForm").Str("Form1")({0}).Str("TNoSuch").Str("X1")({0, 0, 0, 0}).V,
       {"TNoSuch", "byte 23", "component X1"},
       true});
  // The last field is false, so this case is read only with a root the reader has to create from
  // the unknown name.
  Cases.push_back(
      {"unknown root class", TFormBytes().Raw("TPF0").Str("TNoForm").Str("F")({0, 0}).V, {"TNoForm"}, true, false});
  Cases.push_back({"unknown property",
                   OneSample(TFormBytes().Str("Nope")({2, 1})),
                   {"Property Nope does not exist", "byte 34", "component S1", "property Nope"}});
  Cases.push_back({"unknown dotted property",
                   OneSample(TFormBytes().Str("Font.Nope")({2, 1})),
                   {"Font.Nope does not exist", "property Font.Nope"}});
  Cases.push_back({"dotted through a non-object",
                   OneSample(TFormBytes().Str("Count.Nope")({2, 1})),
                   {"Count.Nope does not exist"}});
  // The value at byte 39 (34 plus five bytes for the length-prefixed "Blob") is an integer where
  // the defined property needs binary data.
  Cases.push_back({"binary property stored as integer",
                   OneSample(TFormBytes().Str("Blob")({2, 1})),
                   {"Binary data expected for Blob, found the integer 1", "byte 39", "property Blob"}});
  Cases.push_back({"string for an integer",
                   OneSample(TFormBytes().Str("Count")({6}).Str("x")),
                   {"Integer expected for Count, found a string 'x'", "property Count"}});
  Cases.push_back({"unknown enumeration identifier",
                   OneSample(TFormBytes().Str("Mode")({7}).Str("smNever")),
                   {"smNever", "property Mode"}});
  Cases.push_back({"unknown set element",
                   OneSample(TFormBytes().Str("Font.Style")({11}).Str("fsWavy")({0})),
                   {"fsWavy", "property Font.Style"}});
  Cases.push_back({"unknown colour", OneSample(TFormBytes().Str("Color")({7}).Str("clPlaid")), {"clPlaid"}});
  // 2^40 fits the eight-byte integer encoding but not Count's int, so the reader refuses it
  // instead of truncating it.
  Cases.push_back({"integer out of range",
                   OneSample(TFormBytes().Str("Count")({19}).LE(1ull << 40, 8)),
                   {"out of range", "property Count"}});
  Cases.push_back({"unknown method",
                   OneSample(TFormBytes().Str("OnPing")({7}).Str("NoSuchHandler")),
                   {"Method NoSuchHandler not found", "property OnPing"}});
  // "Ghost" names no component in the form. The error is placed at the value's own offset, byte
  // 39.
  Cases.push_back({"unresolved reference",
                   OneSample(TFormBytes().Str("Peer")({7}).Str("Ghost")),
                   {"Unresolved reference to Ghost", "property Peer", "byte 39"}});
  Cases.push_back({"invalid value type",
                   OneSample(TFormBytes().Str("Count")({0x40})),
                   {"Invalid value type 64", "property Count"}});
  // The count 0xFFFF, which is 65535, is followed by only one byte of data.
  Cases.push_back({"binary count beyond the data",
                   OneSample(TFormBytes().Str("Blob")({10, 0xFF, 0xFF, 0, 0, 1})),
                   {"65535 bytes exceeds", "property Blob"}});
  // Four 0xFF bytes are -1 as a signed 32-bit length.
  Cases.push_back({"negative count",
                   OneSample(TFormBytes().Str("Text")({12, 0xFF, 0xFF, 0xFF, 0xFF})),
                   {"Invalid string length -1", "property Text"}});
  // The count 0x40000000 is far beyond the two bytes that follow.
  Cases.push_back({"wide string count beyond the data",
                   OneSample(TFormBytes().Str("Text")({18, 0, 0, 0, 0x40, 'a', 0})),
                   {"exceeds", "property Text"}});
  Cases.push_back({"truncated", std::vector<uint8_t>(Good.begin(), Good.begin() + 140), {"Unexpected end of data"}});
  // A complete form followed by three extra bytes is refused at the offset where the form ended.
  Cases.push_back({"trailing bytes",
                   TFormBytes().Append(Good)({0, 1, 2}).V,
                   {"3 bytes follow", "byte " + std::to_string(Good.size())}});
  // S1 and s1 differ only in case, and the reader treats that as a duplicate.
  Cases.push_back({"duplicate name",
                   TFormBytes()
                       .Raw("TPF0")
                       .Str("TSampleForm")
                       .Str("Form1")({0})
                       .Str("TSample")
                       .Str("S1")({0, 0})
                       .Str("TSample")
                       .Str("s1")({0, 0, 0})
                       .V,
                   {"named s1 already exists"}});
  // The byte 0xF1 ahead of the class name is what makes S9 inherited here. There is no ancestor
  // form in which to find it, so the read fails.
  Cases.push_back(
      {"inherited without ancestor",
       TFormBytes().Raw("TPF0").Str("TSampleForm").Str("Form1")({0, 0xF1}).Str("TSample").Str("S9")({0, 0, 0}).V,
       {"Inherited component S9 not found"}});
  {
    // Each TWinControl has an empty property list and the next one as its child, so W0 through W99
    // nest. The expected message names W65 as the component the reader refuses.
    TFormBytes Deep;
    Deep.Raw("TPF0");
    for (int I = 0; I < 100; ++I) Deep.Str("TWinControl").Str("W" + std::to_string(I))({0});
    Cases.push_back({"nesting too deep", Deep.V, {"nested too deeply", "component W65"}});
  }
  return Cases;
}

// Every bad form fails with the right exception naming the place, and what the reader made
// is gone: a created root with everything, or the components created inside a given root.
TEST_F(FormBinary, BadFormsFailWithThePlaceNamedAndLeaveNothingBehind) {
  // Each case is read into a created root and, where allowed, into a given Form that already owns
  // Own.
  for (const TBadCase& C : BadCases()) {
    SCOPED_TRACE(C.Title);
    for (bool GivenRoot : {false, true}) {
      if (GivenRoot && !C.GivenRootToo) continue;
      TSampleForm Form(nullptr);
      auto* Own = new TSample(&Form);
      Own->SetName("Own");
      TMemoryStream S = StreamOf(C.Bytes);
      std::string Message;
      bool NotFound = false;
      try {
        std::unique_ptr<TComponent> Root(TReader(S).ReadRootComponent(GivenRoot ? &Form : nullptr));
        ADD_FAILURE() << "no error";
      } catch (const EClassNotFound& E) {
        Message = E.what();
        NotFound = true;
      } catch (const EReadError& E) {
        Message = E.what();
      }
      EXPECT_EQ(NotFound, C.ClassNotFound);
      for (const std::string& Part : C.MessageParts) EXPECT_NE(Message.find(Part), std::string::npos) << Message;
      // Own is the only TSample still alive, so every sample the reader created was freed, on both
      // paths.
      EXPECT_EQ(LiveSamples, 1) << Message;
      ASSERT_EQ(Form.ComponentCount(), 1);
      EXPECT_EQ(Form.Components(0), Own);
      EXPECT_EQ(Form.First, nullptr);
      // A failed read must not leave the given root or its earlier component in the loading state.
      EXPECT_FALSE(Form.IsLoading());
      EXPECT_FALSE(Own->IsLoading());
    }
  }
}

// Every read is bounded: the form cut short anywhere fails cleanly.
TEST_F(FormBinary, EveryTruncationFailsCleanly) {
  const std::vector<uint8_t> Good = SampleFormBytes();
  // Every prefix shorter than the whole, from zero bytes up, must fail with EReadError both in the
  // reader and in the binary-to-text converter.
  for (size_t Size = 0; Size < Good.size(); ++Size) {
    TMemoryStream S = StreamOf(std::vector<uint8_t>(Good.begin(), Good.begin() + ptrdiff_t(Size)));
    EXPECT_THROW(std::unique_ptr<TComponent>(TReader(S).ReadRootComponent(nullptr)), EReadError) << Size;
    TMemoryStream T = StreamOf(std::vector<uint8_t>(Good.begin(), Good.begin() + ptrdiff_t(Size))), Text;
    EXPECT_THROW(ObjectBinaryToText(T, Text), EReadError) << Size;
  }
  // Created roots were freed on every failure, along with their samples.
  EXPECT_EQ(LiveSamples, 0);
}

// A failure after the fields were bound (in Loaded) clears them again.
TEST_F(FormBinary, FailureInLoadedUnbindsFieldsAndFreesTheComponents) {
  class TFailing : public TSample {
  public:
    using TSample::TSample;
    // Loaded runs only after both components are read and the fields bound, so this throws at the
    // latest stage of reading.
    void Loaded() override { throw EReadError("cannot finish"); }
  };
  static const TClassInfo FailingInfo{"TFailingSample", &TSample::StaticClassInfo()};
  // The factory builds TFailing under its own registered name, with TSample's information as
  // parent.
  RegisterClass(FailingInfo, [](TComponent* Owner) -> TComponent* { return new TFailing(Owner); });
  TFormBytes B;
  B.Raw("TPF0")
      .Str("TSampleForm")
      .Str("Form1")({0})
      .Str("TSample")
      .Str("S1")({0, 0})
      .Str("TFailingSample")
      .Str("S2")({0, 0, 0});
  TSampleForm Form(nullptr);
  TMemoryStream S = StreamOf(B.V);
  try {
    TReader(S).ReadRootComponent(&Form);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& E) {
    EXPECT_NE(std::string(E.what()).find("cannot finish"), std::string::npos);
    EXPECT_NE(std::string(E.what()).find("component S2"), std::string::npos);
  }
  // Even though First and Second were bound before Loaded threw, the given root ends with no
  // components and both fields cleared.
  EXPECT_EQ(Form.ComponentCount(), 0);
  EXPECT_EQ(Form.First, nullptr);
  EXPECT_EQ(Form.Second, nullptr);
  EXPECT_EQ(LiveSamples, 0);
}

// An exception from a component passes out of the reader as the type it was raised as, with
// the place, component and property attached to it as data and in its message.
TEST_F(FormBinary, ReadErrorsKeepTheirTypeAndCarryThePlace) {
  // A type the library cannot know about, used to show that the reader passes any thrown type
  // through unchanged.
  class EOwnFailure : public Exception {
    using Exception::Exception;
  };
  // These are static so that the local class can reach them without a capture. Each case assigns
  // Fail before reading.
  static std::function<void()> Fail;
  static const TClassInfo* ThrowingInfo = nullptr;
  class TThrowing : public TSample {
  public:
    using TSample::TSample;
    // Points the reader at Info, which adds Note. It goes through ThrowingInfo because Info is
    // defined after the class.
    const TClassInfo& ClassInfo() const override { return *ThrowingInfo; }
    void SetNote(const std::string&) { Fail(); }
  };
  // Note reads through Text but is set through SetNote, which throws whatever Fail throws.
  static const TClassInfo Info{"TThrowingSample",
                               &TSample::StaticClassInfo(),
                               {props::String<TThrowing>("Note", &TThrowing::Text, &TThrowing::SetNote)}};
  ThrowingInfo = &Info;
  RegisterClass(Info, [](TComponent* Owner) -> TComponent* { return new TThrowing(Owner); });
  TFormBytes B;
  // Offsets: signature 4, "TSampleForm" 12, "Form1" 6, the zero 1, "TThrowingSample" 16 and "S1" 3
  // make 42. "Note" adds 5, so its value starts at byte 47.
  B.Raw("TPF0")
      .Str("TSampleForm")
      .Str("Form1")({0})
      .Str("TThrowingSample")
      .Str("S1")
      .Str("Note")({6})
      .Str("x")({0, 0, 0});
  const std::vector<std::pair<std::function<void()>, const std::type_info*>> Cases = {
      {[] { TResourceStream("NO SUCH RESOURCE"); }, &typeid(EResNotFound)},
      {[] { throw EInvalidGraphic("bad image"); }, &typeid(EInvalidGraphic)},
      {[] { throw EOwnFailure("own failure"); }, &typeid(EOwnFailure)},
  };
  for (const auto& [Thrower, Type] : Cases) {
    SCOPED_TRACE(Type->name());
    Fail = Thrower;
    TMemoryStream S = StreamOf(B.V);
    try {
      std::unique_ptr<TComponent>(TReader(S).ReadRootComponent(nullptr));
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      // The exact dynamic type must match, so the reader attaches its context without wrapping the
      // exception in another type.
      EXPECT_EQ(typeid(E), *Type);
      ASSERT_TRUE(E.Context());
      EXPECT_EQ(E.Context()->Place, "byte 47");  // the value of Note
      EXPECT_EQ(E.Context()->Component, "S1");
      EXPECT_EQ(E.Context()->Property, "Note");
      EXPECT_NE(std::string(E.what()).find("(at byte 47, component S1, property Note)"), std::string::npos) << E.what();
    }
  }
  EXPECT_EQ(LiveSamples, 0);
}

// A lenient reader skips the properties, identifiers and inherited components that the
// classes and the root lack, reports each with its kind, and reads everything else; the
// strict reader refuses the first of them.
TEST_F(FormBinary, ALenientReadSkipsWhatTheClassesLackAndReportsIt) {
  // Good entries are mixed with ones the classes lack: unknown and misspelt properties, a dotted
  // name through the non-object Count, unknown identifiers in a colour, an enumeration and a set,
  // and an inherited component with no ancestor. The child Inner is skipped along with that
  // component, so the later reference to Inner has nothing to resolve to.
  const std::string Text =
      "object Form1: TSampleForm\n"
      "  OldCreateOrder = False\n"
      "  object S1: TSample\n"
      "    Anchors = [akLeft, akTop]\n"
      "    Font.Nmae = 'Arial'\n"
      "    Count.Low = 1\n"
      "    Color = clPlaid\n"
      "    Mode = smSometimes\n"
      "    Font.Style = [fsBold, fsWavy]\n"
      "    Count = 3\n"
      "  end\n"
      "  inherited Gone: TSample\n"
      "    Count = 1\n"
      "    object Inner: TSample\n"
      "      Count = 2\n"
      "    end\n"
      "  end\n"
      "  object S2: TSample\n"
      "    Color = clRed\n"
      "    Anchors = [akLeft]\n"
      "    Peer = Inner\n"
      "  end\n"
      "end\n";
  TMemoryStream In = StreamOf(std::vector<uint8_t>(Text.begin(), Text.end())), Binary;
  ObjectTextToBinary(In, Binary);
  Binary.SetPosition(0);
  std::vector<std::pair<TReader::TSkipKind, std::string>> Skipped;
  TReader R(Binary);
  // Setting this handler is what makes the reader lenient. The strict reader below has none and
  // throws at the first unknown entry.
  R.SetOnSkip([&Skipped](TReader::TSkipKind Kind, const std::string& What) { Skipped.emplace_back(Kind, What); });
  TSampleForm Form(nullptr);
  R.ReadRootComponent(&Form);
  using K = TReader;
  // Gone is reported once; its Count and its child Inner get no entries of their own. The missing
  // reference to Inner comes last.
  EXPECT_EQ(Skipped,
            (std::vector<std::pair<TReader::TSkipKind, std::string>>{{K::skProperty, "TSampleForm.OldCreateOrder"},
                                                                     {K::skProperty, "TSample.Anchors"},
                                                                     {K::skProperty, "TSample.Font.Nmae"},
                                                                     {K::skProperty, "TSample.Count.Low"},
                                                                     {K::skIdentifier, "clPlaid"},
                                                                     {K::skIdentifier, "smSometimes"},
                                                                     {K::skIdentifier, "fsWavy"},
                                                                     {K::skInheritedComponent, "Gone"},
                                                                     {K::skProperty, "TSample.Anchors"},
                                                                     {K::skReference, "Inner"}}));
  // Gone was never created, so only S1 and S2 remain.
  ASSERT_EQ(Form.ComponentCount(), 2);
  ASSERT_NE(Form.First, nullptr);
  ASSERT_NE(Form.Second, nullptr);
  EXPECT_EQ(Form.First->Count(), 3);
  // The skipped identifiers leave Color and Mode at their defaults, while Count = 3, which comes
  // after them, is still read.
  EXPECT_EQ(Form.First->Color(), clBlack);
  EXPECT_EQ(Form.First->Mode(), smOff);
  EXPECT_EQ(Form.Second->Color(), clRed);
  EXPECT_EQ(Form.Second->Peer(), nullptr);
  EXPECT_EQ(Form.Name(), "Form1");

  // The same binary is read again, this time without a skip handler.
  Binary.SetPosition(0);
  TSampleForm Strict(nullptr);
  try {
    TReader(Binary).ReadRootComponent(&Strict);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& E) {
    EXPECT_NE(std::string(E.what()).find("Property OldCreateOrder does not exist"), std::string::npos) << E.what();
  }
  // The strict failure leaves the given root without any component.
  EXPECT_EQ(Strict.ComponentCount(), 0);
}

// Forms name classes by name alone: another class under a registered name is refused, the
// same class registered again is not.
TEST_F(FormBinary, AnotherClassUnderARegisteredNameIsRefused) {
  // "tsample" differs from the registered "TSample" only in case, which counts as the same name.
  // The error names the spelling already registered.
  static const TClassInfo Twin{"tsample", &TComponent::StaticClassInfo()};
  try {
    RegisterClass(Twin, [](TComponent* Owner) -> TComponent* { return new TComponent(Owner); });
    ADD_FAILURE() << "registered";
  } catch (const EInvalidOperation& E) {
    EXPECT_NE(std::string(E.what()).find("another class of the name TSample is registered already"), std::string::npos)
        << E.what();
  }
  // The failed attempt leaves the original registration in place.
  EXPECT_EQ(FindClass("TSample"), &TSample::StaticClassInfo());
  EXPECT_NO_THROW(RegisterClass<TSample>());
}

// Extended reals are stored by their fields (significand with its integer bit, sign and
// biased exponent), the same whatever format the host's long double has. The values are
// written by their bits, so that each one is the same number in an x87 extended real and in a
// wider long double (IEEE quad), and reads back unchanged.
TEST(FormExtended, RealsAreStoredByTheirFields) {
  // Each case gives a value, the eight-byte significand with its explicit integer bit, and the two
  // bytes holding the sign bit and the 15-bit biased exponent.
  struct TCase {
    long double Value;
    uint64_t Mantissa;
    uint16_t SignExponent;
  };
  const long double Inf = std::numeric_limits<long double>::infinity();
  // 1.0 is the integer bit alone with exponent 0x3FFF, the bias 16383 meaning 2^0. -2.5 is binary
  // 1.01 times 2^1, so the significand is 0xA000… and the exponent 0x4000, plus the sign bit,
  // gives 0xC000.
  const TCase Cases[] = {
      {1.0L, uint64_t(1) << 63, 0x3FFF},
      {-2.5L, 0xA000000000000000, 0xC000},
      {std::ldexp(0xCCCCCCCCCCCCCCCDp0L, -67), 0xCCCCCCCCCCCCCCCD, 0x3FFB},  // 0.1 as an extended real
      {0.0L, 0, 0},
      {-0.0L, 0, 0x8000},
      {std::ldexp(1.0L, -16445), 1, 0},  // the smallest denormal
      {std::ldexp(0x7FFFFFFFFFFFFFFFp0L, -16445), 0x7FFFFFFFFFFFFFFF, 0},  // the largest denormal
      {std::ldexp(1.0L, -16382), uint64_t(1) << 63, 1},  // the smallest normal
      {std::ldexp(0xFFFFFFFFFFFFFFFFp0L, 16320), UINT64_MAX, 0x7FFE},  // the largest finite
      {Inf, uint64_t(1) << 63, 0x7FFF},
      {-Inf, uint64_t(1) << 63, 0xFFFF},
  };
  for (const TCase& C : Cases) {
    // Converted to double only to label the trace; that is precise enough to tell the cases apart.
    SCOPED_TRACE(double(C.Value));
    uint8_t B[ExtendedSize];
    PutExtendedLE(B, C.Value);
    EXPECT_EQ(GetLE<uint64_t>(B), C.Mantissa);
    EXPECT_EQ(GetLE<uint16_t>(B + 8), C.SignExponent);
    const long double Back = GetExtendedLE(B);
    EXPECT_EQ(Back, C.Value);
    // Needed because -0.0 and 0.0 compare equal, so only the sign bit tells them apart.
    EXPECT_EQ(std::signbit(Back), std::signbit(C.Value));
  }
  // A long double with more bits than the field holds is rounded to the nearest, ties to even:
  // 0.1 has the significand above; one beyond the largest finite is infinite.
  if constexpr (std::numeric_limits<long double>::digits > 64) {
    uint8_t B[ExtendedSize];
    PutExtendedLE(B, 0.1L);
    EXPECT_EQ(GetLE<uint64_t>(B), 0xCCCCCCCCCCCCCCCD);
    EXPECT_EQ(GetLE<uint16_t>(B + 8), 0x3FFB);
    PutExtendedLE(B, std::numeric_limits<long double>::max());
    EXPECT_EQ(GetLE<uint16_t>(B + 8), 0x7FFF);
    EXPECT_EQ(GetLE<uint64_t>(B), uint64_t(1) << 63);
  }
  uint8_t B[ExtendedSize];
  // NaN is checked only by its all-ones exponent and by reading back as NaN; its significand is
  // not compared.
  PutExtendedLE(B, std::numeric_limits<long double>::quiet_NaN());
  EXPECT_EQ(GetLE<uint16_t>(B + 8) & 0x7FFF, 0x7FFF);
  EXPECT_TRUE(std::isnan(GetExtendedLE(B)));
}

}  // namespace
