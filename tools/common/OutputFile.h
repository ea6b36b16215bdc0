#pragma once
// Files the programs write: whole or not at all, and only ever the output they are given.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <kalot/vcl/graphics/Graphics.h>

namespace kalot::programs {

// Writes Bytes to the output named FileName, respecting what is there:
//  - "-" is standard output;
//  - anything else that is not a folder (a FIFO, a character device such as a terminal) is
//    written through directly;
//  - a regular file, or a name where nothing is yet, is written whole or not at all: the bytes
//    go to a new file beside it that is renamed over it only when all of it is on disk, so
//    that a write that fails part way (a full disk, the file size limit) leaves the file as it
//    was and no other file behind. A symbolic link is followed: its target is replaced and
//    the link stays. A file that is replaced keeps its permission bits;
//  - a folder is refused.
// Throws vcl::EWriteError naming FileName.
void SaveFileSafely(const std::string& FileName, std::span<const uint8_t> Bytes);

// The image formats the programs write, chosen by the file name's extension: .bmp holds the
// 24-bit image exactly as a bitmap file, .png as 8-bit RGB (with an alpha channel when one is
// given).
enum TImageFormat { ifBmp, ifPng };

// The format for FileName (the extension in any case), nothing for another extension.
std::optional<TImageFormat> ImageFormatOf(std::string_view FileName);

// Saves the surface in Format through SaveFileSafely; Alpha, when not empty, holds one
// opacity byte per pixel (rows top-down) and needs PNG.
void SaveImageSafely(const vcl::TSurface& Surface, TImageFormat Format, const std::string& FileName,
                     std::span<const uint8_t> Alpha = {});
// The same in the format that FileName's extension names; throws vcl::EWriteError for a name
// without a known extension.
void SaveImageSafely(const vcl::TSurface& Surface, const std::string& FileName);

}  // namespace kalot::programs
