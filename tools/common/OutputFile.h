#pragma once
// Files the programs write: whole or not at all.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <kalot/vcl/graphics/Graphics.h>

namespace kalot::programs {

// Writes Bytes to a new file in FileName's folder and renames it to FileName only when all of
// it is on disk, so that a write that fails part way (a full disk, the file size limit) leaves
// FileName as it was and no other file behind. Throws vcl::EWriteError naming FileName.
void SaveFileSafely(const std::string& FileName, std::span<const uint8_t> Bytes);

// The image formats the programs write, chosen by the file name's extension: .bmp holds the
// 24-bit image exactly as a bitmap file, .png as 8-bit RGB.
enum TImageFormat { ifBmp, ifPng };

// The format for FileName (the extension in any case), nothing for another extension.
std::optional<TImageFormat> ImageFormatOf(std::string_view FileName);

// Saves the surface in the format its name asks for, through SaveFileSafely. Throws
// vcl::EWriteError for a name without a known extension.
void SaveImageSafely(const vcl::TSurface& Surface, const std::string& FileName);

}  // namespace kalot::programs
