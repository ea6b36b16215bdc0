// Programs as someone new to the library writes them from the README: forms built in code at
// the screen's scale, controls added and freed while the program runs, forms that name classes
// nobody registered by hand, and the messages for the first mistakes. Each runs at scale 1
// and 2 on the in-memory window system where the scale matters.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/MemoryInput.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/TextForm.h>
#include "support/MemoryApplication.h"
#include "support/RunCommand.h"

using namespace vcl;
using kalot::TKalotButton;

namespace {

// Each test has an application of its own, on a screen of the density it asks for.
class FirstPrograms : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    Application = Fresh.get();
    System = UseMemoryWindowSystem();
    System->SetPixelsPerInch(GetParam());
  }
  void TearDown() override {
    Fresh.reset();
    Application = Global;
  }
  // A measure of the design at the screen's scale.
  int Scaled(int Measure) const { return MulDiv(Measure, GetParam(), DefaultPixelsPerInch); }
  TColor ScreenPixel(const TForm& Form, int X, int Y) const {
    return static_cast<TMemoryWindow*>(Form.NativeWindow())->Screen().Pixel(X, Y);
  }

  TApplication* const Global = Application;
  std::unique_ptr<TApplication> Fresh = std::make_unique<TApplication>(nullptr);
  TMemoryWindowSystem* System = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Scale, FirstPrograms, ::testing::Values(96, 192));

// The README's window: a form, an edit and a dome, all in 96-dpi units.
struct THelloDome {
  TForm* Form;
  TEdit* Edit;
  TKalotButton* Dome;
};

THelloDome BuildHelloDome() {
  auto* Form = new TForm(Application);
  Form->SetCaption("Hello, dome");
  auto* Edit = new TEdit(Form);
  Edit->SetParent(Form);
  Edit->SetBounds(12, 72, 156, 21);
  Edit->SetReadOnly(true);
  auto* Dome = new TKalotButton(Form);
  Dome->SetColorDark(clTeal);
  Dome->Font().SetColor(clWhite);
  Dome->SetCaption("One");
  Dome->SetParent(Form);
  Dome->SetBounds(12, 12, 48, 48);
  Dome->OnClick = [Edit](TObject*) { Edit->SetText("One was clicked"); };
  Application->SetMainForm(Form);
  return {Form, Edit, Dome};
}

// A dome built alone with the given measures, for comparing pictures.
void ExpectSameImages(TKalotButton& Shown, int Size, int BevelWidth, int FontHeight) {
  TKalotButton Built(nullptr);
  Built.SetLoading(true);
  Built.SetBounds(0, 0, Size, Size);
  Built.SetColorDark(clTeal);
  Built.SetBevelWidth(BevelWidth);
  TFont Font;
  Font.Assign(Shown.Font());
  Font.SetHeight(FontHeight);
  Built.SetFont(Font);
  Built.SetCaption(Shown.Caption());
  Built.SetLoading(false);
  Built.RebuildImages();
  EXPECT_EQ(Shown.ImageOut().Surface().Pixels(), Built.ImageOut().Surface().Pixels());
  EXPECT_EQ(Shown.ImageIn().Surface().Pixels(), Built.ImageIn().Surface().Pixels());
}

TEST_P(FirstPrograms, AFormBuiltInCodeOpensAtTheScreensScale) {
  const TKalotButton Defaults(nullptr);
  const THelloDome Hello = BuildHelloDome();
  Hello.Form->Show();
  EXPECT_EQ(Hello.Form->PixelsPerInch(), GetParam());
  EXPECT_EQ(Hello.Form->ClientWidth(), Scaled(320));
  EXPECT_EQ(Hello.Form->ClientHeight(), Scaled(240));
  EXPECT_EQ(Hello.Edit->BoundsRect(), Bounds(Scaled(12), Scaled(72), Scaled(156), Scaled(21)));
  EXPECT_EQ(Hello.Dome->BoundsRect(), Bounds(Scaled(12), Scaled(12), Scaled(48), Scaled(48)));
  EXPECT_EQ(Hello.Edit->Font().Height(), Scaled(Defaults.Font().Height()));
  ExpectSameImages(*Hello.Dome, Scaled(48), Scaled(Defaults.BevelWidth()), Scaled(Defaults.Font().Height()));
  // What the window shows is the form at that size.
  const auto* Window = static_cast<TMemoryWindow*>(Hello.Form->NativeWindow());
  EXPECT_EQ(Window->Screen().Width(), Scaled(320));
}

TEST_P(FirstPrograms, WithoutScaledAFormKeepsTheScreensPixels) {
  const THelloDome Hello = BuildHelloDome();
  Hello.Form->SetScaled(false);
  Hello.Form->Show();
  EXPECT_EQ(Hello.Form->ClientWidth(), 320);
  EXPECT_EQ(Hello.Dome->BoundsRect(), Bounds(12, 12, 48, 48));
}

// Controls made in a handler of a shown form are in the same units as the form's design,
// whichever order the program sets parent and bounds in, and match their neighbours.
TEST_P(FirstPrograms, AControlAddedToAShownFormTakesItsScale) {
  const TKalotButton Defaults(nullptr);
  const THelloDome Hello = BuildHelloDome();
  TKalotButton* ParentFirst = nullptr;
  TButton* BoundsFirst = nullptr;
  Hello.Dome->OnClick = [&](TObject*) {
    ParentFirst = new TKalotButton(Hello.Form);
    ParentFirst->SetParent(Hello.Form);
    ParentFirst->SetBounds(72, 12, 48, 48);
    ParentFirst->SetColorDark(clTeal);
    ParentFirst->Font().SetColor(clWhite);
    ParentFirst->SetCaption("One");
    auto* Panel = new TPanel(Hello.Form);
    Panel->SetBounds(132, 12, 100, 50);
    BoundsFirst = new TButton(Hello.Form);
    BoundsFirst->SetBounds(5, 5, 75, 25);
    BoundsFirst->SetParent(Panel);
    Panel->SetParent(Hello.Form);
  };
  Hello.Form->Show();
  PostClick(*System, *Hello.Dome);
  Application->ProcessMessages();
  ASSERT_NE(ParentFirst, nullptr);
  EXPECT_EQ(ParentFirst->BoundsRect(), Bounds(Scaled(72), Scaled(12), Scaled(48), Scaled(48)));
  ExpectSameImages(*ParentFirst, Scaled(48), Scaled(Defaults.BevelWidth()), Scaled(Defaults.Font().Height()));
  // Scaled once, with the panel that holds it.
  EXPECT_EQ(BoundsFirst->BoundsRect(), Bounds(Scaled(5), Scaled(5), Scaled(75), Scaled(25)));
  EXPECT_EQ(BoundsFirst->Parent()->BoundsRect(), Bounds(Scaled(132), Scaled(12), Scaled(100), Scaled(50)));
  // On the screen: the new dome's centre shows its caption's dome, not the form's face.
  EXPECT_NE(ScreenPixel(*Hello.Form, Scaled(72) + 2 * GetParam() / 96, Scaled(36)), ColorToRGB(clBtnFace));
}

// The classic button's frame has lines of the scale's width: outside in, highlight and face
// at the top left, black and shadow at the bottom right.
TEST_P(FirstPrograms, TheClassicButtonsFrameScales) {
  auto* Form = new TForm(Application);
  auto* Button = new TButton(Form);
  Button->SetParent(Form);
  Button->SetBounds(10, 10, 75, 25);
  Button->SetTabStop(false);
  Form->Show();
  const int Line = GetParam() / 96;
  const int Left = Button->Left(), Top = Button->Top(), Right = Left + Button->Width() - 1,
            Bottom = Top + Button->Height() - 1;
  for (int I = 0; I < 2 * Line; ++I) {
    SCOPED_TRACE(I);
    const bool Outer = I < Line;
    EXPECT_EQ(ScreenPixel(*Form, Left + I, Top + Button->Height() / 2), ColorToRGB(Outer ? clBtnHighlight : clBtnFace));
    EXPECT_EQ(ScreenPixel(*Form, Right - I, Top + Button->Height() / 2), ColorToRGB(Outer ? clBlack : clBtnShadow));
    EXPECT_EQ(ScreenPixel(*Form, Left + Button->Width() / 2, Bottom - I), ColorToRGB(Outer ? clBlack : clBtnShadow));
  }
}

// A control freed while idle, while held, or by its own click handler leaves the next frame
// showing the form's face where it was.
TEST_P(FirstPrograms, AFreedControlIsGoneFromTheNextFrame) {
  const std::vector<std::pair<const char*, std::function<void(TKalotButton*)>>> Cases{
      {"idle", [](TKalotButton* Dome) { delete Dome; }},
      {"held",
       [this](TKalotButton* Dome) {
         PostPress(*System, *Dome);
         Application->ProcessMessages();
         delete Dome;
       }},
      {"from its own OnClick",
       [this](TKalotButton* Dome) {
         Dome->OnClick = [](TObject* Sender) { delete Sender; };
         PostClick(*System, *Dome);
       }},
  };
  for (const auto& [Name, Free] : Cases) {
    SCOPED_TRACE(Name);
    const THelloDome Hello = BuildHelloDome();
    Hello.Form->Show();
    const int X = Hello.Dome->Left() + Hello.Dome->Width() / 2, Y = Hello.Dome->Top() + Hello.Dome->Height() / 2;
    ASSERT_NE(ScreenPixel(*Hello.Form, X, Y), ColorToRGB(clBtnFace));
    Free(Hello.Dome);
    Application->ProcessMessages();
    EXPECT_EQ(ScreenPixel(*Hello.Form, X, Y), ColorToRGB(clBtnFace));
    // A release after the press reaches the form, not the freed button.
    System->PostEvent(weMouseUp, X, Y);
    Application->ProcessMessages();
    delete Hello.Form;
  }
}

// A form file without PixelsPerInch is a 96-dpi design, and it reads with the dome and the
// label registered by nothing but their headers.
TEST_P(FirstPrograms, AFormFileWithoutPixelsPerInchIsA96DpiDesign) {
  const std::string Text =
      "object Counter: TForm\n"
      "  ClientWidth = 150\n  ClientHeight = 100\n"
      "  object Dome: TKalotButton\n    Left = 8\n    Top = 8\n    Width = 40\n    Height = 40\n  end\n"
      "  object Count: TLabel\n    Left = 60\n    Top = 20\n    Caption = '0'\n  end\n"
      "end\n";
  TMemoryStream In, Binary;
  In.WriteBuffer(Text.data(), int64_t(Text.size()));
  In.SetPosition(0);
  ObjectTextToBinary(In, Binary);
  Binary.SetPosition(0);
  auto* Form = new TForm(Application);
  TReader(Binary).ReadRootComponent(Form);
  EXPECT_EQ(Form->ClientWidth(), Scaled(150));
  const auto* Dome = dynamic_cast<TKalotButton*>(Form->FindComponent("Dome"));
  ASSERT_NE(Dome, nullptr);
  EXPECT_EQ(Dome->BoundsRect(), Bounds(Scaled(8), Scaled(8), Scaled(40), Scaled(40)));
  EXPECT_EQ(Form->FindComponent("Count")->ClassName(), "TLabel");
}

// A caption of two lines shows as two lines, each centred, in the dome and the classic button:
// the rows that hold text form two bands of equal height.
std::vector<std::pair<int, int>> TextBands(const std::function<bool(int X, int Y)>& IsText, const TRect& Area) {
  std::vector<std::pair<int, int>> Bands;
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    bool Text = false;
    for (int X = Area.Left; X < Area.Right && !Text; ++X) Text = IsText(X, Y);
    if (!Text) continue;
    if (!Bands.empty() && Bands.back().second == Y) ++Bands.back().second;
    else Bands.push_back({Y, Y + 1});
  }
  return Bands;
}

TEST_P(FirstPrograms, ALineBreakInACaptionGivesTwoCentredLines) {
  auto* Form = new TForm(Application);
  auto* Dome = new TKalotButton(Form);
  Dome->SetColorDark(clBlack);
  Dome->SetColorBright(clBlack);
  Dome->SetBevelOuter(kalot::kbNone);
  Dome->Font().SetColor(clWhite);
  Dome->SetCaption("II\r\nII");
  Dome->SetParent(Form);
  Dome->SetBounds(0, 0, 64, 64);
  auto* Button = new TButton(Form);
  Button->SetParent(Form);
  Button->SetBounds(70, 0, 75, 50);
  Button->SetTabStop(false);
  Button->SetCaption("II\nII");
  Form->Show();
  const TSurface& Image = Dome->ImageOut().Surface();
  const auto DomeBands =
      TextBands([&](int X, int Y) { return Image.Pixel(X, Y) != 0; }, {Scaled(16), Scaled(8), Scaled(48), Scaled(56)});
  const auto ButtonBands = TextBands([&](int X, int Y) { return ScreenPixel(*Form, X, Y) != ColorToRGB(clBtnFace); },
                                     {Button->Left() + Scaled(20), Scaled(4), Button->Left() + Scaled(55), Scaled(46)});
  // The lines lie one line height apart.
  TBitmap Measure;
  for (const auto& [Bands, Font] : {std::pair{DomeBands, &Dome->Font()}, std::pair{ButtonBands, &Button->Font()}}) {
    ASSERT_EQ(Bands.size(), 2u);
    EXPECT_EQ(Bands[0].second - Bands[0].first, Bands[1].second - Bands[1].first);
    Measure.Canvas().Font.Assign(*Font);
    EXPECT_EQ(Bands[1].first - Bands[0].first, Measure.Canvas().TextHeight("II"));
  }
}

// A disabled dome looks enabled unless it is asked to show it; then every other pixel of the
// dome is grey.
TEST_P(FirstPrograms, ADisabledDomeLooksEnabledUnlessItShowsIt) {
  const THelloDome Hello = BuildHelloDome();
  Hello.Form->Show();
  const int X = Hello.Dome->Left() + Hello.Dome->Width() / 2 + 1, Y = Hello.Dome->Top() + Hello.Dome->Height() / 2;
  const int Left = Hello.Dome->Left() + Hello.Dome->Width() / 4;
  const TColor Shown = ScreenPixel(*Hello.Form, X, Y), NextShown = ScreenPixel(*Hello.Form, X + 1, Y);
  const TColor LeftShown = ScreenPixel(*Hello.Form, Left, Y);
  Hello.Dome->SetEnabled(false);
  Application->ProcessMessages();
  EXPECT_EQ(ScreenPixel(*Hello.Form, X, Y), Shown);
  EXPECT_EQ(ScreenPixel(*Hello.Form, X + 1, Y), NextShown);
  Hello.Dome->SetShowDisabled(true);
  Application->ProcessMessages();
  const int DX = X - Hello.Dome->Left(), DY = Y - Hello.Dome->Top();
  const bool Veiled = (DX + DY) % 2 == 0;
  EXPECT_EQ(ScreenPixel(*Hello.Form, X, Y), Veiled ? ColorToRGB(clBtnShadow) : Shown);
  EXPECT_EQ(ScreenPixel(*Hello.Form, X + 1, Y), Veiled ? NextShown : ColorToRGB(clBtnShadow));
  Hello.Dome->SetEnabled(true);
  Application->ProcessMessages();
  EXPECT_EQ(ScreenPixel(*Hello.Form, Left, Y), LeftShown);
}

TEST(FirstProgramsMistakes, RunWithoutAMainFormSaysWhatToCall) {
  TApplication* Saved = Application;
  {
    TApplication Fresh(nullptr);
    Application = &Fresh;
    Fresh.SetWindowSystem(std::make_unique<TMemoryWindowSystem>());
    try {
      Fresh.Run();
      ADD_FAILURE() << "Run returned";
    } catch (const EInvalidOperation& E) {
      const std::string What = E.what();
      EXPECT_NE(What.find("SetMainForm"), std::string::npos) << What;
      EXPECT_NE(What.find("CreateForm"), std::string::npos) << What;
    }
  }
  Application = Saved;
}

TEST(FirstProgramsMistakes, WebColoursAreColours) {
  EXPECT_EQ(StringToColor("#ff0000"), clRed);
  EXPECT_EQ(StringToColor("#008080"), clTeal);
  EXPECT_EQ(StringToColor("$00808000"), clTeal);
  for (const char* Bad : {"#ff00", "#ff00000", "#gg0000", "#-f0000"})
    EXPECT_THROW(StringToColor(Bad), EConvertError) << Bad;
}

// A form with a published method and a published field, for the messages about both.
class TProbeForm : public TForm {
  KALOT_DECLARE_CLASS_INFO(TProbeForm)
public:
  using TForm::TForm;
  TButton* Ok = nullptr;
  void OkClick(TObject*) {}
};

const TClassInfo& TProbeForm::StaticClassInfo() {
  static const TClassInfo Info{"TProbeForm",
                               &TForm::StaticClassInfo(),
                               {},
                               {{"OkClick",
                                 [](TObject* Self) -> TNotifyEvent {
                                   return [Self](TObject* Sender) { static_cast<TProbeForm*>(Self)->OkClick(Sender); };
                                 }}},
                               {{"Ok", [](TObject* Self, TComponent* C) {
                                   auto* Button = dynamic_cast<TButton*>(C);
                                   static_cast<TProbeForm*>(Self)->Ok = Button;
                                   return Button != nullptr || C == nullptr;
                                 }}}};
  return Info;
}

// Each fault in a form file is named at its own line and column, with the name meant when a
// known one is close.
TEST(FirstProgramsMistakes, FormFileFaultsAreNamedWhereTheyAreWithTheNameMeant) {
  const struct {
    const char* Body;
    const char* Expected;
  } Cases[] = {
      {"  object Ok: TButton\n    Captoin = 'OK'\n  end\n", "Property Captoin does not exist: did you mean Caption?"},
      {"  object Ok: TButton\n    Fnot.Color = clRed\n  end\n",
       "Property Fnot.Color does not exist: did you mean Font.Color?"},
      {"  object Ok: TButton\n    Font.Colr = clRed\n  end\n",
       "Property Font.Colr does not exist: did you mean Font.Color?"},
      {"  object Ok: TButton\n    Caption = 'OK'\n  end\n  object D: TKalotButon\n  end\n",
       "Class TKalotButon not found: did you mean TKalotButton?"},
      {"  object G: TGadget\n  end\n", "vcl::RegisterClass<TGadget>()"},
      {"  object Ok: TButton\n    OnClick = OkClik\n  end\n",
       "Method OkClik not found in TProbeForm: did you mean OkClick?"},
      // The field Ok is a TButton: the object of another class is named on its own line.
      {"  Caption = 'x'\n  object Ok: TKalotButton\n    Left = 1\n  end\n",
       "Field Ok of TProbeForm cannot hold a TKalotButton (at line 3, column 3, component Ok)"},
      // The file ends inside the form: the 'end' at column 1 was the form's, so Ok lacks its own.
      {"  object Ok: TButton\n    Caption = 'OK'\n    object Two: TButton\n    end\n",
       "The file ends inside object Ok: TButton (line 2, column 3), which has no 'end' at line 7, column 1"},
      // What other formats write, answered with what this one takes.
      {"  Color = #808000\n",
       "Colours are written $00BBGGRR in a form: #808000 is $00008080; #N is the code of a "
       "character in a string at line 2, column 11"},
      {"  // the main form\n", "Comments are not part of the form format: remove what '//' starts at line 2, column 3"},
      {"  Caption = \"Hi\"\n",
       "Strings are written in single quotes in a form: 'text', with '' for a quote inside it at line 2, column 13"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Body);
    const std::string Text = std::string("object Probe: TProbeForm\n") + C.Body + "end\n";
    TProbeForm Form(nullptr);
    try {
      TMemoryStream In, Binary;
      In.WriteBuffer(Text.data(), int64_t(Text.size()));
      In.SetPosition(0);
      TTextSourceMap Map;
      ObjectTextToBinary(In, Binary, &Map);
      Binary.SetPosition(0);
      TReader Reader(Binary);
      Reader.SetPositionText([&Map](int64_t Offset) { return TextPositionOf(Map, Offset); });
      Reader.ReadRootComponent(&Form);
      ADD_FAILURE() << "read";
    } catch (const Exception& E) {
      EXPECT_NE(std::string(E.what()).find(C.Expected), std::string::npos) << E.what();
    }
  }
}

TEST(FirstProgramsMistakes, OneOutputForBothImagesIsRefused) {
  const TCommandRun Run =
      RunCommand(BuiltProgram("tools/kalot-render"), {"--size", "9x9", "--out-released", "-", "--out-pressed", "-"});
  EXPECT_NE(Run.Status, 0);
  EXPECT_NE(Run.Err.find("is the output of --out-released too"), std::string::npos) << Run.Err;
  EXPECT_TRUE(Run.Out.empty());
}

}  // namespace
