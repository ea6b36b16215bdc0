/*
 * Turns a pixel surface into PNG bytes in memory with libpng's simplified writer, then writes them
 * to a stream or to a new file. EncodePng unpacks each 32-bit pixel into red, green and blue
 * bytes, adds an opacity byte per pixel when Alpha is given, and encodes the buffer in one call.
 * The two SavePng overloads differ only in where the bytes go and in the name used in error
 * messages.
 */
#include <kalot/vcl/graphics/PngFile.h>

#include <cstring>
#include <vector>

#include <png.h>

namespace vcl {

namespace {

// The PNG file of the surface, RGBA when Alpha is given; Destination names it in messages.
std::vector<uint8_t> EncodePng(const TSurface& Surface, const std::string& Destination,
                               std::span<const uint8_t> Alpha = {}) {
  if (Surface.Width() == 0 || Surface.Height() == 0)
    throw EInvalidGraphic("Cannot write an empty image as PNG " + Destination);

  const size_t W = size_t(Surface.Width()), H = size_t(Surface.Height());
  const size_t Channels = Alpha.empty() ? 3 : 4;
  // Alpha must match the pixel count exactly: a 4 by 3 surface needs 12 opacity bytes.
  if (!Alpha.empty() && Alpha.size() != W * H)
    throw EInvalidGraphic("Cannot write PNG " + Destination + ": " + std::to_string(Alpha.size()) +
                          " alpha values for " + std::to_string(W * H) + " pixels");
  std::vector<uint8_t> Rgb(W * H * Channels);
  for (size_t Y = 0; Y < H; ++Y) {
    const uint32_t* Src = Surface.Row(int(Y));
    // Rows are packed with no padding, so row Y starts at Y * W * Channels bytes; this matches the
    // stride of 0 passed to the writer.
    uint8_t* Dst = Rgb.data() + Y * W * Channels;
    for (size_t X = 0; X < W; ++X) {
      Dst[X * Channels] = GetRValue(Src[X]);
      Dst[X * Channels + 1] = GetGValue(Src[X]);
      Dst[X * Channels + 2] = GetBValue(Src[X]);
      if (Channels == 4) Dst[X * Channels + 3] = Alpha[Y * W + X];
    }
  }

  png_image Image;
  std::memset(&Image, 0, sizeof Image);
  Image.version = PNG_IMAGE_VERSION;
  Image.width = png_uint_32(W);
  Image.height = png_uint_32(H);
  Image.format = Channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // The simplified writer keeps all its state in Image and reports errors through its result,
  // so no longjmp crosses this function.
  png_alloc_size_t Size = PNG_IMAGE_PNG_SIZE_MAX(Image);
  std::vector<uint8_t> Png(Size);
  // Size goes in as the buffer's capacity and comes back as the number of bytes actually written.
  if (!png_image_write_to_memory(&Image, Png.data(), &Size, 0, Rgb.data(), 0, nullptr)) {
    const std::string Reason = Image.message;
    png_image_free(&Image);
    throw EWriteError("Cannot write PNG " + Destination + ": " + Reason);
  }
  // Trims the worst-case buffer down to the encoded length.
  Png.resize(Size);
  return Png;
}

}  // namespace

void SavePng(const TSurface& Surface, TStream& Stream, std::span<const uint8_t> Alpha) {
  const std::vector<uint8_t> Png = EncodePng(Surface, "image", Alpha);
  Stream.WriteBuffer(Png.data(), int64_t(Png.size()));
}

void SavePng(const TSurface& Surface, const std::string& FileName) {
  // Encoding finishes before the file is opened, so a surface that fails to encode never creates
  // or truncates the file.
  const std::vector<uint8_t> Png = EncodePng(Surface, "file " + FileName);
  TFileStream File(FileName, fmCreate);
  File.WriteBuffer(Png.data(), int64_t(Png.size()));
}

}  // namespace vcl
