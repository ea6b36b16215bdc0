#pragma once
// Reads a PNG file back into a surface, to compare what a program wrote with what it drew.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include <kalot/vcl/graphics/Graphics.h>

// The pixels of the PNG file; an empty surface (and a test failure) when it cannot be read.
inline vcl::TSurface ReadPngPixels(const std::string& FileName) {
  png_image Image;
  std::memset(&Image, 0, sizeof Image);
  Image.version = PNG_IMAGE_VERSION;
  vcl::TSurface Surface;
  if (!png_image_begin_read_from_file(&Image, FileName.c_str())) {
    ADD_FAILURE() << FileName << ": " << Image.message;
    return Surface;
  }
  Image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> Rgb(PNG_IMAGE_SIZE(Image));
  if (!png_image_finish_read(&Image, nullptr, Rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << FileName << ": " << Image.message;
    return Surface;
  }
  Surface.SetSize(int(Image.width), int(Image.height));
  for (int Y = 0; Y < Surface.Height(); ++Y)
    for (int X = 0; X < Surface.Width(); ++X) {
      const uint8_t* P = Rgb.data() + (size_t(Y) * Image.width + size_t(X)) * 3;
      Surface.SetPixel(X, Y, vcl::RGB(P[0], P[1], P[2]));
    }
  return Surface;
}

// The colour channels of the PNG file as they are stored (not blended with any background),
// its alpha channel, one byte per pixel (rows top-down), and whether the file has one at all;
// empty (and a test failure) when it cannot be read.
struct TPngAlpha {
  bool HasAlpha = false;
  vcl::TSurface Colors;
  std::vector<uint8_t> Alpha;
};
inline TPngAlpha ReadPngAlpha(const std::string& FileName) {
  png_image Image;
  std::memset(&Image, 0, sizeof Image);
  Image.version = PNG_IMAGE_VERSION;
  TPngAlpha Result;
  if (!png_image_begin_read_from_file(&Image, FileName.c_str())) {
    ADD_FAILURE() << FileName << ": " << Image.message;
    return Result;
  }
  Result.HasAlpha = (Image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  Image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> Rgba(PNG_IMAGE_SIZE(Image));
  if (!png_image_finish_read(&Image, nullptr, Rgba.data(), 0, nullptr)) {
    ADD_FAILURE() << FileName << ": " << Image.message;
    return Result;
  }
  Result.Colors.SetSize(int(Image.width), int(Image.height));
  for (size_t I = 0; I < Rgba.size(); I += 4) {
    const size_t Pixel = I / 4;
    Result.Colors.SetPixel(int(Pixel % Image.width), int(Pixel / Image.width),
                           vcl::RGB(Rgba[I], Rgba[I + 1], Rgba[I + 2]));
    Result.Alpha.push_back(Rgba[I + 3]);
  }
  return Result;
}
