// Form files read in one call: text or binary, bare or behind the designer's resource header,
// into an existing form; faults named by file, place, component and property, in words.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/FormFile.h>
#include <kalot/vcl/streaming/TextForm.h>

#include "support/FormBytes.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

// A form class as a program declares one: fields for its components, a handler for events.
class TDialForm : public TForm {
  KALOT_DECLARE_CLASS_INFO(TDialForm)
public:
  using TForm::TForm;
  kalot::TKalotButton* Dial = nullptr;
  int Clicks = 0;
  void DialClick(TObject*) { ++Clicks; }
};

const TClassInfo& TDialForm::StaticClassInfo() {
  using namespace props;
  static const TClassInfo Info{"TDialForm",
                               &TForm::StaticClassInfo(),
                               {},
                               {Method<TDialForm>("DialClick", &TDialForm::DialClick)},
                               {Field<TDialForm>("Dial", &TDialForm::Dial)}};
  return Info;
}

const std::string DialText =
    "object DialForm: TDialForm\n"
    "  Caption = 'Dial'\n"
    "  object Dial: TKalotButton\n"
    "    Left = 8\n"
    "    GroupIndex = 3\n"
    "    OnClick = DialClick\n"
    "  end\n"
    "end\n";

class FormFile : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("kalot-formfile-test-" + std::to_string(getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  std::string Put(const std::string& Name, const std::string& Bytes) {
    const std::string Path = (Dir / Name).string();
    std::ofstream(Path, std::ios::binary) << Bytes;
    return Path;
  }
  static std::string Binary(const std::string& Text) {
    TMemoryStream In = StreamOf(std::vector<uint8_t>(Text.begin(), Text.end())), Out;
    ObjectTextToBinary(In, Out);
    return std::string(Out.Bytes().begin(), Out.Bytes().end());
  }
  static std::string WithHeader(const std::string& Bare, const std::string& Name = "TDIALFORM") {
    TMemoryStream Header;
    WriteResourceHeader(Header, Name, int64_t(Bare.size()));
    return std::string(Header.Bytes().begin(), Header.Bytes().end()) + Bare;
  }
  // The message of the exception ReadFormFile raises for a file of these bytes.
  std::string Failure(const std::string& Bytes) {
    const std::string Path = Put("bad.dfm", Bytes);
    TDialForm Form(nullptr);
    try {
      ReadFormFile(Path, &Form);
    } catch (const Exception& E) {
      EXPECT_EQ(Form.ComponentCount(), 0) << "nothing half-loaded survives";
      return E.what();
    }
    ADD_FAILURE() << "no error";
    return "";
  }

  fs::path Dir;
};

// The same form as text, as a bare binary form and behind the resource header reads the
// same: fields and events bound, properties set.
TEST_F(FormFile, TextBinaryAndDesignerFilesReadAlike) {
  const std::string Bare = Binary(DialText);
  for (const std::string& Bytes : {DialText, Bare, WithHeader(Bare)}) {
    TDialForm Form(nullptr);
    ReadFormFile(Put("dial.dfm", Bytes), &Form);
    ASSERT_NE(Form.Dial, nullptr);
    EXPECT_EQ(Form.Caption(), "Dial");
    EXPECT_EQ(Form.Dial->Left(), 8);
    EXPECT_EQ(Form.Dial->GroupIndex(), 3);
    Form.Dial->OnClick(Form.Dial);
    EXPECT_EQ(Form.Clicks, 1);
  }
}

// Faults of hand-written text are named where they are, in the words of the text format.
TEST_F(FormFile, TextFaultsAreNamedInWordsAtTheirOwnPlace) {
  const std::string Head = "object DialForm: TDialForm\n  object Dial: TKalotButton\n";
  const struct {
    std::string Text, Message;
  } Cases[] = {
      {Head + "    GroupIndex = 'x'\n  end\nend\n",
       "Integer expected for GroupIndex, found a string 'x' (at FILE, line 3, column 18, component Dial, property "
       "GroupIndex)"},
      {Head + "    BevelOuter = kbSunken\n  end\nend\n",
       "kbNone, kbLowered or kbRaised expected for BevelOuter, found kbSunken (at FILE, line 3, column 18, "
       "component Dial, property BevelOuter)"},
      {Head + "    AllowAllUp = 1\n  end\nend\n",
       "False or True expected for AllowAllUp, found the integer 1 (at FILE, line 3, column 18, component Dial, "
       "property AllowAllUp)"},
      {Head + "    Left =\n  end\nend\n", "FILE: Value expected for Left at line 3, column 11"},
      {Head + "    Left =\n    Top = 4\n  end\nend\n", "FILE: Value expected for Left at line 3, column 11"},
      {Head + "    OnMouseDown = DialClick\n  end\nend\n",
       "Method DialClick of TDialForm is a TNotifyEvent = void(TObject* Sender), but OnMouseDown takes a "
       "TMouseEvent = void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) (at FILE, line 3, "
       "column 19, component Dial, property OnMouseDown)"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    std::string Expected = C.Message;
    Expected.replace(Expected.find("FILE"), 4, (Dir / "bad.dfm").string());
    EXPECT_EQ(Failure(C.Text), Expected);
  }
}

// Binary faults are named by the byte, counted from the start of the file.
TEST_F(FormFile, BinaryFaultsNameTheByteOfTheFile) {
  const std::string Bare = Binary("object DialForm: TDialForm\n  GroupIndex = 'x'\nend\n");
  const std::string Path = (Dir / "bad.dfm").string();
  EXPECT_EQ(Failure(Bare), "Property GroupIndex does not exist (at " + Path +
                               ", byte 23, component DialForm, "
                               "property GroupIndex)");
  // The header of "TDIALFORM" takes 19 bytes.
  EXPECT_EQ(Failure(WithHeader(Bare)),
            "Property GroupIndex does not exist (at " + Path + ", byte 42, component DialForm, property GroupIndex)");
}

// The resource header is checked: what is wrong with it is said.
TEST_F(FormFile, MalformedResourceHeadersAreRefusedSayingWhatIsWrong) {
  const std::string Bare = Binary(DialText);
  std::string WrongSize = WithHeader(Bare);
  WrongSize[12] = char(WrongSize[12] + 1);
  const struct {
    std::string Bytes, Says;
  } Cases[] = {
      {std::string("\xFF\x0B\x00TDIALFORM\x00\x30\x10", 15) + Bare, "its type is not FF 0A 00"},
      {std::string("\xFF\x0A\x00", 3) + std::string(300, 'A'), "does not end with a zero byte"},
      {WrongSize, "it gives the form's size as"},
      {WithHeader("object DialForm: TDialForm\nend\n"), "Not a form"},
  };
  for (const auto& C : Cases) {
    const std::string Message = Failure(C.Bytes);
    EXPECT_NE(Message.find(C.Says), std::string::npos) << Message;
    EXPECT_NE(Message.find((Dir / "bad.dfm").string()), std::string::npos) << Message;
  }
}

// A directory is not a form file: it is refused as what it is, naming it.
TEST_F(FormFile, ADirectoryIsRefusedNamingIt) {
  TDialForm Form(nullptr);
  const std::string Path = Dir.string();
  try {
    ReadFormFile(Path, &Form);
    ADD_FAILURE() << "no error";
  } catch (const EFOpenError& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot open file " + Path + ": it is a directory");
  }
  EXPECT_THROW(TFileStream(Path, fmOpenRead), EFOpenError);
}

// The code page of a text form that is not UTF-8 is the one named; 8-bit strings of a binary
// form are read in it too.
TEST_F(FormFile, TheNamedCodePageReadsCyrillicCaptions) {
  const std::string Text = "object DialForm: TDialForm\n  Caption = '\xCF\xF0\xE8\xEC\xE5\xF0'\nend\n";
  TDialForm FromText(nullptr), FromBinary(nullptr), Western(nullptr);
  ReadFormFile(Put("ru.dfm", Text), &FromText, "cp1251");
  EXPECT_EQ(FromText.Caption(), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80");  // Пример
  TMemoryStream In = StreamOf(std::vector<uint8_t>(Text.begin(), Text.end())), Out;
  ObjectTextToBinary(In, Out, nullptr, "cp1251");
  ReadFormFile(Put("ru.bin", std::string(Out.Bytes().begin(), Out.Bytes().end())), &FromBinary, "cp1251");
  EXPECT_EQ(FromBinary.Caption(), FromText.Caption());
  ReadFormFile(Put("ru.dfm", Text), &Western);  // Windows-1252 when none is named
  EXPECT_EQ(Western.Caption(), "\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xAC\xC3\xA5\xC3\xB0");  // Ïðèìåð
}

// A file read as the format and syntax given: the other format is refused saying which it is;
// the exact syntax reads #128 as a byte of an 8-bit string (the euro sign in Windows-1252),
// the standard one as the character U+0080.
TEST_F(FormFile, TheFormatAndSyntaxGivenAreTheOnesRead) {
  TDialForm Form(nullptr);
  const std::string Path = Put("codes.dfm", "object DialForm: TDialForm\n  Caption = 'x'#128\nend\n");
  ReadFormFile(Path, &Form, {}, tfExact, sofText);
  EXPECT_EQ(Form.Caption(), "x\xE2\x82\xAC");
  ReadFormFile(Path, &Form, {}, tfStandard, sofUnknown);
  EXPECT_EQ(Form.Caption(), "x\xC2\x80");
  try {
    ReadFormFile(Path, &Form, {}, tfStandard, sofBinary);
    ADD_FAILURE() << "read";
  } catch (const EReadError& E) {
    EXPECT_NE(std::string(E.what()).find("Not a binary form: it is a text form"), std::string::npos) << E.what();
    EXPECT_NE(std::string(E.what()).find(Path), std::string::npos) << E.what();
  }
}

}  // namespace
