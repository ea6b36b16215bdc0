// The bitmap file: the exact 24-bit layout written, the variants read, and malformed data
// refused before anything is allocated or changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <kalot/vcl/graphics/Graphics.h>

using namespace vcl;

namespace {

// Reads a little-endian 32-bit field at byte offset At, low byte first; At + 3 must lie inside the
// vector, since nothing checks it.
uint32_t Get32(const std::vector<uint8_t>& B, size_t At) {
  return uint32_t(B[At]) | (uint32_t(B[At + 1]) << 8) | (uint32_t(B[At + 2]) << 16) | (uint32_t(B[At + 3]) << 24);
}
// The two bytes are combined as int and then cut to 16 bits, so the result is exact for any input
// bytes.
uint16_t Get16(const std::vector<uint8_t>& B, size_t At) { return uint16_t(B[At] | (B[At + 1] << 8)); }
// Writes V low byte first, the order of every header field; for example 0x00FF0000 becomes the
// bytes 00 00 FF 00.
void Put32(std::vector<uint8_t>& B, size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I) B[At + size_t(I)] = uint8_t(V >> (8 * I));
}
void Put16(std::vector<uint8_t>& B, size_t At, uint16_t V) {
  B[At] = uint8_t(V);
  B[At + 1] = uint8_t(V >> 8);
}

// Every pixel different, so that a swapped row, column or channel shows.
TColor PatternColor(int X, int Y) { return RGB(uint8_t(X * 7 + 1), uint8_t(Y * 13 + 2), uint8_t(X * 3 + Y * 5 + 3)); }

// The size is set before the loop, so every pixel the loop writes exists on the surface.
void Paint(TBitmap& B, int W, int H) {
  B.SetWidth(W);
  B.SetHeight(H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) B.Surface().SetPixel(X, Y, PatternColor(X, Y));
}

// Returns every byte the stream holds after the save; for an empty bitmap that is zero bytes.
std::vector<uint8_t> Save(const TBitmap& B) {
  TMemoryStream S;
  B.SaveToStream(S);
  return S.Bytes();
}

void Load(TBitmap& B, std::vector<uint8_t> Bytes) {
  TMemoryStream S;
  S.SetBytes(std::move(Bytes));
  B.LoadFromStream(S);
}

// A bitmap file built by hand: any header size, depth, compression and row order.
struct TFixture {
  // The default is a 3 by 2 image; negating a negative height gives the row count.
  int32_t Width = 3, Height = 2;  // negative height: top-down rows
  uint16_t Bits = 24;
  uint32_t Compression = 0;
  uint32_t InfoSize = 40;
  bool Masks = false;  // standard masks after a 40-byte header (or inside a longer one)

  std::vector<uint8_t> Bytes() const {
    // With a 40-byte header the three masks need 12 bytes of their own after it; with a longer
    // header they sit at file offsets 54 to 65, inside the header, and add nothing.
    const size_t MaskBytes = Masks && InfoSize == 40 ? 12 : 0;
    const size_t Offset = 14 + InfoSize + MaskBytes;
    const int AbsH = Height < 0 ? -Height : Height;
    // Rows are padded up to a multiple of 4 bytes: 3 pixels at 24 bits give (72 + 31) / 32 * 4 =
    // 12 bytes, and 17 pixels give 52.
    const size_t P = (size_t(Width) * Bits + 31) / 32 * 4;
    // The buffer starts zeroed, so row padding, reserved words and the resolution and color-count
    // fields stay zero unless written below.
    std::vector<uint8_t> B(Offset + P * size_t(AbsH), 0);
    B[0] = 'B';
    B[1] = 'M';
    Put32(B, 2, uint32_t(B.size()));
    Put32(B, 10, uint32_t(Offset));
    Put32(B, 14, InfoSize);
    Put32(B, 18, uint32_t(Width));
    Put32(B, 22, uint32_t(Height));
    Put16(B, 26, 1);
    Put16(B, 28, Bits);
    Put32(B, 30, Compression);
    Put32(B, 34, uint32_t(P * size_t(AbsH)));
    if (Masks) {
      Put32(B, 54, 0x00FF0000);
      Put32(B, 58, 0x0000FF00);
      Put32(B, 62, 0x000000FF);
    }
    // Only 24 and 32 bits get pixel data; the fixture's other depths are for files the reader must
    // refuse.
    for (int Y = 0; Y < AbsH && Bits >= 24; ++Y) {  // other depths: the size is what matters
      // In a bottom-up file image row Y is stored at row AbsH - 1 - Y: with a height of 2, row 0
      // lands in file row 1.
      const int FileRow = Height < 0 ? Y : AbsH - 1 - Y;
      for (int X = 0; X < Width; ++X) {
        const size_t At = Offset + size_t(FileRow) * P + size_t(X) * (Bits / 8);
        const TColor C = PatternColor(X, Y);
        // Each pixel is stored blue, green, red.
        B[At] = GetBValue(C);
        B[At + 1] = GetGValue(C);
        B[At + 2] = GetRValue(C);
        if (Bits == 32) B[At + 3] = 0xAA;  // alpha or filler: ignored
      }
    }
    return B;
  }
};

// The size is asserted first, so the loop never reads outside the surface, and the first wrong
// pixel stops the check.
void ExpectPattern(const TBitmap& B, int W, int H) {
  ASSERT_EQ(B.Width(), W);
  ASSERT_EQ(B.Height(), H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) ASSERT_EQ(B.Surface().Pixel(X, Y), PatternColor(X, Y)) << X << "," << Y;
}

}  // namespace

TEST(BitmapFile, WritesTheExact24BitBottomUpLayout) {
  struct TCase {
    int W, H;
    size_t P, FileSize;
  };
  // The sizes the tester's buttons store.
  const TCase Cases[] = {
      {25, 25, 76, 1954}, {17, 17, 52, 938}, {59, 25, 180, 4554}, {30, 30, 92, 2814}, {59, 59, 180, 10674}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
    TBitmap B;
    Paint(B, C.W, C.H);
    const std::vector<uint8_t> F = Save(B);
    ASSERT_EQ(F.size(), C.FileSize);
    EXPECT_EQ(F[0], 'B');
    EXPECT_EQ(F[1], 'M');
    EXPECT_EQ(Get32(F, 2), C.FileSize);
    EXPECT_EQ(Get32(F, 6), 0u);  // both reserved words
    // The pixels start right after the 14-byte file header and the 40-byte info header, with no
    // palette between.
    EXPECT_EQ(Get32(F, 10), 54u);
    EXPECT_EQ(Get32(F, 14), 40u);
    EXPECT_EQ(Get32(F, 18), uint32_t(C.W));
    EXPECT_EQ(Get32(F, 22), uint32_t(C.H));
    EXPECT_EQ(Get16(F, 26), 1);
    EXPECT_EQ(Get16(F, 28), 24);
    EXPECT_EQ(Get32(F, 30), 0u);
    EXPECT_EQ(Get32(F, 34), C.P * size_t(C.H));
    // Bytes 38 to 53 hold both resolutions and both color counts, all written as zero.
    for (size_t At = 38; At < 54; At += 4) EXPECT_EQ(Get32(F, At), 0u) << At;
    for (int Y = 0; Y < C.H; ++Y) {
      // The first stored row is the bottom row of the image.
      const size_t Row = 54 + C.P * size_t(C.H - 1 - Y);
      for (int X = 0; X < C.W; ++X) {
        const TColor Px = PatternColor(X, Y);
        ASSERT_EQ(F[Row + size_t(X) * 3], GetBValue(Px));
        ASSERT_EQ(F[Row + size_t(X) * 3 + 1], GetGValue(Px));
        ASSERT_EQ(F[Row + size_t(X) * 3 + 2], GetRValue(Px));
      }
      // Bytes past the 3 * W pixel bytes of a row are padding and must be zero.
      for (size_t Pad = size_t(C.W) * 3; Pad < C.P; ++Pad) ASSERT_EQ(F[Row + Pad], 0) << "padding of row " << Y;
    }
  }
  // 17 pixels make 51 bytes: one padding byte per row; the top-left pixel is in the last row.
  TBitmap B;
  Paint(B, 17, 17);
  const std::vector<uint8_t> F = Save(B);
  // Row 16, at 54 + 52 * 16, is the last stored row and holds image row 0; byte 54 + 51 is the one
  // padding byte of the first stored row.
  EXPECT_EQ(F[54 + 52 * 16], GetBValue(PatternColor(0, 0)));
  EXPECT_EQ(F[54 + 51], 0);
}

TEST(BitmapFile, EmptyBitmapIsZeroBytesBothWays) {
  TBitmap Empty;
  EXPECT_TRUE(Save(Empty).empty());
  Empty.SetWidth(5);  // 5 by 0 is empty too
  EXPECT_TRUE(Save(Empty).empty());

  TBitmap B;
  Paint(B, 4, 4);
  // Loading zero bytes empties a painted bitmap instead of throwing.
  Load(B, {});
  EXPECT_EQ(B.Width(), 0);
  EXPECT_EQ(B.Height(), 0);

  // Reading starts at the stream's position: at the end there are zero bytes left.
  Paint(B, 4, 4);
  TMemoryStream S;
  S.SetBytes(Save(B));
  S.Seek(0, soEnd);
  B.LoadFromStream(S);
  EXPECT_TRUE(B.Empty());
}

TEST(BitmapFile, RoundTripsFromTheStreamPosition) {
  TBitmap Out;
  Paint(Out, 17, 9);
  TMemoryStream S;
  // The three leading bytes show that loading starts at position 3, not at the start of the
  // stream.
  const uint8_t Prefix[3] = {1, 2, 3};
  S.WriteBuffer(Prefix, 3);
  Out.SaveToStream(S);
  S.SetPosition(3);
  TBitmap In;
  In.LoadFromStream(S);
  ExpectPattern(In, 17, 9);
  EXPECT_EQ(In.Surface().Pixels(), Out.Surface().Pixels());

  const std::string File = (std::filesystem::path(testing::TempDir()) / "kalot_bitmap_roundtrip.bmp").string();
  Out.SaveToFile(File);
  // 54 header bytes plus 9 rows of 52 bytes, as 17 pixels pad from 51 to 52 bytes.
  EXPECT_EQ(std::filesystem::file_size(File), 54u + 52u * 9u);
  TBitmap FromFile;
  FromFile.LoadFromFile(File);
  EXPECT_EQ(FromFile.Surface().Pixels(), Out.Surface().Pixels());
  std::filesystem::remove(File);
}

TEST(BitmapFile, ReadsOtherDepthsAndRowOrders) {
  struct TCase {
    const char* Name;
    TFixture F;
  };
  const TCase Cases[] = {
      {"24-bit top-down", {.Width = 5, .Height = -3}},
      {"32-bit bottom-up", {.Width = 5, .Height = 3, .Bits = 32}},
      {"32-bit top-down", {.Width = 4, .Height = -2, .Bits = 32}},
      {"32-bit bitfields", {.Width = 3, .Height = 4, .Bits = 32, .Compression = 3, .Masks = true}},
      {"32-bit bitfields, 124-byte header",
       {.Width = 3, .Height = -4, .Bits = 32, .Compression = 3, .InfoSize = 124, .Masks = true}},
      {"24-bit, 108-byte header", {.Width = 7, .Height = 2, .InfoSize = 108}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBitmap B;
    Load(B, C.F.Bytes());
    // The expected height is the absolute value, since top-down cases store a negative one.
    ExpectPattern(B, C.F.Width, C.F.Height < 0 ? -C.F.Height : C.F.Height);
  }
}

TEST(BitmapFile, RefusesMalformedDataAndKeepsTheBitmap) {
  using TEdit = std::function<void(std::vector<uint8_t>&)>;
  struct TCase {
    const char* Name;
    TFixture F;
    TEdit Edit;
    const char* Reason;  // part of the message
  };
  // Keep leaves the built bytes as they are, so the fixture's fields alone make such a file
  // invalid.
  auto Keep = [](std::vector<uint8_t>&) {};
  // The buffer is cut or grown to 2048 bytes while the header claims W by H pixels, far more than
  // the buffer holds; the cases below tell apart a size reported too large from one reported
  // truncated, and INT32_MIN as a height has no positive int32 counterpart.
  auto SmallBuffer = [](int32_t W, int32_t H) {
    return [W, H](std::vector<uint8_t>& B) {
      B.resize(2048);
      Put32(B, 18, uint32_t(W));
      Put32(B, 22, uint32_t(H));
    };
  };
  // The default fixture is a 78-byte file, 54 header bytes and two 12-byte rows, so an offset of
  // 4000 lies past its end, 20 lies inside its headers, 30 bytes cut the info header and 10 bytes
  // are less than the 14-byte file header.
  const TCase Cases[] = {
      {"bad signature", {}, [](auto& B) { B[1] = 'A'; }, "signature"},
      {"core header", {}, [](auto& B) { Put32(B, 14, 12); }, "header size 12"},
      {"unknown header size", {}, [](auto& B) { Put32(B, 14, 64); }, "header size 64"},
      {"8 bits per pixel", {.Bits = 8}, Keep, "8 bits per pixel"},
      {"16 bits per pixel", {.Bits = 16}, Keep, "16 bits per pixel"},
      {"run-length compressed", {.Compression = 1}, Keep, "compression 1"},
      {"24-bit bitfields", {.Compression = 3}, Keep, "compression 3"},
      {"other masks", {.Bits = 32, .Compression = 3, .Masks = true}, [](auto& B) { Put32(B, 54, 0x7C00); }, "masks"},
      {"two planes", {}, [](auto& B) { Put16(B, 26, 2); }, "planes"},
      {"truncated pixel data", {}, [](auto& B) { B.pop_back(); }, "truncated"},
      {"pixel data past the end", {}, [](auto& B) { Put32(B, 10, 4000); }, "truncated"},
      {"pixel data inside the headers", {}, [](auto& B) { Put32(B, 10, 20); }, "overlaps"},
      {"truncated header", {}, [](auto& B) { B.resize(30); }, "truncated"},
      {"too short for headers", {}, [](auto& B) { B.resize(10); }, "too short"},
      {"huge dimensions in a small buffer", {}, SmallBuffer(100000, 100000), "too large"},
      {"large dimensions in a small buffer", {}, SmallBuffer(30000, 30000), "truncated"},
      {"most negative height", {}, SmallBuffer(1, INT32_MIN), "too large"},
      {"zero width", {}, [](auto& B) { Put32(B, 18, 0); }, "width 0"},
      {"negative width", {}, [](auto& B) { Put32(B, 18, uint32_t(-3)); }, "width -3"},
      {"zero height", {}, [](auto& B) { Put32(B, 22, 0); }, "height is zero"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<uint8_t> Bytes = C.F.Bytes();
    C.Edit(Bytes);
    TBitmap B;
    // The bitmap holds a 2 by 2 pattern before each load, so the check after the catch shows that
    // a refused file changed nothing.
    Paint(B, 2, 2);
    try {
      Load(B, Bytes);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& E) {
      const std::string Message = E.what();
      // rfind at position 0 returns 0 only when the message begins with this prefix.
      EXPECT_EQ(Message.rfind("Bitmap image is not valid: ", 0), 0u) << Message;
      EXPECT_NE(Message.find(C.Reason), std::string::npos) << Message;
    }
    ExpectPattern(B, 2, 2);  // nothing half-loaded
  }
}

TEST(BitmapFile, FileErrorsNameTheFile) {
  const std::string File = (std::filesystem::path(testing::TempDir()) / "kalot_bitmap_bad.bmp").string();
  TMemoryStream S;
  // Twenty bytes whose signature is BX instead of BM, so the load fails as an invalid graphic
  // rather than as a stream error.
  S.SetBytes({'B', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  S.SaveToFile(File);
  TBitmap B;
  try {
    B.LoadFromFile(File);
    ADD_FAILURE() << "accepted";
  } catch (const EInvalidGraphic& E) {
    EXPECT_NE(std::string(E.what()).find(File), std::string::npos) << E.what();
  }
  std::filesystem::remove(File);
  // Once the file is gone, the failure is a stream error, not an invalid graphic.
  EXPECT_THROW(B.LoadFromFile(File), EStreamError);
}

// A full disk is reported by the save, not lost when the file is closed.
TEST(BitmapFile, SavingToAFullDiskFails) {
  TBitmap B;
  B.SetSize(4, 4);
  // On Linux every write to /dev/full fails for lack of space, so the save itself must throw.
  EXPECT_THROW(B.SaveToFile("/dev/full"), Exception);
}
