// The text form format: lossless round trips with the binary format for every value type, the
// encodings chosen for text values, and malformed text or binary refused with its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <kalot/vcl/streaming/Filer.h>
#include "support/FormBytes.h"
#include <kalot/vcl/streaming/TextForm.h>

using namespace vcl;

namespace {

// Converts binary form bytes to text through ObjectBinaryToText and returns the whole output
// stream as a string. By default it writes standard syntax and spells characters outside ASCII as
// codes, the two choices that the round-trip tests vary.
std::string ToText(const std::vector<uint8_t>& Binary, TTextFormSyntax Syntax = tfStandard,
                   TTextCharacters Characters = tcCodes) {
  TMemoryStream In = StreamOf(Binary), Out;
  ObjectBinaryToText(In, Out, {}, Syntax, Characters);
  return std::string(Out.Bytes().begin(), Out.Bytes().end());
}

// The reverse of ToText: parses the text with the given syntax and returns the binary bytes. It
// catches nothing, so the EParserError from malformed text reaches the caller, as the error tests
// need.
std::vector<uint8_t> ToBinary(const std::string& Text, TTextFormSyntax Syntax = tfStandard) {
  TMemoryStream In = StreamOf(std::vector<uint8_t>(Text.begin(), Text.end())), Out;
  ObjectTextToBinary(In, Out, nullptr, {}, Syntax);
  return Out.Bytes();
}

// 300 printable characters as the writer splits them: 64 a line, continued with '+'.
std::string LongString(std::string& Lines) {
  // Returns the 300 characters and fills Lines with their text form: four spaces of indent, 64
  // characters between quotes on each line, and ' +' after every line but the last. So 300
  // characters give five lines, the last holding 44.
  std::string S;
  // Since + binds tighter than ==, the sum '!' + I % 90 is what is compared with a quote. At I %
  // 90 == 6 that sum is the quote, which is swapped for 'q' so that no doubled quote upsets the
  // 64-character split.
  for (int I = 0; I < 300; ++I) S += char('!' + I % 90 == '\'' ? 'q' : '!' + I % 90);
  Lines.clear();
  for (size_t At = 0; At < S.size(); At += 64)
    Lines += "    '" + S.substr(At, 64) + "'" + (At + 64 < S.size() ? " +\n" : "\n");
  return S;
}

// Every value type in the exact text the converter writes.
std::string AllValuesText() {
  // Only the split lines are used; the returned string itself is dropped.
  std::string Long;
  LongString(Long);
  // This text must match the writer's output byte for byte in exact syntax with characters,
  // because the first test compares the two for equality. That covers the two-space indent for
  // each level, the written forms such as 0.1s and 15000c, and the long string laid out as
  // LongString splits it.
  return "object Form1: TSampleForm\n"
         "  Small = -5\n"
         "  Medium = 300\n"
         "  Large = -100000\n"
         "  Huge = 5000000000\n"
         "  Ratio = 1.5\n"
         "  Tenth = 0.1\n"
         "  Big = -2.5e+100\n"
         "  Single = 0.1s\n"
         "  When = 45000.5d\n"
         "  Price = 15000c\n"
         "  Empty = ''\n"
         "  Quote = 'It''s'\n"
         "  Lines = 'one'#13#10'two'\n"
         "  Bytes = 'Gr'#252#223'e'\n"
         "  Wide = 'Gr\xC3\xBC\xC3\x9F"
         "e'\n"
         "  WideAscii = WideString('abc')\n"
         "  Utf8 = UTF8String('Gr\xC3\xBC\xC3\x9F"
         "e'#255)\n"
         "  Emoji = '\xF0\x9F\x98\x80'#56832\n"
         "  Long =\n" +
         Long +
         "  Ident = clTeal\n"
         "  Dotted = Other.Thing\n"
         "  Font.Style = [fsBold, fsItalic]\n"
         "  NoStyle = []\n"
         "  Yes = True\n"
         "  No = False\n"
         "  Nothing = nil\n"
         "  Missing = Null\n"
         "  NoData = {}\n"
         "  Data = {\n"
         "    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n"
         "    2021}\n"
         "  Items = (\n"
         "    1\n"
         "    'two'\n"
         "    (\n"
         "      3))\n"
         "  NoItems = ()\n"
         "  Columns = <\n"
         "    item\n"
         "      Width = 10\n"
         "    end\n"
         "    item [2]\n"
         "      Caption = 'x'\n"
         "    end>\n"
         "  NoColumns = <>\n"
         "  object Child: TSample [3]\n"
         "  end\n"
         "  inherited Base: TSample\n"
         "    Tag = 1\n"
         "  end\n"
         "  inline Frame1: TFrame\n"
         "    object TPanel\n"
         "    end\n"
         "  end\n"
         "end\n";
}

TEST(FormText, TextToBinaryToTextIsLosslessForEveryValueType) {
  const std::string Text = AllValuesText();
  // Exact syntax keeps an identifier spelled as a value word apart from that value, so text to
  // binary and back with characters gives the identical text.
  const std::vector<uint8_t> Binary = ToBinary(Text, tfExact);
  EXPECT_EQ(ToText(Binary, tfExact, tcCharacters), Text);
  // With codes for the characters outside ASCII, in a cast where they would read as bytes.
  const std::string Codes = ToText(Binary, tfExact);
  // With codes, the Wide value's two non-ASCII characters become #252#223.
  EXPECT_NE(Codes.find("  Wide = WideString('Gr'#252#223'e')\n"), std::string::npos) << Codes;
  // Each UTF-16 unit gets its own code, so a character beyond the basic plane takes two codes, and
  // the unit already written as #56832 follows them.
  EXPECT_NE(Codes.find("  Emoji = #55357#56832#56832\n"), std::string::npos) << Codes;
  // Both spellings describe the same values, so the codes text must also read back to the
  // identical binary.
  EXPECT_EQ(ToBinary(Codes, tfExact), Binary);
}

// The binary that text values become, assembled by hand.
TEST(FormText, TextValuesBecomeTheirBinaryEncodings) {
  std::string Lines;
  // This is 256 bytes, one more than a one-byte length can count, so the expected bytes give this
  // string a four-byte length before its raw characters.
  const std::string Long256(256, 'x');
  // Each number sits at an edge of a binary width: 127 and -128 fit one byte, 128 and -32769 do
  // not fit the next smaller width, and $FFFFFFFF, which is 4294967295, lies above the signed
  // 32-bit range.
  const std::string Text =
      "object F: TX\n"
      "  A = 127\n  B = -128\n  C = 128\n  D = -32769\n  E = $FFFFFFFF\n"
      "  S = 'a''b'\n  L = '" +
      Long256 +
      "'\n  W = 'a'#233\n  U = 'é'\n  V = 'a'#1055\n"
      "  G = [x, y]\n  H = { 0a 0B\n }\n  I = True\n  K = p.q\n  M = 1.5\n  N = 2s\n"
      "  object C1: TY [-1]\n  end\n"
      "end";
  // Chained calls append to B.V in order; Raw appends bytes as given, and the call operator
  // appends the listed bytes.
  TFormBytes B;
  B.Raw("TPF0").Str("TX").Str("F");
  // Integers take the smallest width that holds them, low byte first. -128 is the single byte
  // 0x80, 128 needs two bytes (128, 0), and -32769 is 0xFFFF7FFF, written FF 7F FF FF.
  B.Str("A")({2, 127}).Str("B")({2, 0x80}).Str("C")({3, 128, 0}).Str("D")({4, 0xFF, 0x7F, 0xFF, 0xFF});
  // The hexadecimal value is read as the unsigned 4294967295 and so takes eight bytes.
  B.Str("E")({19}).LE(0xFFFFFFFF, 8);
  // The doubled quote in the text is stored as one quote.
  B.Str("S")({6}).Str("a'b").Str("L")({12}).LE(256, 4).Raw(Long256);
  // Any character above 127 makes the whole string wide, whether it is written as #233 or as
  // UTF-8. A wide string is a four-byte count of units, then two bytes per unit: 'a'#233 is 2, 0,
  // 0, 0, 'a', 0, 0xE9, 0, and #1055, which is 0x041F, ends in 1F 04.
  B.Str("W")({18, 2, 0, 0, 0, 'a', 0, 0xE9, 0})
      .Str("U")({18, 1, 0, 0, 0, 0xE9, 0})
      .Str("V")({18, 2, 0, 0, 0, 'a', 0, 0x1F, 0x04});
  // Set names follow one another, and a zero byte closes the set. The hexadecimal block ignores
  // spaces, the line break and letter case, and gives a four-byte length followed by the bytes.
  // True has no payload after its type byte.
  B.Str("G")({11}).Str("x").Str("y")({0}).Str("H")({10, 2, 0, 0, 0, 0x0A, 0x0B}).Str("I")({9});
  // A dotted identifier is stored as one name. 1.5 becomes a ten-byte extended: the significand
  // 0xC000000000000000 (the integer bit plus the half bit), then the exponent 0x3FFF, which is the
  // bias, low bytes first. 2s is the single 0x40000000.
  B.Str("K")({7}).Str("p.q").Str("M")({5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}).Str("N")({15, 0, 0, 0, 0x40});
  // A zero closes F's properties. The child's [-1] puts a prefix beginning with 0xF2 before its
  // class TY and its name C1. The last three zeros close the child's properties, its children, and
  // F's children.
  B({0})({0xF2, 2, 0xFF}).Str("TY").Str("C1")({0, 0})({0});
  EXPECT_EQ(ToBinary(Text), B.V);
}

// Each case gives the exact message and the place, which is the line and column of the offending
// token or of the spot where the text ended.
TEST(FormText, MalformedTextNamesLineAndColumn) {
  struct TCase {
    std::string Text;
    std::string What;
    std::string Where;
  };
  // Seventy object headers with no end nest past the 64-level limit.
  std::string Deep;
  for (int I = 0; I < 70; ++I) Deep += "object A: TX\n";
  std::string Accents;  // 127 characters of two bytes each in UTF-8
  for (int I = 0; I < 127; ++I) Accents += "\xC3\xA1";
  // These lengths are one past the limits: 'A.' plus 254 bytes makes a 256-byte property name, and
  // 256 bytes are used for a name or an identifier. 'T' plus 127 two-byte characters makes a
  // 255-byte class name, over the 239 allowed.
  const std::string B254(254, 'b'), C256(256, 'c');
  const std::vector<TCase> Cases = {
      {"object F: TX\n  A = 'abc\nend\n", "Unterminated string", "line 2, column 11"},
      {"object F: TX\n  A 5\nend\n", "'=' expected but 5 found", "line 2, column 5"},
      {"object F: TX\n  A = {ABC}\nend\n", "Odd number of hexadecimal digits", "line 2, column 11"},
      {"object F: TX\n  A = {AB\n  XY}\nend\n", "Invalid binary value", "line 3, column 3"},
      {"object F: TX\n  A = 1\n", "The file ends inside object F: TX (line 1, column 1), which has no 'end'",
       "line 3, column 1"},
      {"object F: TX\nend\nextra", "end of file expected but extra found", "line 3, column 1"},
      {"object F: TX\n  A = @\nend\n", "Invalid property value: '@'", "line 2, column 7"},
      {"object F: TX\n  A = 99999999999999999999\nend\n", "Number out of range", "line 2, column 7"},
      {"thing F: TX\nend\n", "'object' expected but thing found", "line 1, column 1"},
      {"object F: TX\n  A = 'x' +\nend\n", "string expected but end found", "line 3, column 1"},
      {"object F: TX\n  A = #\nend\n", "Character code expected", "line 2, column 7"},
      {"object F: TX\n  A = #1114112\nend\n", "Character code out of range", "line 2, column 7"},
      {"object F: TX\n  A = (1\nend\n", "Invalid property value: end of file", "line 4, column 1"},
      {"object F: TX\n  A = <\n    thing\nend\n", "'item' expected but thing found", "line 3, column 5"},
      {"object F: TX\n  A = [x y]\nend\n", "']' expected but y found", "line 2, column 10"},
      {"object F: TX\n  A = 12ab\nend\n", "Invalid number", "line 2, column 7"},
      {Deep, "Objects nested too deeply: at most 64 levels", "line 66, column 1"},
      // Names by the bytes the binary form stores them in: a class name's length byte from F0
      // on would read as the prefix of an inherited component.
      {"object X: T" + Accents + "\nend\n", "Class name too long for a binary form: 255 bytes in UTF-8, at most 239",
       "line 1, column 11"},
      {"object T" + Accents + "\nend\n", "Class name too long for a binary form: 255 bytes in UTF-8, at most 239",
       "line 1, column 8"},
      {"object " + C256 + ": TX\nend\n", "Name too long for a binary form: 256 bytes in UTF-8, at most 255",
       "line 1, column 8"},
      {"object F: TX\n  A." + B254 + " = 1\nend\n",
       "Property name too long for a binary form: 256 bytes in UTF-8, at most 255", "line 2, column 3"},
      {"object F: TX\n  A = " + C256 + "\nend\n",
       "Identifier too long for a binary form: 256 bytes in UTF-8, at most 255", "line 2, column 7"},
      {"object F: TX\n  A = [x, " + C256 + "]\nend\n",
       "Identifier too long for a binary form: 256 bytes in UTF-8, at most 255", "line 2, column 11"},
      {"object F: TX\n  A = (1\n    null 2)\nend\n",
       "Null cannot be an item of a list: its value type ends the list in the binary form", "line 3, column 5"},
      {"object F: TX\n  A = 1E300s\nend\n", "Number out of range for a single", "line 2, column 7"},
      {"object F: TX\n  A = -3.5e38s\nend\n", "Number out of range for a single", "line 2, column 7"},
      {"object F: TX\n  A = 1E400d\nend\n", "Number out of range for a date", "line 2, column 7"},
      {"object F: TX\n  A = 1E5000\nend\n", "Number out of range", "line 2, column 7"},
      {"object F: TX\n  A = 9223372036854775807.5c\nend\n", "Currency value out of range", "line 2, column 7"},
      {"object F: TX\n  A = -9223372036854775809c\nend\n", "Currency value out of range", "line 2, column 7"},
  };
  // ToBinary must throw EParserError, and its whole message must be the description followed by '
  // at ' and the place.
  for (const TCase& C : Cases) {
    try {
      ToBinary(C.Text);
      ADD_FAILURE() << "no error for: " << C.Text;
    } catch (const EParserError& E) {
      EXPECT_EQ(std::string(E.what()), C.What + " at " + C.Where);
    }
  }
}

// The longest names the binary form holds read back from it.
TEST(FormText, NamesUpToTheirLimitsReadBack) {
  // 'T' plus 119 two-byte characters is 239 bytes, exactly the class name limit. The name, the
  // property and the identifier below each take the full 255-byte limit.
  std::string Class = "T";
  for (int I = 0; I < 119; ++I) Class += "\xC3\xA1";  // 239 bytes
  const std::string Form = "object " + std::string(255, 'n') + ": " + Class + "\n  " + std::string(255, 'p') + " = " +
                           std::string(255, 'i') + "\nend\n";
  // Although codes are the default, the class name's non-ASCII characters must come back exactly
  // as written.
  EXPECT_EQ(ToText(ToBinary(Form)), Form);
}

// Values at the edges of what the binary form holds, and names the text format reserves:
// the text written for them reads back to the same binary; in standard text an identifier
// spelled as a value word is that value.
TEST(FormText, EveryBinaryValueReadsBackFromItsText) {
  // Wraps property bytes in a form of class TX named F. The two closing zeros end its properties
  // and its children, as in the other hand-built forms.
  const auto Form = [](const TFormBytes& Props) {
    return TFormBytes().Raw("TPF0").Str("TX").Str("F").Append(Props.V)({0, 0}).V;
  };
  // Builds an extended value: the type byte, an eight-byte significand, and a two-byte field
  // holding the sign bit and the exponent.
  const auto Extended = [](uint64_t Mantissa, int Exponent) {
    return TFormBytes()({vaExtended}).LE(Mantissa, 8).LE(uint64_t(Exponent), 2);
  };
  struct TCase {
    const char* What;
    TFormBytes Value;  // property value
    const char* Name = "P";
    // When left empty, standard text reads back to Value itself.
    TFormBytes Standard = {};  // what standard text reads back, when not Value
  };
  // Reserved words in any letter case, also before a dot, must be written so that they read back
  // as property names. Identifiers spelled True, nil or Null stay identifiers only in exact text.
  // Inside a list, Null stays an identifier in standard text too, because a null item would end
  // the list. The numbers are the extremes of each real width, including denormals and negative
  // zero.
  const std::vector<TCase> Cases = {
      {"property named end", TFormBytes()({2, 1}), "end"},
      {"property named object", TFormBytes()({2, 1}), "Object"},
      {"property named inherited", TFormBytes()({2, 1}), "inherited.X"},
      {"property named inline", TFormBytes()({2, 1}), "INLINE"},
      {"identifier True", TFormBytes()({vaIdent}).Str("True"), "P", TFormBytes()({vaTrue})},
      {"identifier nil", TFormBytes()({vaIdent}).Str("nil"), "P", TFormBytes()({vaNil})},
      {"identifier Null", TFormBytes()({vaIdent}).Str("Null"), "P", TFormBytes()({vaNull})},
      {"identifier Null in a list", TFormBytes()({vaList, vaInt8, 1, vaIdent}).Str("Null")({vaNull})},
      {"largest currency", TFormBytes()({vaCurrency}).LE(uint64_t(INT64_MAX), 8)},
      {"smallest currency", TFormBytes()({vaCurrency}).LE(uint64_t(INT64_MIN), 8)},
      {"smallest integer", TFormBytes()({vaInt64}).LE(uint64_t(INT64_MIN), 8)},
      {"largest extended", Extended(UINT64_MAX, 0x7FFE)},
      {"smallest normal extended", Extended(uint64_t(1) << 63, 1)},
      {"smallest denormal extended", Extended(1, 0)},
      {"largest denormal extended", Extended((uint64_t(1) << 63) - 1, 0)},
      {"negative zero", Extended(0, 0x8000)},
      {"largest single", TFormBytes()({vaSingle}).LE(0x7F7FFFFF, 4)},
      {"smallest single", TFormBytes()({vaSingle}).LE(1, 4)},
      {"largest date", TFormBytes()({vaDate}).LE(0x7FEFFFFFFFFFFFFF, 8)},
      {"smallest date", TFormBytes()({vaDate}).LE(1, 8)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::vector<uint8_t> Binary = Form(TFormBytes().Str(C.Name).Append(C.Value.V));
    std::vector<uint8_t> Back;
    // Exact syntax must give back the same bytes. Standard syntax must as well, except that a
    // value word spelled as an identifier turns into that value.
    EXPECT_NO_THROW(Back = ToBinary(ToText(Binary, tfExact), tfExact));
    EXPECT_EQ(Back, Binary);
    EXPECT_NO_THROW(Back = ToBinary(ToText(Binary)));
    EXPECT_EQ(Back, Form(TFormBytes().Str(C.Name).Append((C.Standard.V.empty() ? C.Value : C.Standard).V)));
  }
}

// An extended real whose exponent field is zero but whose integer bit is set has the value of
// the same mantissa with exponent one; it is written as that value, with the digits it needs.
TEST(FormText, PseudoDenormalExtendedIsWrittenAsItsValue) {
  // The significand 0x8000000000000001 has its integer bit set. With exponent field 0 it is a
  // pseudo-denormal; with exponent 1 it is the ordinary number of the same value.
  const auto Form = [](int Exponent) {
    return TFormBytes()
        .Raw("TPF0")
        .Str("TX")
        .Str("F")
        .Str("P")({vaExtended})
        .LE(0x8000000000000001, 8)
        .LE(uint64_t(Exponent), 2)({0, 0})
        .V;
  };
  // Both exponents must give the same text, and that text reads back as the exponent-1 form, so
  // the pseudo-denormal encoding itself is not kept.
  const std::string Text = ToText(Form(0));
  EXPECT_EQ(Text, ToText(Form(1)));
  EXPECT_EQ(ToBinary(Text), Form(1));
}

// A decimal is rounded once, to the nearest extended: also where a reading through a wider
// real would first land on a tie between two extended reals and then round it to even.
TEST(FormText, DecimalsRoundOnceToTheNearestExtended) {
  // 1 + 2^-64 lies halfway between 1 and the extended after it, 1 + 2^-63.
  const std::string Tie = "1.0000000000000000000542101086242752217003726400434970855712890625";
  // Sixty zeros put the final digit far beyond the tie's own digits, so these decimals differ from
  // the tie by a tiny amount.
  const std::string Zeros(60, '0');
  struct TCase {
    std::string Text;
    uint64_t Significand;
    uint16_t SignExponent;
  };
  // 1 << 63 is exactly 1.0 and has an even low bit, so the tie stays there, while just above the
  // tie it moves to low bit 1. 0.1 is 1.6 × 2^-4, hence the exponent 0x3FFF - 4 = 0x3FFB, with the
  // repeating C digits rounded up to a final D. A minus sign only sets the top bit of the
  // sign-exponent word, giving 0xBFFF.
  const TCase Cases[] = {
      {Tie, uint64_t(1) << 63, 0x3FFF},  // a tie: to the even significand
      {Tie + Zeros + "1", (uint64_t(1) << 63) | 1, 0x3FFF},  // just above: up
      {"1.00000000000000000005421010862427522170037264004349708557128906249" + Zeros + "9", uint64_t(1) << 63,
       0x3FFF},  // just below: down
      {"-" + Tie + Zeros + "1", (uint64_t(1) << 63) | 1, 0xBFFF},
      {"0.1", 0xCCCCCCCCCCCCCCCD, 0x3FFB},
      {"1.18973149535723176502e+4932", ~uint64_t(0), 0x7FFE},  // the largest extended
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    // Every case uses the same one-property form, so only the ten extended bytes differ between
    // the expected binary and the one read.
    const std::vector<uint8_t> Binary = ToBinary("object F: TX\n  P = " + C.Text + "\nend\n");
    const std::vector<uint8_t> Expected = TFormBytes()
                                              .Raw("TPF0")
                                              .Str("TX")
                                              .Str("F")
                                              .Str("P")({vaExtended})
                                              .LE(C.Significand, 8)
                                              .LE(C.SignExponent, 2)({0, 0})
                                              .V;
    EXPECT_EQ(Binary, Expected);
  }
}

// Messages carry the byte offset and, once they are known, the component and the property. The
// value type after property A sits at byte 11: four signature bytes, then TX, F and A taking
// three, two and two bytes with their length bytes. The name 'A B' itself starts at byte 9.
TEST(FormText, MalformedBinaryNamesOffsetComponentAndProperty) {
  struct TCase {
    std::vector<uint8_t> Bytes;
    std::string Message;
  };
  const auto Form = [](const TFormBytes& Props) {
    return TFormBytes().Raw("TPF0").Str("TX").Str("F").Append(Props.V)({0, 0}).V;
  };
  // Property P holds a hundred nested values of one value type, past the 64-level limit, and no
  // closing bytes follow.
  TFormBytes Deep;
  Deep.Raw("TPF0").Str("TX").Str("F").Str("P");
  for (int I = 0; I < 100; ++I) Deep({1});
  // The string case claims 16 bytes where only 3 remain: the 'x' and the two closing zeros. The
  // trailing-byte case appends one byte after a complete 11-byte form, so that byte is reported at
  // byte 11.
  const std::vector<TCase> Cases = {
      {TFormBytes().Raw("TPF0").Str("TX").V, "Unexpected end of data: 1 bytes needed, 0 left (at byte 4)"},
      {Form(TFormBytes().Str("A")({7}).Str("a b")), "Invalid identifier 'a b' (at byte 11, component F, property A)"},
      {Form(TFormBytes().Str("A B")({2, 1})), "Invalid identifier 'A B' (at byte 9, component F)"},
      {Form(TFormBytes().Str("A")({99})), "Invalid value type 99 (at byte 11, component F, property A)"},
      {Form(TFormBytes().Str("A")({5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F})),
       "Real value that the text format cannot hold (at byte 11, component F, property A)"},
      {Form(TFormBytes().Str("A")({12, 0x10, 0, 0, 0, 'x'})),
       "string length of 16 bytes exceeds the 3 bytes left (at byte 11, component F, property A)"},
      {Deep.V, "Values nested too deeply: at most 64 levels (at byte 76, component F, property P)"},
      {TFormBytes().Raw("TPF0")({0xF5, 2, 0}).Str("TX").Str("F")({0, 0}).V,
       "A component both inherited and inline has no text form (at byte 4)"},
      {TFormBytes().Append(Form(TFormBytes()))({7}).V, "1 bytes follow the end of the form (at byte 11)"},
  };
  for (const TCase& C : Cases) {
    try {
      ToText(C.Bytes);
      ADD_FAILURE() << "no error: " << C.Message;
    } catch (const EReadError& E) {
      EXPECT_EQ(std::string(E.what()), C.Message);
    }
  }
}

// The format is judged from the leading bytes: a binary signature, or the word object, inherited
// or inline in any case after a byte order mark or white space, or UTF-16 text. A word that only
// begins with object, an empty stream and other data are unknown, and the last two cases differ in
// one byte before TPF0.
TEST(FormText, FormatIsRecognisedByContent) {
  const std::vector<std::pair<std::string, TStreamOriginalFormat>> Cases = {
      {"TPF0\x02TX", sofBinary},
      {"object F: TX\nend", sofText},
      {"\xEF\xBB\xBF  Inherited F: TX", sofText},
      {"\n\tINLINE F: TX", sofText},
      {"objection", sofUnknown},
      {"", sofUnknown},
      {"BM6\x00\x00", sofUnknown},
      {std::string("\xFF\xFEo\0b\0j\0e\0c\0t\0", 14), sofText},
      {std::string("\xFF\x0A\0N\0\x30\x10\x04\0\0\0TPF0", 15), sofBinary},
      {std::string("\xFF\x0A\0N\0\x30\x10\x05\0\0\0TPF0", 15), sofUnknown},
  };
  for (const auto& [Text, Format] : Cases) {
    TMemoryStream S = StreamOf(std::vector<uint8_t>(Text.begin(), Text.end()));
    S.SetPosition(0);
    EXPECT_EQ(TestStreamFormat(S), Format) << Text;
    // Probing must leave the stream at position 0, where it started.
    EXPECT_EQ(S.Position(), 0);
  }
}

}  // namespace
