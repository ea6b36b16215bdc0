#include "KalotBtn.h"

bool TKalotButton::InEllipse(int, int) const { return false; }
bool TKalotButton::IsGroupMember(const TComponent*) const { return false; }
void TKalotButton::SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
void TKalotButton::MouseDown(TMouseButton, TShiftState, int, int) {}
void TKalotButton::MouseMove(TShiftState, int, int) {}
void TKalotButton::MouseUp(TMouseButton, TShiftState, int, int) {}
