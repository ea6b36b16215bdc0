// Dome buttons in forms: the order and encoding of their stored properties and images, the
// round trip through a form, bad image data, and the kalot-form tool that converts forms and
// stores the images a form designer would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <kalot/vcl/streaming/Filer.h>
#include "support/FormBytes.h"
#include <kalot/KalotBtn.h>
#include <kalot/Version.h>
#include "support/KalotBtnTestAccess.h"
#include "support/RunCommand.h"
#include <kalot/vcl/streaming/TextForm.h>
#include <kalot/vcl/graphics/Graphics.h>

using namespace vcl;
using namespace kalot;

namespace {

namespace fs = std::filesystem;

// The base fixture adds nothing; KalotFormTool derives from it to add a scratch directory and the
// tool runner.
class KalotForm : public ::testing::Test {};

// Form1 with a keypad key and a disabled option button, set up in code as a designer would.
std::unique_ptr<TWinControl> ButtonForm() {
  // The form is the owner of both buttons; the key is created first, so it is Components(0) in the
  // tests that cast it.
  auto Form = std::make_unique<TWinControl>(nullptr);
  Form->SetName("Form1");
  Form->SetBounds(0, 0, 136, 218);
  auto* Key = new TKalotButton(Form.get());
  Key->SetName("KalotButton10");
  Key->SetParent(Form.get());
  Key->SetTag(1);
  Key->SetBounds(5, 37, 25, 25);
  // The key has a one-digit caption and the option none, and PropertyNames shows that the option
  // then stores no Caption line.
  Key->SetCaption("1");
  Key->SetColorDark(clTeal);
  Key->SetBevelWidth(2);
  Key->SetBorderColor(0x505050);
  TFont F;
  F.SetColor(clBlack);
  F.SetHeight(-12);
  F.SetName("Arial");
  Key->SetFont(F);
  // Only the handler's name is set; the written form stores OnClick = OnDigitClick with no method
  // behind it.
  Key->SetMethodName("OnClick", "OnDigitClick");
  auto* Option = new TKalotButton(Form.get());
  Option->SetName("KalotButton3");
  Option->SetParent(Form.get());
  Option->SetBounds(81, 164, 17, 17);
  Option->SetHint("White");
  Option->SetBorderStyle(bsSingle);
  Option->SetEnabled(false);
  Option->SetGroupIndex(1);
  // Disabled, pressed and in group 1, so Enabled = False and Pressed = True appear in the text
  // form.
  Option->SetPressed(true);
  return Form;
}

// The root and everything it owns, as binary form bytes.
std::vector<uint8_t> Write(TComponent& Root) {
  TMemoryStream S;
  TWriter(S).WriteRootComponent(Root);
  return S.Bytes();
}

// Converts binary form bytes into the text form that PropertyNames and the line checks search.
std::string Text(const std::vector<uint8_t>& Binary) {
  TMemoryStream In = StreamOf(Binary), Out;
  ObjectBinaryToText(In, Out);
  return std::string(Out.Bytes().begin(), Out.Bytes().end());
}

// Bytes is taken by value and moved into the stream. With KeepUnbound true the reader keeps
// handler names, so OnDigitClick survives a read and a rewrite gives the same bytes.
std::unique_ptr<TComponent> Read(std::vector<uint8_t> Bytes, bool KeepUnbound = true) {
  TMemoryStream S = StreamOf(std::move(Bytes));
  TReader R(S);
  R.SetKeepUnboundMethods(KeepUnbound);
  return std::unique_ptr<TComponent>(R.ReadRootComponent(nullptr));
}

// The names in the property lines of one component's block of a text form.
std::vector<std::string> PropertyNames(const std::string& FormText, const std::string& Component) {
  // The component must appear in FormText: otherwise find gives npos and substr throws
  // std::out_of_range. The object line itself is skipped next.
  std::istringstream In(FormText.substr(FormText.find("object " + Component + ":")));
  std::string Line;
  std::getline(In, Line);
  std::vector<std::string> Names;
  // Stops at the component's own end or at a nested object, whichever comes first.
  while (std::getline(In, Line) && Line.find(" end") == std::string::npos && Line.find("object ") == std::string::npos)
    if (size_t Eq = Line.find(" = "); Eq != std::string::npos && Line[4] != ' ')
      Names.push_back(Line.substr(4, Eq - 4));
  return Names;
}

// The count stored in front of a button's image, and the bytes after it.
std::vector<uint8_t> StoredImage(const std::vector<uint8_t>& Form, const std::string& Name, size_t Occurrence = 0) {
  // The search key is the property name as the form encodes it followed by the vaBinary type byte,
  // so the name appearing without binary data does not match.
  std::vector<uint8_t> Key = TFormBytes().Str(Name)({vaBinary}).V;
  auto It = Form.begin();
  // Each match before Occurrence is stepped past and the search goes on; Occurrence 1 of ImageIn
  // is the second button's pressed image.
  for (size_t I = 0;; ++I, It += ptrdiff_t(Key.size())) {
    It = std::search(It, Form.end(), Key.begin(), Key.end());
    // A name with fewer than Occurrence + 1 matches gives an empty vector.
    if (It == Form.end()) return {};
    if (I == Occurrence) break;
  }
  const size_t At = size_t(It - Form.begin()) + Key.size();
  // Four bytes, lowest first; the top byte is widened to uint32_t before the shift so a set top
  // bit does not land in the sign of an int. Stored bytes A2 07 00 00 give 0x07A2 = 1954.
  const uint32_t Count = Form[At] | (Form[At + 1] << 8) | (Form[At + 2] << 16) | (uint32_t(Form[At + 3]) << 24);
  // Exactly Count bytes after the four count bytes are returned.
  return std::vector<uint8_t>(Form.begin() + ptrdiff_t(At + 4), Form.begin() + ptrdiff_t(At + 4 + Count));
}

// The key stores Tag, Caption and OnClick where the option stores Hint and Enabled; both lists end
// with the two images after every other property.
TEST_F(KalotForm, ButtonStoresItsPropertiesInDeclaredOrderThenBothImages) {
  auto Form = ButtonForm();
  const std::vector<uint8_t> Binary = Write(*Form);
  const std::string FormText = Text(Binary);
  EXPECT_EQ(
      PropertyNames(FormText, "KalotButton10"),
      (std::vector<std::string>{"Tag",         "Left",       "Top",          "Width",       "Height",      "AllowAllUp",
                                "BevelInner",  "BevelOuter", "BevelWidth",   "BorderColor", "BorderStyle", "Caption",
                                "ColorBright", "ColorDark",  "Font.Charset", "Font.Color",  "Font.Height", "Font.Name",
                                "Font.Style",  "GroupIndex", "OnClick",      "Pressed",     "ImageOut",    "ImageIn"}));
  EXPECT_EQ(
      PropertyNames(FormText, "KalotButton3"),
      (std::vector<std::string>{"Left",       "Top",        "Width",        "Height",      "Hint",        "AllowAllUp",
                                "BevelInner", "BevelOuter", "BevelWidth",   "BorderColor", "BorderStyle", "ColorBright",
                                "ColorDark",  "Enabled",    "Font.Charset", "Font.Color",  "Font.Height", "Font.Name",
                                "Font.Style", "GroupIndex", "Pressed",      "ImageOut",    "ImageIn"}));
  // AllowAllUp, GroupIndex and a false Pressed are stored though they hold their defaults, while
  // Enabled appears only for the disabled option. BorderColor 0x505050 is written in decimal: 80 *
  // 65536 + 80 * 256 + 80 = 5263440.
  for (const char* Line : {"    AllowAllUp = False\n", "    GroupIndex = 0\n", "    Pressed = False\n",
                           "    BorderColor = 5263440\n", "    ColorDark = clTeal\n", "    OnClick = OnDigitClick\n",
                           "    Enabled = False\n", "    Pressed = True\n", "    Font.Style = []\n"})
    EXPECT_NE(FormText.find(Line), std::string::npos) << Line;

  // Each image: type 0x0A, a count of 54 + P * H, then the bitmap file itself.
  auto* Key = static_cast<TKalotButton*>(Form->Components(0));
  TMemoryStream Out;
  Key->ImageOut().SaveToStream(Out);
  const std::vector<uint8_t> Stored = StoredImage(Binary, "ImageOut");
  // For a 25 by 25 image P is 76, the 75 bytes of three per pixel rounded up to a multiple of 4,
  // so the count is 54 + 76 * 25 = 1954; the stored bytes are exactly what SaveToStream writes.
  EXPECT_EQ(Stored.size(), 1954u);
  EXPECT_EQ(Stored, Out.Bytes());
  // For 17 pixels P is 51 rounded up to 52, giving 54 + 52 * 17 = 938; Occurrence 1 skips the
  // key's own ImageIn.
  EXPECT_EQ(StoredImage(Binary, "ImageIn", 1).size(), 938u);  // the 17 by 17 option's pressed image
}

TEST_F(KalotForm, ButtonsReadBackWithTheirStoredImagesAndProperties) {
  auto Form = ButtonForm();
  auto* Key = static_cast<TKalotButton*>(Form->Components(0));
  // A mark that building would not make: the images must come from the form.
  TKalotButtonTestAccess(*Key).ImageOut().Surface().SetPixel(0, 0, 0x123456);
  TKalotButtonTestAccess(*Key).ImageIn().Surface().SetPixel(24, 24, 0x654321);
  const std::vector<uint8_t> Binary = Write(*Form);

  auto Root = Read(Binary);
  auto* RKey = dynamic_cast<TKalotButton*>(Root->FindComponent("KalotButton10"));
  auto* ROption = dynamic_cast<TKalotButton*>(Root->FindComponent("KalotButton3"));
  ASSERT_TRUE(RKey && ROption);
  // The read images equal the written ones pixel for pixel, marks included.
  EXPECT_EQ(RKey->ImageOut().Surface().Pixels(), Key->ImageOut().Surface().Pixels());
  EXPECT_EQ(RKey->ImageIn().Surface().Pixels(), Key->ImageIn().Surface().Pixels());
  EXPECT_EQ(RKey->ImageOut().Surface().Pixel(0, 0), 0x123456u);
  EXPECT_EQ(RKey->ImageIn().Width(), 25);
  // Same size as read, so nothing is rebuilt and the mark at 0,0 is still there.
  RKey->SetBounds(RKey->Left(), RKey->Top(), 25, 25);  // the size it was read at: nothing is built
  EXPECT_EQ(RKey->ImageOut().Surface().Pixel(0, 0), 0x123456u);
  EXPECT_EQ(RKey->Parent(), Root.get());
  EXPECT_EQ(RKey->Caption(), "1");
  EXPECT_EQ(RKey->Font(), Key->Font());
  EXPECT_EQ(RKey->MethodName("OnClick"), "OnDigitClick");
  EXPECT_FALSE(ROption->Enabled());
  EXPECT_TRUE(ROption->Pressed());
  EXPECT_EQ(ROption->GroupIndex(), 1);
  // The option's pressed image comes back at its own 17 pixel width.
  EXPECT_EQ(ROption->ImageIn().Width(), 17);
  // Every stored property and image comes back: writing again gives the same bytes.
  EXPECT_EQ(Write(*Root), Binary);
}

// A form written by hand stores no images: each dome builds its own once the form is read, at
// its own size and look, as if it had been set up in code.
TEST_F(KalotForm, ButtonsWithoutStoredImagesBuildThemWhenTheFormIsRead) {
  // Only sizes and a few looks are given; there are no ImageOut or ImageIn lines.
  const std::string FormText =
      "object Form1: TWinControl\n"
      "  object Big: TKalotButton\n"
      "    Width = 40\n"
      "    Height = 30\n"
      "    ColorDark = clTeal\n"
      "    Caption = 'Go'\n"
      "    Font.Color = clRed\n"
      "  end\n"
      "  object Small: TKalotButton\n"
      "    Width = 17\n"
      "    Height = 17\n"
      "  end\n"
      "end\n";
  TMemoryStream Text, Binary;
  Text.WriteBuffer(FormText.data(), int64_t(FormText.size()));
  // Rewinds to the start so the converter reads the text just written.
  Text.SetPosition(0);
  ObjectTextToBinary(Text, Binary);
  auto Root = Read(Binary.Bytes());
  auto* Big = dynamic_cast<TKalotButton*>(Root->FindComponent("Big"));
  auto* Small = dynamic_cast<TKalotButton*>(Root->FindComponent("Small"));
  ASSERT_TRUE(Big && Small);

  // A button set up in code with the same properties; its final SetBounds builds the images the
  // read button must match pixel for pixel.
  TKalotButton Expected(nullptr);
  Expected.SetColorDark(clTeal);
  Expected.SetCaption("Go");
  Expected.Font().SetColor(clRed);
  Expected.SetBounds(0, 0, 40, 30);
  EXPECT_EQ(Big->ImageOut().Surface().Pixels(), Expected.ImageOut().Surface().Pixels());
  EXPECT_EQ(Big->ImageIn().Surface().Pixels(), Expected.ImageIn().Surface().Pixels());
  // The small button builds at its own 17 by 17 size, not at the big one's.
  EXPECT_EQ(Small->ImageOut().Width(), 17);
  EXPECT_EQ(Small->ImageIn().Height(), 17);
}

TEST_F(KalotForm, EmptyImagesAreStoredAsZeroCountsAndReadBackEmpty) {
  TWinControl Form(nullptr);
  Form.SetName("Form1");
  // This button never gets a size, so both its images are empty, as the defaults test shows for a
  // new button.
  auto* B = new TKalotButton(&Form);
  B->SetName("B");
  const std::vector<uint8_t> Binary = Write(Form);
  // Each empty image is the name, the type 10 of the 0x0A comment above and a zero count in four
  // bytes; a single 0 byte follows, and the form has two more bytes after this tail.
  const std::vector<uint8_t> Tail =
      TFormBytes().Str("ImageOut")({10, 0, 0, 0, 0}).Str("ImageIn")({10, 0, 0, 0, 0})({0}).V;
  ASSERT_GE(Binary.size(), Tail.size() + 2);
  EXPECT_TRUE(std::equal(Tail.begin(), Tail.end(), Binary.end() - ptrdiff_t(Tail.size() + 2)));
  auto Root = Read(Binary);
  auto* R = static_cast<TKalotButton*>(Root->Components(0));
  EXPECT_TRUE(R->ImageOut().Empty());
  EXPECT_TRUE(R->ImageIn().Empty());
}

TEST_F(KalotForm, BadStoredImagesFailNamingButtonAndProperty) {
  // Builds a binary form by hand with one button of width 25, then ImageOut with the given value
  // bytes.
  const auto Form = [](std::initializer_list<int> Value) {
    return TFormBytes()
        .Raw("TPF0")
        .Str("TWinControl")
        .Str("Form1")({0})
        .Str("TKalotButton")
        .Str("KalotButton1")
        .Str("Width")({2, 25})
        .Str("ImageOut")(Value)({0, 0, 0})
        .V;
  };
  try {
    // Type 2 followed by one byte is an integer, as the Width value shows, so 5 is found where
    // binary data is needed.
    Read(Form({2, 5}));
    ADD_FAILURE() << "no error";
  } catch (const EReadError& E) {
    // The offset counts each Str as a length byte plus its text: 4 + 12 + 6 + 1 + 13 + 13 + 6 + 2
    // + 9 = 66, where the ImageOut value starts.
    EXPECT_EQ(std::string(E.what()),
              "Binary data expected for ImageOut, found the integer 5 (at byte 66, component KalotButton1, "
              "property ImageOut)");
  }
  TWinControl Given(nullptr);
  try {
    // A well-formed count of 4 over bytes that are no bitmap: reading gets through the form format
    // and fails in the graphic.
    TMemoryStream S = StreamOf(Form({10, 4, 0, 0, 0, 'X', 'X', 0, 0}));
    // Reading into an existing root, so what it holds after the failure can be checked.
    TReader(S).ReadRootComponent(&Given);
    ADD_FAILURE() << "no error";
  } catch (const EInvalidGraphic& E) {
    const std::string M = E.what();
    EXPECT_NE(M.find("(at byte 66, component KalotButton1, property ImageOut)"), std::string::npos) << M;
  }
  // After the failed read the given root holds no component and no control: the half-read button
  // is not left behind.
  EXPECT_EQ(Given.ComponentCount(), 0);
  EXPECT_EQ(Given.ControlCount(), 0);
}

// ---- The tool ------------------------------------------------------------------------------

class KalotFormTool : public KalotForm {
protected:
  void SetUp() override {
    KalotForm::SetUp();
    // A directory per process id, so test runs side by side do not share files; TearDown removes
    // it with everything in it.
    Dir = fs::temp_directory_path() / ("kalot-form-test-" + std::to_string(getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  // Content is written in text mode; Get and GetBytes read it back as raw bytes.
  void Put(const std::string& Name, const std::string& Content) const { std::ofstream(Path(Name)) << Content; }
  std::string Get(const std::string& Name) const {
    std::ifstream In(Path(Name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }
  std::vector<uint8_t> GetBytes(const std::string& Name) const {
    const std::string S = Get(Name);
    return std::vector<uint8_t>(S.begin(), S.end());
  }
  // Runs kalot-form with the words of Args; the exit status, with stdout and stderr in Out and Err.
  int Run(const std::string& Args, int FileSizeLimit = 0) {
    // Args is split at whitespace, so no path may contain a space. FileSizeLimit goes to
    // RunCommand unchanged; runs without a limit pass 0.
    std::istringstream Words(Args);
    const TCommandRun R =
        RunCommand(BuiltProgram("tools/kalot-form"),
                   {std::istream_iterator<std::string>(Words), std::istream_iterator<std::string>()}, FileSizeLimit);
    Out = R.Out;
    Err = R.Err;
    return R.Status;
  }

  fs::path Dir;
  std::string Out, Err;
};

// Three buttons: the 25 by 25 key, a 59 by 25 button with both bevels, and the 17 by 17 pressed
// option; no images are stored.
const char* const KeypadText =
    "object Form1: TWinControl\n"
    "  Width = 136\n"
    "  Height = 218\n"
    "  object KalotButton10: TKalotButton\n"
    "    Tag = 1\n    Left = 5\n    Top = 37\n    Width = 25\n    Height = 25\n"
    "    BevelWidth = 2\n    BorderColor = 5263440\n    Caption = '1'\n    ColorDark = clTeal\n"
    "    Font.Color = clBlack\n    Font.Height = -12\n    Font.Name = 'Arial'\n"
    "    OnClick = OnDigitClick\n"
    "  end\n"
    "  object KalotButton7: TKalotButton\n"
    "    Left = 8\n    Top = 184\n    Width = 59\n    Height = 25\n"
    "    BevelInner = kbLowered\n    BevelOuter = kbRaised\n    Caption = 'Clear'\n    ColorDark = clNavy\n"
    "    Font.Color = clWhite\n    Font.Height = -12\n    Font.Name = 'Arial'\n"
    "    OnClick = KalotButton7Click\n"
    "  end\n"
    "  object KalotButton3: TKalotButton\n"
    "    Tag = 1\n    Left = 81\n    Top = 164\n    Width = 17\n    Height = 17\n    Hint = 'White'\n"
    "    BevelWidth = 2\n    BorderColor = 6316128\n    BorderStyle = bsSingle\n    ColorDark = clSilver\n"
    "    GroupIndex = 1\n    Pressed = True\n"
    "  end\n"
    "end\n";

TEST_F(KalotFormTool, BuildsTheImagesOfATextFormIntoABinaryFormAndBack) {
  Put("keypad.txt", KeypadText);
  ASSERT_EQ(Run("to-binary --build-images " + Path("keypad.txt") + " " + Path("keypad.bin")), 0) << Err;
  const std::vector<uint8_t> Binary = GetBytes("keypad.bin");
  ASSERT_EQ(std::string(Binary.begin(), Binary.begin() + 4), "TPF0");
  // The images have the sizes the row arithmetic gives: 1954 for the key, 4554 for the 59 pixel
  // button, 177 bytes a row rounded to 180, times 25, plus 54, and 938 for the option.
  EXPECT_EQ(StoredImage(Binary, "ImageOut").size(), 1954u);
  EXPECT_EQ(StoredImage(Binary, "ImageIn", 1).size(), 4554u);
  EXPECT_EQ(StoredImage(Binary, "ImageIn", 2).size(), 938u);

  // The images are those the buttons build for their properties.
  auto Root = Read(Binary);
  // Each stored image is compared with one built fresh from the same properties: loading stays on
  // while they are set, and RebuildImages builds once at the end.
  for (int I = 0; I < Root->ComponentCount(); ++I) {
    auto* Stored = static_cast<TKalotButton*>(Root->Components(I));
    TKalotButton Fresh(nullptr);
    Fresh.SetLoading(true);
    Fresh.SetBounds(0, 0, Stored->Width(), Stored->Height());
    Fresh.SetBevelWidth(Stored->BevelWidth());
    Fresh.SetBevelInner(Stored->BevelInner());
    Fresh.SetBevelOuter(Stored->BevelOuter());
    Fresh.SetBorderColor(Stored->BorderColor());
    Fresh.SetBorderStyle(Stored->BorderStyle());
    Fresh.SetCaption(Stored->Caption());
    Fresh.SetColorDark(Stored->ColorDark());
    Fresh.SetFont(Stored->Font());
    Fresh.SetLoading(false);
    Fresh.RebuildImages();
    EXPECT_EQ(Stored->ImageOut().Surface().Pixels(), Fresh.ImageOut().Surface().Pixels()) << Stored->Name();
    EXPECT_EQ(Stored->ImageIn().Surface().Pixels(), Fresh.ImageIn().Surface().Pixels()) << Stored->Name();
  }

  ASSERT_EQ(Run("to-text " + Path("keypad.bin") + " " + Path("keypad2.txt")), 0) << Err;
  const std::string Back = Get("keypad2.txt");
  // to-text writes Pressed = False after the handler though the text never gave it, then the image
  // as a brace block.
  EXPECT_NE(Back.find("    OnClick = KalotButton7Click\n    Pressed = False\n    ImageOut = {\n"), std::string::npos);
  ASSERT_EQ(Run("to-binary " + Path("keypad2.txt") + " " + Path("keypad3.bin")), 0) << Err;
  // Binary to text to binary reproduces every byte, images included.
  EXPECT_EQ(GetBytes("keypad3.bin"), Binary);
  // Images already stored are kept as they are.
  ASSERT_EQ(Run("to-binary --build-images " + Path("keypad3.bin") + " " + Path("keypad4.bin")), 0) << Err;
  EXPECT_EQ(GetBytes("keypad4.bin"), Binary);

  ASSERT_EQ(Run("dump " + Path("keypad.bin")), 0) << Err;
  // dump lists each component by name and class, children indented by two spaces.
  EXPECT_EQ(Out,
            "Form1: TWinControl\n  KalotButton10: TKalotButton\n  KalotButton7: TKalotButton\n"
            "  KalotButton3: TKalotButton\n");
}

// The root's class may be an application's form class that the tool does not know.
TEST_F(KalotFormTool, KeepsAnUnknownRootClass) {
  // The root class TForm1 is not one the tool knows, yet the form converts and keeps the class
  // name.
  Put("form.txt", "object Form1: TForm1\n  object B: TKalotButton\n    Width = 2\n    Height = 2\n  end\nend\n");
  ASSERT_EQ(Run("to-binary --build-images " + Path("form.txt") + " " + Path("form.bin")), 0) << Err;
  ASSERT_EQ(Run("dump " + Path("form.bin")), 0) << Err;
  EXPECT_EQ(Out, "Form1: TForm1\n  B: TKalotButton\n");
  // A 2 by 2 image: 6 bytes a row padded to 8, so 54 + 8 * 2.
  EXPECT_EQ(StoredImage(GetBytes("form.bin"), "ImageOut").size(), 54u + 8u * 2u);
}

TEST_F(KalotFormTool, FailuresExitWithOneLineNamingFilePlaceComponentAndProperty) {
  struct TCase {
    std::string Input;  // text, or "bin:" and a form in text that is converted and cut short
    std::string Args;  // IN and OUT are replaced
    std::vector<std::string> Parts;
  };
  // Head opens a form with one button B1, to which each case appends.
  const std::string Head = "object Form1: TWinControl\n  object B1: TKalotButton\n";
  const std::vector<TCase> Cases = {
      {"object Form1: TWinControl\n  object B1: TNoSuch\n  end\nend\n",
       "to-binary --build-images IN OUT",
       {"TNoSuch not found", "line 2, column 3", "component B1"}},
      {Head + "    Width = 25\n    Colour = 5\n  end\nend\n",
       "to-binary --build-images IN OUT",
       {"Property Colour does not exist", "line 4, column 5", "component B1", "property Colour"}},
      {Head + "    ImageOut = 5\n  end\nend\n",
       "to-binary --build-images IN OUT",
       {"Binary data expected for ImageOut, found the integer 5", "line 3, column 16", "component B1",
        "property ImageOut"}},
      {Head + "    ImageOut = {424D00}\n  end\nend\n",
       "to-binary --build-images IN OUT",
       {"line 3, column 16", "component B1", "property ImageOut"}},
      {Head + "    Caption = 'x\n  end\nend\n", "to-text IN OUT", {"Unterminated string", "line 3, column 17"}},
      {Head + "    Caption = 'x'\n", "dump IN", {"object B1: TKalotButton (line 2, column 3), which has no 'end'"}},
      {"bin:" + Head + "    Caption = 'x'\n  end\nend\n",
       "to-text IN OUT",
       {"Unexpected end of data", "byte ", "component B1"}},
      {"hello", "to-text IN OUT", {"Not a form"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Input);
    // A "bin:" case converts its text first and cuts the last three bytes, so the reader runs out
    // of data inside the form.
    if (C.Input.starts_with("bin:")) {
      Put("in.txt", C.Input.substr(4));
      ASSERT_EQ(Run("to-binary " + Path("in.txt") + " " + Path("full.bin")), 0) << Err;
      std::string Bytes = Get("full.bin");
      Put("in", Bytes.substr(0, Bytes.size() - 3));
    } else {
      Put("in", C.Input);
    }
    std::string Args = C.Args;
    // IN and OUT are each replaced once; dump cases have no OUT.
    Args.replace(Args.find("IN"), 2, Path("in"));
    if (size_t O = Args.find("OUT"); O != std::string::npos) Args.replace(O, 3, Path("out"));
    // Any earlier output is removed, so the check below sees only what this run made.
    fs::remove(Path("out"));
    // Every failure exits with 1 and writes exactly one line to stderr, starting with the tool's
    // name and the input path.
    EXPECT_EQ(Run(Args), 1);
    EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
    EXPECT_TRUE(Err.starts_with("kalot-form: " + Path("in") + ": ")) << Err;
    for (const std::string& Part : C.Parts) EXPECT_NE(Err.find(Part), std::string::npos) << Err;
    // A failed run writes no output file.
    EXPECT_FALSE(fs::exists(Path("out")));
  }
}

TEST_F(KalotFormTool, UsageErrorsSayWhatIsWrongThenShowTheUsage) {
  const struct {
    std::string Args, Says;
  } Cases[] = {
      {"", "no command given"},
      {"convert a b", "unknown command 'convert'"},
      {"to-text onlyone", "to-text: missing output file"},
      {"to-binary --build-images a", "to-binary: missing output file"},
      {"dump", "dump: missing input file"},
      {"dump a b", "dump: extra argument 'b'"},
      {"to-text a b --build-images", "--build-images is an option of to-binary only"},
      {"to-binary --frobnicate a b", "--frobnicate: unknown option"},
      {"render a", "render: missing output file"},
      {"render a b.jpg", "render: 'b.jpg' does not end in .png or .bmp"},
      {"render --scale 9 a b.png", "--scale: '9' is not a scale from 1 to 8"},
      {"render --exact a b.png", "--exact is an option of to-text and to-binary only"},
      {"to-text --scale 2 a b", "--scale is an option of render only"},
      {"to-binary --utf8 a b", "--utf8 is an option of to-text only"},
      {"dump --strict a", "--strict is an option of render only"},
      {"to-text --ancestor a b c", "--ancestor is an option of render only"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Args);
    // Usage errors exit with 2, unlike the 1 of a failed conversion, and the message comes before
    // the usage text.
    EXPECT_EQ(Run(C.Args), 2);
    EXPECT_TRUE(Err.starts_with("kalot-form: " + C.Says + "\nUsage: kalot-form")) << Err;
  }
  ASSERT_EQ(Run("--version"), 0);
  // --version prints the name and VersionString on stdout and exits with 0.
  EXPECT_EQ(Out, std::string("kalot-form ") + VersionString + "\n");
}

TEST_F(KalotFormTool, InputsThatAreNoFormFileFailNamingTheFile) {
  fs::create_directory(Path("folder"));
  // A path that does not exist and a directory both fail as input, with exit 1, one line and no
  // output file.
  for (const std::string& In : {Path("missing"), Path("folder")}) {
    EXPECT_EQ(Run("to-text " + In + " " + Path("out")), 1);
    EXPECT_TRUE(Err.starts_with("kalot-form: " + In + ": ")) << Err;
    EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
    EXPECT_FALSE(fs::exists(Path("out")));
  }
  // Err still holds the message of the directory case, run last, which must say directory.
  EXPECT_NE(Err.find("directory"), std::string::npos) << Err;
}

// A code page named for a text form and for the text written; the designer's resource header
// written on request and read like the bare form.
TEST_F(KalotFormTool, EncodingsAndTheResourceHeader) {
  const std::string Text =
      "object Form1: TWinControl\n  object B1: TKalotButton\n    Caption = '\xCF\xF0\xE8'\n  end\nend\n";
  Put("ru.txt", Text);
  ASSERT_EQ(Run("to-binary --encoding cp1251 --resource-header " + Path("ru.txt") + " " + Path("ru.res")), 0) << Err;
  const std::string Resource = Get("ru.res");
  // The first 17 bytes of the resource header; four more bytes lie between them and the form's
  // TPF0.
  const std::string Header("\xFF\x0A\x00TWINCONTROL\x00\x30\x10", 17);
  ASSERT_TRUE(Resource.starts_with(Header));
  EXPECT_EQ(Resource.substr(Header.size() + 4, 4), "TPF0");
  // to-binary takes the resource as input and writes the bare form that follows the header.
  ASSERT_EQ(Run("to-binary " + Path("ru.res") + " " + Path("ru.bin")), 0) << Err;
  EXPECT_EQ(Get("ru.bin"), Resource.substr(Header.size() + 4));
  // The text: 7-bit, the characters as codes, unless asked for the characters themselves.
  ASSERT_EQ(Run("to-text --encoding cp1251 " + Path("ru.res") + " " + Path("codes.txt")), 0) << Err;
  // Without --utf8 the text stays 7-bit and each character becomes a # code.
  EXPECT_NE(Get("codes.txt").find("Caption = #1055#1088#1080\n"), std::string::npos) << Get("codes.txt");
  ASSERT_EQ(Run("to-text --utf8 --encoding cp1251 " + Path("ru.res") + " " + Path("back.txt")), 0) << Err;
  // With --utf8 and the same encoding the characters are written back, giving the input text byte
  // for byte.
  EXPECT_EQ(Get("back.txt"), Text);
  // UTF-8 text: standard, the bytes as Windows-1252 characters unless told otherwise; exact,
  // the bytes as codes, read back by the exact option only.
  ASSERT_EQ(Run("to-text --utf8 " + Path("ru.bin") + " " + Path("utf8.txt")), 0) << Err;
  // Without --encoding the bytes CF F0 E8 are taken as Windows-1252 characters and each is written
  // as two UTF-8 bytes.
  EXPECT_NE(Get("utf8.txt").find("Caption = '\xC3\x8F\xC3\xB0\xC3\xA8'"), std::string::npos) << Get("utf8.txt");
  ASSERT_EQ(Run("to-text " + Path("ru.bin") + " " + Path("latin.txt")), 0) << Err;
  // In 7-bit text they become the byte values as codes: 0xCF = 207, 0xF0 = 240, 0xE8 = 232.
  EXPECT_NE(Get("latin.txt").find("Caption = #207#240#232\n"), std::string::npos) << Get("latin.txt");
  // Both read back to the same characters.
  for (const std::string Back : {"codes", "back"}) {
    ASSERT_EQ(Run("to-binary --encoding cp1251 " + Path(Back + ".txt") + " " + Path(Back + ".bin")), 0) << Err;
    ASSERT_EQ(Run("to-text --encoding cp1251 " + Path(Back + ".bin") + " " + Path(Back + ".again")), 0) << Err;
    EXPECT_EQ(Get(Back + ".again"), Get("codes.txt"));
  }
  // --exact writes the byte values as codes, and only --exact reading turns them back into the
  // bytes of ru.bin.
  ASSERT_EQ(Run("to-text --exact " + Path("ru.bin") + " " + Path("exact.txt")), 0) << Err;
  EXPECT_NE(Get("exact.txt").find("Caption = #207#240#232"), std::string::npos) << Get("exact.txt");
  ASSERT_EQ(Run("to-binary --exact " + Path("exact.txt") + " " + Path("exact.bin")), 0) << Err;
  EXPECT_EQ(Get("exact.bin"), Get("ru.bin"));

  // An unknown encoding, like an option of the wrong command, is a usage error with exit 2.
  EXPECT_EQ(Run("to-text --encoding ebcdic " + Path("ru.bin") + " " + Path("x.txt")), 2);
  EXPECT_NE(Err.find("Unknown encoding 'ebcdic'; known are utf-8, cp1250"), std::string::npos) << Err;
  EXPECT_EQ(Run("to-text --resource-header " + Path("ru.bin") + " " + Path("x.txt")), 2);
  EXPECT_NE(Err.find("--resource-header is an option of to-binary only"), std::string::npos) << Err;
}

// A write cut short by the file size limit leaves no file, and an older file as it was.
TEST_F(KalotFormTool, AWriteCutShortLeavesNothingBehind) {
  Put("keypad.txt", KeypadText);
  const std::string Convert = "to-binary --build-images " + Path("keypad.txt") + " " + Path("keypad.bin");
  // With a file size limit of 4 the write fails: exit 1, a message naming the output file, and no
  // output file.
  EXPECT_EQ(Run(Convert, 4), 1);
  EXPECT_NE(Err.find("File too large"), std::string::npos) << Err;
  EXPECT_NE(Err.find(Path("keypad.bin")), std::string::npos) << Err;
  EXPECT_FALSE(fs::exists(Path("keypad.bin")));

  Put("keypad.bin", "older");
  EXPECT_EQ(Run(Convert, 4), 1);
  // An older output file keeps its content when the new write fails.
  EXPECT_EQ(Get("keypad.bin"), "older");
  // Nothing else in the folder: no temporary file is left.
  std::vector<std::string> Names;
  for (const fs::directory_entry& E : fs::directory_iterator(Dir)) Names.push_back(E.path().filename().string());
  std::sort(Names.begin(), Names.end());
  // Only the two files remain: the failed write leaves no temporary file behind.
  EXPECT_EQ(Names, (std::vector<std::string>{"keypad.bin", "keypad.txt"}));

  ASSERT_EQ(Run(Convert), 0) << Err;
  // Without a limit the same conversion succeeds and writes more than 2048 bytes.
  EXPECT_GT(fs::file_size(Path("keypad.bin")), 2048u);
}

}  // namespace

namespace {

// The tester's form drawn by render, from its text or from the binary with its images behind
// the resource header, is the tester's screenshot, at scale 1 and 2 and at the scale both
// take when given none.
TEST_F(KalotFormTool, RenderDrawsTheTesterFormAsTheTesterShowsIt) {
  const std::string Tester = BuiltProgram("tester/KalotTester");
  // Skipped, not failed, where the tester program was not built or cannot be run.
  if (access(Tester.c_str(), X_OK) != 0) GTEST_SKIP() << "KalotTester is not built";
  const std::string Text = std::string(KALOT_SOURCE_DIR) + "/tester/Unit1.dfm";
  // The resource built here is the second input rendered at each scale.
  ASSERT_EQ(Run("to-binary --build-images --resource-header " + Text + " " + Path("Unit1.res")), 0) << Err;
  // An empty Scale passes no --scale to either program, so both use the scale they take by
  // default.
  for (const std::string Scale : {"1", "2", ""}) {
    std::vector<std::string> ShotArgs = {"--screenshot", Path("tester.png")};
    if (!Scale.empty()) ShotArgs.insert(ShotArgs.begin(), {"--scale", Scale});
    // The tester writes its screenshot at this scale; each render below must match it byte for
    // byte.
    const TCommandRun Shot = RunCommand(Tester, ShotArgs);
    ASSERT_EQ(Shot.Status, 0) << Shot.Err;
    for (const std::string& Form : {Text, Path("Unit1.res")}) {
      SCOPED_TRACE(Form + " at scale " + Scale);
      const std::string Option = Scale.empty() ? "" : "--scale " + Scale + " ";
      ASSERT_EQ(Run("render " + Option + Form + " " + Path("render.png")), 0) << Err;
      // A successful render of this form writes nothing to stderr.
      EXPECT_EQ(Err, "");
      const std::string Drawn = Get("render.png");
      // The size check comes first, so an empty or failed output cannot pass by equalling another
      // empty file.
      EXPECT_GT(Drawn.size(), 1000u);
      EXPECT_TRUE(Drawn == Get("tester.png")) << "render differs from the tester's screenshot";
    }
  }
}

// A class the tool does not know is a labelled box with its bounds, holding the components
// stored inside it; the classes are named on one line, and a fault after them is still
// named at its place in the file.
TEST_F(KalotFormTool, RenderDrawsUnknownClassesAsPlaceholders) {
  // Two unknown classes, TGroupBox and TCheckBox, with a dome button nested in the group box and a
  // panel beside it; Items.Strings on the unknown group box must not stop the render.
  const std::string Form =
      "object Form1: TForm\n"
      "  ClientHeight = 100\n"
      "  ClientWidth = 200\n"
      "  object GroupBox1: TGroupBox\n"
      "    Left = 10\n    Top = 10\n    Width = 120\n    Height = 80\n"
      "    Caption = 'Options'\n    Items.Strings = ('a' 'b')\n"
      "    object Key: TKalotButton\n"
      "      Left = 60\n      Top = 30\n      Width = 40\n      Height = 40\n"
      "    end\n"
      "    object Check: TCheckBox\n"
      "      Left = 4\n      Top = 30\n      Width = 40\n      Height = 20\n      Checked = True\n"
      "    end\n"
      "  end\n"
      "  object Panel1: TPanel\n"
      "    Left = 140\n    Top = 10\n    Width = 50\n    Height = 50\n"
      "  end\n"
      "end\n";
  Put("unknown.txt", Form);
  ASSERT_EQ(Run("render " + Path("unknown.txt") + " " + Path("unknown.bmp")), 0) << Err;
  // Exactly one line on stderr, naming the unknown classes in the order they appear.
  EXPECT_EQ(Err, "kalot-form: " + Path("unknown.txt") + ": classes not known, drawn as boxes: TGroupBox, TCheckBox\n");
  TBitmap Shot;
  Shot.LoadFromFile(Path("unknown.bmp"));
  ASSERT_EQ(Shot.Width(), 200);
  ASSERT_EQ(Shot.Height(), 100);
  const TSurface& S = Shot.Surface();
  // The frame's far corner follows from the bounds: 10 + 120 - 1 = 129 and 10 + 80 - 1 = 89.
  EXPECT_EQ(S.Pixel(10, 10), 0x808080u);  // the box's frame
  EXPECT_EQ(S.Pixel(129, 89), 0x808080u);
  EXPECT_EQ(S.Pixel(20, 80), 0xFFFFFFu);  // its face
  EXPECT_EQ(S.Pixel(5, 5), 0xC0C0C0u);  // the form's face around it
  // Children are placed relative to their parent: the check box at 4,30 in the group box at 10,10
  // lands at 14,40.
  EXPECT_EQ(S.Pixel(14, 40), 0x808080u);  // the box inside it
  // The dome button covers 70 to 109 and 40 to 79, so 90,60 lies near its centre and is shaded
  // rather than white.
  EXPECT_NE(S.Pixel(90, 60), 0xFFFFFFu);  // the dome button inside it
  // The panel spans 140 to 189 and 10 to 59: its top left pixel is the white edge and 165,35, its
  // centre, the grey face.
  EXPECT_EQ(S.Pixel(140, 10), 0xFFFFFFu);  // the panel's raised bevel
  EXPECT_EQ(S.Pixel(165, 35), 0xC0C0C0u);

  std::string Bad = Form;
  // Replaces the panel's "Top = 10", eight characters, with a string, so the fault comes after the
  // unknown classes have been read.
  Bad.replace(Bad.find("Top = 10\n    Width = 50"), 8, "Top = 'x'");
  Put("bad.txt", Bad);
  EXPECT_EQ(Run("render " + Path("bad.txt") + " " + Path("bad.bmp")), 1);
  EXPECT_NE(Err.find("line 27, column 11"), std::string::npos) << Err;
  EXPECT_NE(Err.find("component Panel1, property Top"), std::string::npos) << Err;
}

}  // namespace

namespace {

// The lines of standard error.
std::vector<std::string> Lines(const std::string& Text) {
  // Splits at newlines; a final newline adds no empty line.
  std::vector<std::string> Result;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) Result.push_back(Line);
  return Result;
}

// What designers store besides what the classes publish: render skips it, says what it
// skipped in at most three lines, and draws the form at its client size, with its non-visual
// components (a known class that is no control, and an unknown one stored without a size)
// as small framed boxes at their places. A placeholder takes Visible.
TEST_F(KalotFormTool, RenderDrawsWhatItCanReadAndSaysWhatItSkipped) {
  // TTimer is a known class with no size and TQuery an unknown one; clPlaid matches no identifier,
  // and ExplicitLeft is no property of the root or the panel.
  const std::string Form =
      "object Form1: TForm1\n"
      "  ClientHeight = 120\n  ClientWidth = 200\n"
      "  Color = clPlaid\n"
      "  ExplicitLeft = 4\n"
      "  OnClick = FormClick\n"
      "  object Panel1: TPanel\n"
      "    Left = 10\n    Top = 10\n    Width = 80\n    Height = 40\n"
      "    ExplicitLeft = 10\n"
      "  end\n"
      "  object Hidden: TGroupBox\n"
      "    Left = 10\n    Top = 60\n    Width = 80\n    Height = 40\n    Visible = False\n    Caption = 'x'\n"
      "  end\n"
      "  object Timer1: TTimer\n"
      "    Interval = 500\n    Left = 120\n    Top = 16\n"
      "  end\n"
      "  object Query1: TQuery\n"
      "    SQL.Strings = ('select 1')\n    Left = 120\n    Top = 64\n"
      "  end\n"
      "end\n";
  Put("form.txt", Form);
  for (const int Scale : {1, 2}) {
    SCOPED_TRACE(Scale);
    ASSERT_EQ(Run("render --scale " + std::to_string(Scale) + " " + Path("form.txt") + " " + Path("form.bmp")), 0)
        << Err;
    const std::string Prefix = "kalot-form: " + Path("form.txt") + ": ";
    const std::vector<std::string> Said = Lines(Err);
    // The skipped items fit in at most three lines, each prefixed by the tool and the input path.
    ASSERT_LE(Said.size(), 3u) << Err;
    for (const std::string& Line : Said) EXPECT_TRUE(Line.starts_with(Prefix)) << Line;
    EXPECT_NE(Err.find(Prefix + "classes not known, drawn as boxes: TGroupBox, TQuery\n"), std::string::npos) << Err;
    // Each skipped property is named with its class and how often it occurred, here once each.
    EXPECT_NE(Err.find("TForm1.ExplicitLeft (1), "), std::string::npos) << Err;
    EXPECT_NE(Err.find("TPanel.ExplicitLeft (1)"), std::string::npos) << Err;
    EXPECT_NE(Err.find(Prefix + "identifiers not known, skipped: clPlaid (1)\n"), std::string::npos) << Err;

    TBitmap Shot;
    Shot.LoadFromFile(Path("form.bmp"));
    ASSERT_EQ(Shot.Width(), 200 * Scale);
    ASSERT_EQ(Shot.Height(), 120 * Scale);
    const TSurface& S = Shot.Surface();
    // The non-visual components sit at their stored Left and Top times the scale: their frame
    // starts exactly there and the pixel to its left is still the form.
    for (const auto& [Left, Top] : {std::pair{120, 16}, std::pair{120, 64}}) {
      EXPECT_EQ(S.Pixel(Left * Scale, Top * Scale), 0x808080u) << Left << ", " << Top;  // the frame
      EXPECT_EQ(S.Pixel(Left * Scale - 1, Top * Scale), 0xC0C0C0u);  // the form around it
    }
    // Visible = False keeps the hidden box off the picture: its area shows the form's grey.
    EXPECT_EQ(S.Pixel(12 * Scale, 62 * Scale), 0xC0C0C0u);  // the hidden box is not drawn
    EXPECT_EQ(S.Pixel(10 * Scale, 10 * Scale), 0xFFFFFFu);  // the panel's raised bevel
  }
  EXPECT_EQ(Run("render --strict " + Path("form.txt") + " " + Path("strict.bmp")), 1);
  EXPECT_NE(Err.find("found clPlaid (at line 4, column 11"), std::string::npos) << Err;
  EXPECT_FALSE(fs::exists(Path("strict.bmp")));
}

// An inherited form draws without its ancestor, the inherited components skipped and named;
// with --ancestor it draws them too. --strict refuses the inherited components it lacks,
// naming the form they were looked for in.
TEST_F(KalotFormTool, RenderDrawsInheritedFormsWithOrWithoutTheirAncestors) {
  Put("base.txt",
      "object BaseForm: TBaseForm\n"
      "  ClientHeight = 100\n  ClientWidth = 160\n"
      "  object Bevel2: TBevel\n    Left = 8\n    Top = 8\n    Width = 60\n    Height = 30\n  end\n"
      "  object Panel1: TPanel\n    Left = 80\n    Top = 8\n    Width = 60\n    Height = 30\n  end\n"
      "end\n");
  // The child moves Bevel2 to Top 50 and puts a TMemo inside the inherited Panel1; it names no
  // ancestor itself.
  Put("child.txt",
      "inherited ChildForm: TChildForm\n"
      "  inherited Bevel2: TBevel\n    Top = 50\n  end\n"
      "  inherited Panel1: TPanel\n"
      "    object Edit1: TMemo\n      Left = 2\n      Top = 2\n      Width = 40\n      Height = 20\n    end\n"
      "  end\n"
      "end\n");
  const std::string Prefix = "kalot-form: " + Path("child.txt") + ": ";
  ASSERT_EQ(Run("render " + Path("child.txt") + " " + Path("alone.bmp")), 0) << Err;
  // Without an ancestor both inherited components are skipped, each counted once, and nothing else
  // is reported.
  EXPECT_EQ(Err, Prefix + "inherited components missing from the ancestors, skipped: Bevel2 (1), Panel1 (1)\n");

  ASSERT_EQ(Run("render --ancestor " + Path("base.txt") + " " + Path("child.txt") + " " + Path("whole.bmp")), 0) << Err;
  // With the ancestor both inherited components are drawn; the bevel and the memo are unknown
  // classes and become boxes.
  EXPECT_EQ(Err, Prefix + "classes not known, drawn as boxes: TBevel, TMemo\n");
  TBitmap Shot;
  Shot.LoadFromFile(Path("whole.bmp"));
  ASSERT_EQ(Shot.Width(), 160);
  const TSurface& S = Shot.Surface();
  EXPECT_EQ(S.Pixel(80, 8), 0xFFFFFFu);  // the ancestor's panel
  // The memo at 2,2 inside the panel at 80,8 lands at 82,10.
  EXPECT_EQ(S.Pixel(82, 10), 0x808080u);  // the box inside it
  EXPECT_EQ(S.Pixel(8, 50), 0x808080u);  // the bevel where the child moved it
  // Where the bevel stood in the ancestor, 8,8, only the form's face remains.
  EXPECT_EQ(S.Pixel(8, 8), 0xC0C0C0u);

  EXPECT_EQ(Run("render --strict " + Path("child.txt") + " " + Path("strict.bmp")), 1);
  // --strict names the missing inherited component and the form and class it was sought in.
  EXPECT_NE(Err.find("Inherited component Bevel2 not found in ChildForm (a TChildForm)"), std::string::npos) << Err;
  // An ancestor file that does not exist fails with exit 1 and a message naming it.
  EXPECT_EQ(Run("render --ancestor " + Path("none.txt") + " " + Path("child.txt") + " " + Path("x.bmp")), 1);
  EXPECT_NE(Err.find("ancestor " + Path("none.txt") + ": "), std::string::npos) << Err;
}

}  // namespace

namespace {

// The class reference in docs/ is the one kalot-form writes from the classes' tables.
TEST_F(KalotFormTool, TheClassReferenceInTheDocsIsUpToDate) {
  // The tool writes the class reference into the scratch directory; the parts checked first show a
  // button class, a form class and table rows were written.
  ASSERT_EQ(Run("classes " + Path("CLASSES.md")), 0) << Err;
  const std::string Written = Get("CLASSES.md");
  for (const char* Part : {"\n## TKalotButton\n", "\n## TForm\n", "| `Font.Name` | String |", "| `Left` | Integer"})
    EXPECT_NE(Written.find(Part), std::string::npos) << Part;
  std::ifstream Stored(std::string(KALOT_SOURCE_DIR) + "/docs/CLASSES.md", std::ios::binary);
  const std::string Docs{std::istreambuf_iterator<char>(Stored), std::istreambuf_iterator<char>()};
  // The written file must equal docs/CLASSES.md byte for byte; the message tells how to write it
  // again.
  EXPECT_TRUE(Written == Docs) << "docs/CLASSES.md is out of date: regenerate it with "
                                  "build/release/tools/kalot-form classes docs/CLASSES.md";
}

}  // namespace
