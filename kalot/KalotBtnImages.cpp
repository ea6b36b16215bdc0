#include "KalotBtn.h"

void TKalotButton::CreateImages() {}
void TKalotButton::Paint() {}
