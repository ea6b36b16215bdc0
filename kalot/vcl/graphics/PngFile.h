#pragma once
// PNG files of pixel surfaces, for screenshots and exported images.
#include <kalot/vcl/core/Cpp20.h>

#include <cstdint>
#include <span>
#include <string>

#include <kalot/vcl/graphics/Graphics.h>

namespace vcl {

// Writes the surface as an 8-bit RGB PNG file. The output depends only on the pixels (no time
// stamps or other varying chunks). Raises EInvalidGraphic for an empty surface and EWriteError
// when the file cannot be written; both messages name the file.
void SavePng(const TSurface& Surface, const std::string& FileName);
// The same PNG file written to a stream. With Alpha (one opacity byte per pixel, rows
// top-down, as many as the surface has pixels) the file is 8-bit RGBA; raises EInvalidGraphic
// when Alpha has another size.
void SavePng(const TSurface& Surface, TStream& Stream, std::span<const uint8_t> Alpha = {});

}  // namespace vcl
