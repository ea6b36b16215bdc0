// Forms as they come from elsewhere: every character of every kind of string kept through
// standard text, every byte through exact text, one encoding per text file, names in any
// script, reals as people write them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <kalot/vcl/core/CodePages.h>
#include <kalot/vcl/core/ExtendedReal.h>
#include <kalot/vcl/core/LittleEndian.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/TextForm.h>

#include "support/FormBytes.h"

using namespace vcl;

namespace {

std::string ToText(const std::vector<uint8_t>& Binary, std::string_view Encoding = {},
                   TTextFormSyntax Syntax = tfStandard, TTextCharacters Characters = tcCodes) {
  TMemoryStream In = StreamOf(Binary), Out;
  ObjectBinaryToText(In, Out, Encoding, Syntax, Characters);
  return std::string(Out.Bytes().begin(), Out.Bytes().end());
}

std::vector<uint8_t> ToBinary(const std::string& Text, std::string_view Encoding = {},
                              TTextFormSyntax Syntax = tfStandard) {
  TMemoryStream In = StreamOf(std::vector<uint8_t>(Text.begin(), Text.end())), Out;
  ObjectTextToBinary(In, Out, nullptr, Encoding, Syntax);
  return Out.Bytes();
}

// A form of one property P with the given value (type byte and payload).
std::vector<uint8_t> FormWith(const TFormBytes& Value) {
  return TFormBytes().Raw("TPF0").Str("TX").Str("F").Str("P").Append(Value.V)({0, 0}).V;
}

TFormBytes ByteString(const std::string& Bytes) {
  TFormBytes B;
  if (Bytes.size() <= 255) return B({vaString}).Str(Bytes);
  return B({vaLString}).LE(Bytes.size(), 4).Raw(Bytes);
}
TFormBytes Utf8String(const std::string& Bytes) { return TFormBytes()({vaUTF8String}).LE(Bytes.size(), 4).Raw(Bytes); }
TFormBytes WideString(const std::u16string& Units) {
  TFormBytes B;
  B({vaWString}).LE(Units.size(), 4);
  for (char16_t U : Units) B.LE(U, 2);
  return B;
}

// The text of a binary form's value P.
std::string TextOfValue(const TFormBytes& Value, std::string_view Encoding = {}, TTextFormSyntax Syntax = tfStandard,
                        TTextCharacters Characters = tcCodes) {
  const std::string Text = ToText(FormWith(Value), Encoding, Syntax, Characters);
  const size_t Start = Text.find("P = ") + 4;
  return Text.substr(Start, Text.find("\nend") - Start);
}

// The characters a program reads from the string P of a form, 8-bit strings in a code page.
std::u16string CharactersOf(const std::vector<uint8_t>& Form, const TCodePage& CodePage) {
  TMemoryStream S = StreamOf(Form);
  TReader R(S);
  R.SetCodePage(&CodePage);
  R.ReadSignature();
  TFilerFlags Flags;
  int ChildPos;
  R.ReadPrefix(Flags, ChildPos);
  R.ReadStr(), R.ReadStr(), R.ReadStr();
  return R.ReadStringData(R.ReadValue());
}

TEST(FormEncoding, ExactTextKeepsEveryByteOfEightBitStringsAndTheirKind) {
  std::string Every;
  for (int B = 0; B < 256; ++B) Every += char(B);
  const std::vector<TFormBytes> Values = {ByteString(Every), ByteString(Every.substr(128)),
                                          ByteString("A\xC9\x8D\xE9"
                                                     "B")};
  for (const TFormBytes& V : Values)
    for (const char* Encoding : {"", "cp1252", "cp1251", "koi8-r", "iso-8859-7"}) {
      SCOPED_TRACE(Encoding);
      EXPECT_EQ(ToBinary(ToText(FormWith(V), Encoding, tfExact), Encoding, tfExact), FormWith(V));
    }
  // Bytes that happen to form UTF-8 are bytes all the same.
  EXPECT_EQ(TextOfValue(ByteString("A\xC9\x8D\xE9"
                                   "B"),
                        {}, tfExact),
            "'A'#201#141#233'B'");
  EXPECT_EQ(TextOfValue(ByteString("\xCF\xF0\xE8"), "cp1251", tfExact), "#207#240#232");
  EXPECT_EQ(TextOfValue(ByteString("\xCF\xF0\xE8"), "cp1251", tfExact, tcCharacters), "'\xCF\xF0\xE8'");
}

// How each kind of string is written in exact text: as people read it, in a cast where the
// characters alone would read back as another kind.
TEST(FormEncoding, EachKindOfStringIsWrittenToReadBackAsItselfInExactText) {
  const struct {
    TFormBytes Value;
    std::string Text;
  } Cases[] = {
      {WideString(u"Gr\u00FC\u00DFe"),
       "'Gr\xC3\xBC\xC3\x9F"
       "e'"},
      {WideString(u"abc"), "WideString('abc')"},
      {WideString(u"a\u0085"), "WideString('a'#133)"},
      {WideString(u"\xD800x"), "#55296'x'"},
      {WideString(u"\U0001F600"), "'\xF0\x9F\x98\x80'"},
      {Utf8String("Gr\xC3\xBC\xC3\x9F"
                  "e"),
       "UTF8String('Gr\xC3\xBC\xC3\x9F"
       "e')"},
      {Utf8String("\xC3"), "UTF8String(#195)"},
      {ByteString("It's"), "'It''s'"},
      {TFormBytes()({vaIdent}).Str("Null"), "&Null"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(TextOfValue(C.Value, {}, tfExact, tcCharacters), C.Text);
    EXPECT_EQ(ToBinary(ToText(FormWith(C.Value), {}, tfExact, tcCharacters), {}, tfExact), FormWith(C.Value));
    const std::string Codes = ToText(FormWith(C.Value), {}, tfExact);
    EXPECT_TRUE(std::all_of(Codes.begin(), Codes.end(), [](char B) { return B >= 0; })) << Codes;
    EXPECT_EQ(ToBinary(Codes, {}, tfExact), FormWith(C.Value));
  }
}

// Standard text holds characters only: an 8-bit string's bytes as the characters of the code
// page, every kind of string alike, Null for the null value and for an identifier of that
// name. By default every character outside ASCII is its #N code, so that the text is 7-bit
// whatever its encoding; on request the characters are written themselves where the text's
// encoding holds them. Both read back to the same characters, wide where they are not ASCII.
TEST(FormEncoding, StandardTextWritesCharactersThatReadBackTheSame) {
  const struct {
    TFormBytes Value;
    const char* Encoding;
    std::string Codes, Characters;
  } Cases[] = {
      {ByteString("Gr\xFC\xDF"
                  "e \x80"),
       "", "'Gr'#252#223'e '#8364",
       "'Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC'"},
      {ByteString("\xCF\xF0\xE8"), "cp1251", "#1055#1088#1080", "'\xCF\xF0\xE8'"},
      {ByteString("a\x81\tb"), "", "'a'#129#9'b'", "'a'#129#9'b'"},
      {WideString(u"abc"), "", "'abc'", "'abc'"},
      {WideString(u"a\u0085\u041F"), "", "'a'#133#1055", "'a'#133'\xD0\x9F'"},
      {WideString(u"\u00FC\u041F"), "cp1252", "#252#1055", "'\xFC'#1055"},
      {WideString(u"\xD800x"), "", "#55296'x'", "#55296'x'"},
      {WideString(u"\U0001FFFE"), "", "#55359#57342", "#55359#57342"},
      {WideString(u"\U0001F600"), "", "#55357#56832", "'\xF0\x9F\x98\x80'"},
      {Utf8String("\xD0\x9F\xD1\x80\xD0\xBE"), "", "#1055#1088#1086", "'\xD0\x9F\xD1\x80\xD0\xBE'"},
      {Utf8String("\xD0\x9F\xD1\x80\xD0\xBE"), "cp1251", "#1055#1088#1086", "'\xCF\xF0\xEE'"},
      {Utf8String("x\xFF"), "", "'x'#255", "'x\xC3\xBF'"},
      {TFormBytes()({vaIdent}).Str("Null"), "", "Null", "Null"},
      {TFormBytes()({vaNull}), "", "Null", "Null"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Characters);
    EXPECT_EQ(TextOfValue(C.Value, C.Encoding), C.Codes);
    EXPECT_EQ(TextOfValue(C.Value, C.Encoding, tfStandard, tcCharacters), C.Characters);
    const TCodePage& Page = *C.Encoding ? CodePage(C.Encoding) : DefaultCodePage();
    for (const TTextCharacters Characters : {tcCodes, tcCharacters}) {
      const std::vector<uint8_t> Back =
          ToBinary(ToText(FormWith(C.Value), C.Encoding, tfStandard, Characters), C.Encoding);
      if (C.Value.V[0] != vaIdent && C.Value.V[0] != vaNull) {
        EXPECT_EQ(CharactersOf(Back, Page), CharactersOf(FormWith(C.Value), Page));
      }
    }
  }
  // A form of every kind of string writes none of the exact syntax.
  const std::vector<uint8_t> Form = TFormBytes()
                                        .Raw("TPF0")
                                        .Str("TX")
                                        .Str("F")
                                        .Str("A")
                                        .Append(ByteString("\xC4\xE9").V)
                                        .Str("B")
                                        .Append(Utf8String("\xD0\x9F").V)
                                        .Str("C")
                                        .Append(WideString(u"abc").V)
                                        .Str("D")({vaIdent})
                                        .Str("Null")({0, 0})
                                        .V;
  const std::string Text = ToText(Form, {}, tfStandard, tcCharacters);
  EXPECT_EQ(Text, "object F: TX\n  A = '\xC3\x84\xC3\xA9'\n  B = '\xD0\x9F'\n  C = 'abc'\n  D = Null\nend\n");
  for (const char* Extended : {"UTF8String(", "WideString(", "&"}) EXPECT_EQ(Text.find(Extended), std::string::npos);
}

// A #N code is the character U+N, whatever the string's other characters and whatever code
// page the text is read in; raw characters of text in a code page are its bytes. The exact
// syntax reads codes as units of the string's kind.
TEST(FormEncoding, ACodeIsACharacterInStandardText) {
  const struct {
    std::string Text;
    const char* Encoding;
    TTextFormSyntax Syntax;
    TFormBytes Value;
  } Cases[] = {
      {"'Neues Fach hinzuf'#252'gen'", "", tfStandard, WideString(u"Neues Fach hinzuf\u00FCgen")},
      {"'hinzuf'#252'gen'", "cp1251", tfStandard, WideString(u"hinzuf\u00FCgen")},
      {"'x'#128", "", tfStandard, WideString(u"x\u0080")},
      {"'x'#128#1055", "", tfStandard, WideString(u"x\u0080\u041F")},
      {"'a'#13#10'b'", "", tfStandard, ByteString("a\r\nb")},
      {"'\xFC'", "", tfStandard, ByteString("\xFC")},
      {"'\xFC'", "cp1251", tfStandard, ByteString("\xFC")},
      {"'\xFC'#252", "", tfStandard, WideString(u"\u00FC\u00FC")},
      {"'x'#128", "", tfExact, ByteString("x\x80")},
      {"'x'#128#1055", "", tfExact, WideString(u"x\u0080\u041F")},
      {"UTF8String('x'#255)", "", tfStandard, Utf8String("x\xFF")},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(ToBinary("object F: TX\n  P = " + C.Text + "\nend\n", C.Encoding, C.Syntax), FormWith(C.Value));
  }
}

// Random strings of every kind, every encoding of the text: binary -> exact text -> binary
// gives back the same bytes, binary -> standard text -> binary the same characters.
TEST(FormEncoding, RandomStringsOfEveryKindRoundTrip) {
  std::mt19937 Random(20261217);
  const auto Pick = [&](int N) { return int(Random() % unsigned(N)); };
  const char* Encodings[] = {"", "cp1251", "cp1252", "cp1253", "iso-8859-2", "koi8-u"};
  for (int I = 0; I < 600; ++I) {
    const int Length = Pick(4) == 0 ? 250 + Pick(20) : Pick(12);
    TFormBytes Value;
    switch (Pick(3)) {
      case 0: {
        std::string S;
        for (int K = 0; K < Length; ++K) S += char(Pick(256));
        Value = ByteString(S);
        break;
      }
      case 1: {
        std::u16string U;
        const char16_t Ranges[][2] = {{0, 0x7F}, {0x80, 0x2FF}, {0x400, 0x4FF}, {0xD800, 0xDFFF}, {0, 0xFFFF}};
        for (int K = 0; K < Length; ++K) {
          const auto& R = Ranges[Pick(5)];
          U += char16_t(R[0] + Pick(R[1] - R[0] + 1));
        }
        Value = WideString(U);
        break;
      }
      default: {
        std::string S;
        for (int K = 0; K < Length; ++K) S += Pick(2) ? char(0x20 + Pick(0x5F)) : char(Pick(256));
        Value = Utf8String(S);
      }
    }
    const char* Encoding = Encodings[Pick(6)];
    const std::vector<uint8_t> Form = FormWith(Value);
    std::string Text;
    std::vector<uint8_t> Back;
    ASSERT_NO_THROW(Back = ToBinary(Text = ToText(Form, Encoding, tfExact), Encoding, tfExact)) << I << " " << Text;
    ASSERT_EQ(Back, Form) << I << " (" << Encoding << ") " << Text;
    // Standard text, with codes or characters: the same characters, and the same text again.
    const TTextCharacters Characters = I % 2 ? tcCharacters : tcCodes;
    ASSERT_NO_THROW(Back = ToBinary(Text = ToText(Form, Encoding, tfStandard, Characters), Encoding))
        << I << " " << Text;
    const TCodePage& Page = *Encoding ? CodePage(Encoding) : DefaultCodePage();
    ASSERT_EQ(CharactersOf(Back, Page), CharactersOf(Form, Page)) << I << " (" << Encoding << ") " << Text;
    ASSERT_EQ(ToText(Back, Encoding, tfStandard, Characters), Text) << I << " (" << Encoding << ")";
  }
}

// A file is read in one encoding from its first byte to its last.
TEST(FormEncoding, ATextFileIsReadInOneEncoding) {
  const auto Value = [](const std::string& Text, std::string_view Encoding = {}) {
    const std::vector<uint8_t> B = ToBinary("object F: TX\n  P = " + Text + "\nend\n", Encoding);
    return std::vector<uint8_t>(B.begin() + 11, B.end() - 2);
  };
  // Invalid UTF-8 somewhere: the whole file is Windows-1252, valid pairs included.
  EXPECT_EQ(Value("'A\xC9\x8D\xE9"
                  "B'"),
            ByteString("A\xC9\x8D\xE9"
                       "B")
                .V);
  EXPECT_EQ(Value("'\xCF\xF0\xE8\xEC\xE5\xF0'", "cp1251"), ByteString("\xCF\xF0\xE8\xEC\xE5\xF0").V);
  // Valid UTF-8: characters outside ASCII make a wide string.
  EXPECT_EQ(Value("'\xD0\x9F'"), WideString(u"\u041F").V);
  EXPECT_EQ(Value("'\xD0\x9F'", "cp1251"), WideString(u"\u041F").V);
  EXPECT_EQ(Value("'a'#233"), WideString(u"a\u00E9").V);
  EXPECT_EQ(Value("'a'#1055"), WideString(u"a\u041F").V);
  EXPECT_EQ(Value("UTF8String('\xD0\x9F'#255)"), Utf8String("\xD0\x9F\xFF").V);

  // UTF-16 after its byte order mark, either order.
  const std::u16string Form = u"object F: TX\n  P = '\u041F'\nend\n";
  std::string Little = "\xFF\xFE", Big = "\xFE\xFF";
  for (char16_t U : Form) {
    Little += char(U & 0xFF), Little += char(U >> 8);
    Big += char(U >> 8), Big += char(U & 0xFF);
  }
  EXPECT_EQ(ToBinary(Little), ToBinary("object F: TX\n  P = '\xD0\x9F'\nend\n"));
  EXPECT_EQ(ToBinary(Big), ToBinary(Little));
}

TEST(FormEncoding, BadEncodingsAreRefusedSayingWhy) {
  try {
    ToBinary("object F: TX\nend\n", "ebcdic");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& E) {
    const std::string M = E.what();
    EXPECT_NE(M.find("Unknown encoding 'ebcdic'"), std::string::npos) << M;
    EXPECT_NE(M.find("cp1250, cp1251"), std::string::npos) << M;
    EXPECT_NE(M.find("koi8-u"), std::string::npos) << M;
  }
  const struct {
    std::string Text, Message;
  } Cases[] = {
      {"\xEF\xBB\xBFobject F: TX\n  P = '\xE9'\nend\n", "Invalid UTF-8 (byte 233) at line 2, column 8"},
      {"\xFF\xFEo\0b", "UTF-16 text with an odd number of bytes"},
      {std::string("\xFF\xFEo\0\x00\xD8", 6), "Unpaired surrogate in UTF-16 text at byte 4"},
      {"object F: TX\n  P = \xE2\x80\x94\nend\n", "Invalid property value: '\xE2\x80\x94' at line 2, column 7"},
      {"object F: TX\n  P\xE2\x80\x94 = 1\nend\n", "'=' expected but '\xE2\x80\x94' found at line 2, column 4"},
  };
  for (const auto& C : Cases) {
    try {
      ToBinary(C.Text);
      ADD_FAILURE() << "no error: " << C.Message;
    } catch (const EParserError& E) {
      EXPECT_EQ(std::string(E.what()), C.Message);
    }
  }
}

// Names of components, properties and identifier values in any script convert and come back.
TEST(FormEncoding, NamesInAnyScriptRoundTrip) {
  const std::string Text =
      "object Bouton\xC3\x89: TFen\xC3\xAAtre\n"
      "  Gr\xC3\xB6\xC3\x9F"
      "e = 1\n"
      "  Mode = \xD0\xA1olor\n"
      "  \xE5\x90\x8D\xE5\x89\x8D = \xE5\x80\xA4.\xCE\xB1\xCE\xB2\n"
      "  object \xD0\x9A\xD0\xBD\xD0\xBE\xD0\xBF\xD0\xBA\xD0\xB0"
      "1: TKalotButton\n"
      "  end\n"
      "end\n";
  const std::vector<uint8_t> Binary = ToBinary(Text);
  EXPECT_EQ(ToText(Binary), Text);
  // Column numbers count characters, not bytes.
  try {
    ToBinary("object \xC3\x89t\xC3\xA9: TX\n  \xC3\xA9\xC3\xA9 5\nend\n");
    ADD_FAILURE() << "no error";
  } catch (const EParserError& E) {
    EXPECT_EQ(std::string(E.what()), "'=' expected but 5 found at line 2, column 6");
  }
}

// Reals are written as the shortest decimal that reads back to the same bits, plainly where
// that is short.
TEST(FormEncoding, RealsAreWrittenAsPeopleWriteThem) {
  const auto Extended = [](long double V) {
    TFormBytes B;
    B({vaExtended});
    uint8_t Bytes[10];
    PutExtendedLE(Bytes, V);
    for (uint8_t X : Bytes) B({X});
    return B;
  };
  const auto Single = [](float V) { return TFormBytes()({vaSingle}).LE(std::bit_cast<uint32_t>(V), 4); };
  const auto Date = [](double V) { return TFormBytes()({vaDate}).LE(std::bit_cast<uint64_t>(V), 8); };
  const struct {
    TFormBytes Value;
    std::string Text;
  } Cases[] = {
      {Extended(250), "250.0"},
      {Extended(100), "100.0"},
      {Extended(1.5L), "1.5"},
      {Extended(0.001L), "0.001"},
      {Extended(-0.1L), "-0.1"},
      {Extended(-0.0L), "-0.0"},
      {Extended(123456789012345.0L), "123456789012345.0"},
      {Extended(1e15L), "1e+15"},
      {Extended(0.00001L), "0.00001"},
      {Extended(1e-6L), "1e-6"},
      {Extended(-2.5e100L), "-2.5e+100"},
      {Extended(std::ldexp(1.0L, -16445)), "4e-4951"},
      {Single(640), "640s"},
      {Single(0.1f), "0.1s"},
      {Single(3e38f), "3e+38s"},
      {Date(45000.5), "45000.5d"},
      {Date(2), "2d"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(TextOfValue(C.Value), C.Text);
    EXPECT_EQ(ToBinary(ToText(FormWith(C.Value))), FormWith(C.Value)) << C.Text;
  }
}

// Every binary form of the fuzz corpus keeps its bytes through exact text where the writer
// wrote it (one file stores integers wider than the writer does, on purpose), and its values
// through standard text.
TEST(FormEncoding, TheFuzzCorpusKeepsItsValuesAndBytes) {
  namespace fs = std::filesystem;
  int Files = 0;
  for (const fs::directory_entry& E : fs::directory_iterator(fs::path(KALOT_SOURCE_DIR) / "fuzz/corpus/binary")) {
    SCOPED_TRACE(E.path().string());
    std::ifstream In(E.path(), std::ios::binary);
    const std::vector<uint8_t> File((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    TMemoryStream S = StreamOf(File);
    const std::vector<uint8_t> Bare(File.begin() + ResourceHeaderSize(S), File.end());
    const std::string Exact = ToText(Bare, {}, tfExact);
    const std::vector<uint8_t> Back = ToBinary(Exact, {}, tfExact);
    EXPECT_EQ(ToText(Back, {}, tfExact), Exact);
    if (E.path().filename() != "edge-values.bin") {
      EXPECT_EQ(Back, Bare);
    }
    const std::string Standard = ToText(Bare);
    EXPECT_EQ(ToText(ToBinary(Standard)), Standard);
    ++Files;
  }
  EXPECT_GT(Files, 0);
}

}  // namespace
