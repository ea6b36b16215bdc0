// The application's hints: the pause before a hint box shows, the time it stays, and what
// hides it, on the in-memory window system.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include "support/MemoryApplication.h"

using namespace vcl;

namespace {

class HintTest : public ::testing::Test {
protected:
  void SetUp() override { System = UseMemoryWindowSystem(); }
  void Post(TWindowEventKind Kind, int X = 0, int Y = 0) { PostEvent(*System, Kind, X, Y); }
  TMemoryWindowSystem* System = nullptr;
};

TEST_F(HintTest, HintsAppearAfterAPauseAndGoAway) {
  std::unique_ptr<TForm> Form(new TForm(Application));
  Form->SetShowHint(true);
  const auto Add = [&](int X, int Y, const std::string& Hint, bool Enabled) {
    auto* C = new TGraphicControl(Form.get());
    C->SetParent(Form.get());
    C->SetBounds(X, Y, 20, 20);
    C->SetHint(Hint);
    C->SetEnabled(Enabled);
  };
  Add(10, 10, "Grey|Sets the text grey", true);
  Add(50, 10, "", true);
  Add(10, 50, "Off", false);
  Form->Show();
  const auto& Popup = System->Popup();
  const auto Expect = [&](const char* Step, const char* Text) {
    Application->ProcessMessages();
    EXPECT_EQ(Popup.Visible, Text != nullptr) << Step;
    if (Text && Popup.Visible) {
      EXPECT_EQ(Popup.Text, Text) << Step;
    }
  };

  Post(weMouseMove, 15, 15);
  Expect("just arrived", nullptr);
  System->Advance(499);
  Expect("before the pause", nullptr);
  System->Advance(1);
  Expect("after the pause", "Grey");
  EXPECT_EQ(Popup.X, 15);
  EXPECT_EQ(Popup.Y, 15 + HintCursorHeight);
  EXPECT_EQ(Popup.Box.Pixel(0, 0), 0x000000u) << "thin border";
  EXPECT_EQ(Popup.Box.Pixel(1, 1), ColorToRGB(clInfoBk));
  System->Advance(2499);
  Expect("still shown", "Grey");
  System->Advance(1);
  Expect("hidden after a while", nullptr);
  Post(weMouseMove, 16, 16);
  Application->ProcessMessages();
  System->Advance(1000);
  Expect("not again over the same control", nullptr);

  Post(weMouseMove, 55, 15);
  Application->ProcessMessages();
  System->Advance(1000);
  Expect("a control without a hint", nullptr);

  Post(weMouseMove, 15, 15);
  Application->ProcessMessages();
  const uint64_t Before = System->TickCount();
  Application->HandleMessage();  // nothing to do but wait for the hint's time
  EXPECT_EQ(System->TickCount() - Before, 500u);
  Expect("the loop waited for it", "Grey");

  Post(weMouseMove, 15, 55);
  Application->ProcessMessages();
  System->Advance(50);
  Expect("from one hint to the next after a short pause", "Off");

  Post(weMouseDown, 15, 55);
  Expect("a press hides it", nullptr);
  Post(weMouseUp, 15, 55);
  Application->ProcessMessages();
  System->Advance(1000);
  Expect("and it stays away", nullptr);

  Post(weMouseMove, 15, 15);
  Application->ProcessMessages();
  System->Advance(500);
  Expect("back again", "Grey");
  Post(weMouseLeave);
  Expect("leaving the window hides it", nullptr);

  Form->SetShowHint(false);
  Post(weMouseMove, 15, 15);
  Application->ProcessMessages();
  System->Advance(1000);
  Expect("ShowHint off", nullptr);
}

}  // namespace
