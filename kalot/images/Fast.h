#pragma once
// The fast image builder: each pixel of the two pictures computed once, in its final colour,
// from what the reference's masks would leave there. It gives the reference's pixels or
// declines the whole look.
#include <kalot/images/FastEstimate.h>
#include <kalot/images/Look.h>

namespace kalot::images::fast {

// Builds both pictures of a valid look like reference::BuildReference; false, with the bitmaps
// untouched, for the rare looks whose inner ellipse strays outside the outer one.
bool TryBuildFast(const TKalotLook& Look, vcl::TBitmap& Released, vcl::TBitmap& Pressed,
                  TShading Shading = TShading::Estimated);

}  // namespace kalot::images::fast
