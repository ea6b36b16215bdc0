#pragma once
// The machine's cores for the rows of a large picture.
#include <functional>

namespace kalot::images::fast {

// Runs Work(FirstRow, LastRow) over the rows 0..Rows-1 of a picture of Rows * Columns pixels,
// on the machine's cores when the picture is large enough to pay for it.
void ForRows(int Rows, int Columns, const std::function<void(int, int)>& Work);

}  // namespace kalot::images::fast
