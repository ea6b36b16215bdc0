#pragma once
// A run of columns of a row, the unit in which the fast path works.
#include <algorithm>

namespace kalot::images::fast {

// An inclusive column range; empty when First > Last.
struct TSpan {
  int First = 0, Last = -1;
  bool Empty() const { return First > Last; }
  TSpan Intersect(TSpan S) const { return {std::max(First, S.First), std::min(Last, S.Last)}; }
};

}  // namespace kalot::images::fast
