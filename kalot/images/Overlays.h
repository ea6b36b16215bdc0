#pragma once
// What both image builders draw over the finished pictures' parts: the caption over the
// domes and the border over the whole pictures.
#include <kalot/images/Look.h>

namespace kalot::images {

// The caption centred in the look's font and direction, over both domes.
void DrawCaption(const TKalotLook& Look, vcl::TCanvas& Released, vcl::TCanvas& Pressed);
// The border ellipse on the edge of the innermost of RingCount rings, over both pictures.
void DrawBorders(const TKalotLook& Look, int RingCount, vcl::TBitmap& Released, vcl::TBitmap& Pressed);

}  // namespace kalot::images
