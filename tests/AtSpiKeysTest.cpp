// Keys through the registry's device event controller: a fake registry on a private bus
// consumes some keys, lets others pass and, when asked to, never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <kalot/vcl/access/AtSpi.h>
#include <kalot/vcl/access/AtSpiBridge.h>
#include <kalot/vcl/access/AtSpiKeys.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include "support/FakeRegistry.h"
#include "support/MemoryApplication.h"

using namespace vcl;
using namespace vcl::atspi;
using kalot_test::TFakeRegistry;
using kalot_test::TPrivateBus;
using kalot_test::TSeenKey;

namespace {

// Runs the loop without waiting until Done, for at most ten seconds of real time.
bool RunUntil(const std::function<bool()>& Done) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class AtSpiKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (Bus.Address.empty()) GTEST_SKIP() << "dbus-daemon cannot start a private bus here";
    Registry = std::make_unique<TFakeRegistry>(Bus.Address);
    ASSERT_TRUE(Registry->Ready);
    System = UseMemoryWindowSystem();
    Form = std::make_unique<TForm>(Application);
    Form->SetClientWidth(200);
    Form->SetClientHeight(100);
    Edit = new TEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 150, 23);
    Form->Show();
    Edit->SetFocus();
    setenv("AT_SPI_BUS_ADDRESS", Bus.Address.c_str(), 1);
    EnableAccessibility();
    unsetenv("AT_SPI_BUS_ADDRESS");
    ASSERT_NE(Application->AccessibilityBridge(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Bridge().Registered(); }));
  }
  const TBridge& Bridge() { return dynamic_cast<TBridge&>(*Application->AccessibilityBridge()); }
  // Whether a key waits for the registry's verdict, or the registry has yet to answer a late one.
  bool Asking() {
    Application->ProcessMessages();
    const auto& Keys = Bridge().Keys();
    return Keys.Late() || Keys.MillisecondsToVerdict(System->TickCount()) >= 0;
  }
  void TearDown() override {
    Application->SetAccessibilityBridge(nullptr);
    Application->ProcessMessages();
    Form.reset();
    Registry.reset();
  }
  size_t SeenCount() { return Registry->Seen().size(); }

  TPrivateBus Bus;
  std::unique_ptr<TFakeRegistry> Registry;
  TMemoryWindowSystem* System = nullptr;
  std::unique_ptr<TForm> Form;
  TEdit* Edit = nullptr;
};

TEST_F(AtSpiKeysTest, ConsumedKeysAndTheirTextNeverReachTheControl) {
  Registry->SetConsumed('q');
  const size_t Before = SeenCount();
  System->PostKey('A', 0, "a");
  System->PostKey('Q', 0, "q");
  System->PostKey('B', ssShift, "B");
  ASSERT_TRUE(RunUntil([&] { return Edit->Text() == "aB" && SeenCount() == Before + 6; })) << Edit->Text();
  // Press and release of each key, as the device event controller takes them.
  const std::vector<TSeenKey> Seen = Registry->Seen();
  const TSeenKey& A = Seen[Before];
  EXPECT_EQ(A.Type, 0u);
  EXPECT_EQ(A.KeySym, 'a');
  EXPECT_EQ(A.HardwareCode, 38);
  EXPECT_EQ(A.Text, "a");
  EXPECT_TRUE(A.IsText);
  EXPECT_EQ(Seen[Before + 1].Type, 1u);
  EXPECT_EQ(Seen[Before + 2].KeySym, 'q');
  const TSeenKey& B = Seen[Before + 4];
  EXPECT_EQ(B.KeySym, 'B');
  EXPECT_EQ(B.Modifiers, 1);  // X's ShiftMask
}

TEST_F(AtSpiKeysTest, ARegistryThatNeverAnswersHoldsOneKeyForTheBoundOnly) {
  Registry->SetSilent(true);
  const size_t Before = SeenCount();
  System->PostKeyDown('C');
  System->PostText("c");
  ASSERT_TRUE(RunUntil([&] { return SeenCount() == Before + 1; }));
  // The key and its text wait, the loop goes on; once the bound is over they pass.
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Text(), "");
  EXPECT_EQ(Application->AccessibilityBridge()->MillisecondsToKeyVerdict(System->TickCount()), int(KeyVerdictBound));
  System->Advance(KeyVerdictBound);
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Text(), "c");
  // Until the registry answers, keys do not wait and it is not asked again.
  System->PostKeyUp('C');
  System->PostKey('D', 0, "d");
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Text(), "cd");
  EXPECT_EQ(SeenCount(), Before + 1);
  // Once it answered, keys are asked about again.
  Registry->SetSilent(false);
  Registry->AnswerKept();
  Registry->SetConsumed('e');
  ASSERT_TRUE(RunUntil([&] { return !Asking(); }));
  System->PostKey('E', 0, "e");
  System->PostKey('F', 0, "f");
  // E (consumed) and F, each pressed and released, all four asked about and answered.
  ASSERT_TRUE(RunUntil([&] { return Edit->Text() == "cdf" && !Asking(); })) << Edit->Text();
  EXPECT_EQ(SeenCount(), Before + 5);
}

TEST(DeviceKeyEvent, KeysAsXNamesThem) {
  struct TCase {
    TKey Key;
    TShiftState Shift;
    int32_t KeySym, Code, Modifiers;
    const char* Text;
  };
  const TCase Cases[] = {
      {VK_TAB, 0, 0xff09, 23, 0, "Tab"},
      {VK_RETURN, ssCtrl, 0xff0d, 36, 4, "Return"},
      {VK_SPACE, 0, 0x20, 65, 0, " "},
      {'7', ssAlt, '7', 16, 8, "7"},
      {TKey(VK_NUMPAD0 + 5), 0, 0xffb5, 84, 0, "5"},
      {VK_INSERT, 0, 0xff63, 118, 0, "Insert"},
      {TKey(VK_F1 + 2), 0, 0xffc0, 69, 0, "F3"},
      {VK_DOWN, ssShift, 0xff54, 116, 1, "Down"},
  };
  for (const TCase& C : Cases) {
    const TDeviceKeyEvent E = DeviceKeyEvent({true, C.Key, C.Shift, 1234});
    EXPECT_EQ(E.KeySym, C.KeySym) << C.Text;
    EXPECT_EQ(E.HardwareCode, C.Code) << C.Text;
    EXPECT_EQ(E.Modifiers, C.Modifiers) << C.Text;
    EXPECT_EQ(E.Text, C.Text);
    EXPECT_EQ(E.Time, 1234);
  }
  EXPECT_EQ(DeviceKeyEvent({false, 0, 0, 0}).KeySym, 0);  // nothing X could name
}

}  // namespace
