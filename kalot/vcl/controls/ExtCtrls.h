#pragma once
// TPanel, the container with bevelled edges, and the three-dimensional frame it draws; TTimer.
#include <kalot/vcl/core/Cpp20.h>

#include <cstdint>
#include <string>

#include <kalot/vcl/controls/Controls.h>

namespace vcl {

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised };
const TEnumInfo& BevelCutInfo();

// Draws Width one-pixel frames inside Rect, from the outside in: TopColor along the top and
// left edges, BottomColor along the right and bottom edges (which take the two corners where
// the colours meet). Rect shrinks by Width on every side.
void Frame3D(TCanvas& Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

class TPanel : public TWinControl {
  KALOT_DECLARE_CLASS_INFO(TPanel)
public:
  explicit TPanel(TComponent* AOwner);

  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  // Also scales BevelWidth (at least 1).
  void ChangeScale(int M, int D) override;
  void Describe(TAccessibleInfo& Info) const override;
  // Fired by a left press and release on the panel itself.
  TNotifyEvent OnClick;

protected:
  void Clicked() override;
  // The outer bevel, then the inner one, the face, and the caption centred in what is left.
  void Paint() override;

private:
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  std::string FCaption;
};

// Fires OnTimer every Interval milliseconds while Enabled, from the application's loop
// (Timer.cpp); the first time Interval milliseconds after it was enabled or its Interval set.
class TTimer : public TComponent {
  KALOT_DECLARE_CLASS_INFO(TTimer)
public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int Interval() const { return FInterval; }
  void SetInterval(int Value);
  TNotifyEvent OnTimer;
  // Where the designer showed the timer on its form, kept for the form streaming.
  int Left() const { return FLeft; }
  void SetLeft(int Value) { FLeft = Value; }
  int Top() const { return FTop; }
  void SetTop(int Value) { FTop = Value; }

private:
  friend void RunDueTimers(uint64_t Now);
  friend int MillisecondsToNextTimerEvent(uint64_t Now);
  // Starts the interval anew, or stops the timer when it cannot run.
  void Restart();

  bool FEnabled = true;
  int FInterval = 1000;
  bool FRunning = false;
  uint64_t FDue = 0;
  int FLeft = 0, FTop = 0;
};

// For the application's loop: the milliseconds from Now until the next timer is due (0 when
// one is due, -1 when none runs), and firing every timer that is due.
int MillisecondsToNextTimerEvent(uint64_t Now);
void RunDueTimers(uint64_t Now);

inline const TClassRegistration<TPanel> PanelClassRegistration;
inline const TClassRegistration<TTimer> TimerClassRegistration;

}  // namespace vcl
