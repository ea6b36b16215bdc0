// Keys through the registry's device event controller: a fake registry on a private bus
// consumes some keys, lets others pass and, when asked to, never answers.
#include <gtest/gtest.h>

#include <signal.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <kalot/vcl/access/AtSpi.h>
#include <kalot/vcl/access/AtSpiBridge.h>
#include <kalot/vcl/access/AtSpiKeys.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include "support/MemoryApplication.h"

using namespace vcl;
using namespace vcl::atspi;

namespace {

// A session-type bus of the test's own.
class TPrivateBus {
public:
  TPrivateBus() {
    FILE* Out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!Out) return;
    char Line[512];
    if (fgets(Line, sizeof Line, Out)) Address = std::string(Line, strcspn(Line, "\n"));
    if (fgets(Line, sizeof Line, Out)) Pid = atoi(Line);
    pclose(Out);
  }
  ~TPrivateBus() {
    if (Pid > 0) kill(Pid, SIGTERM);
  }
  std::string Address;
  int Pid = 0;
};

struct TSeenKey {
  uint32_t Type, HardwareCode, Modifiers;
  int32_t KeySym;
  std::string Text;
  bool IsText;
};

// The registry's part: embeds the application and answers the device event controller,
// consuming the keys whose keysym it is told, or keeping every question unanswered.
class TFakeRegistry {
public:
  explicit TFakeRegistry(const std::string& Address) {
    if (sd_bus_new(&FBus) < 0 || sd_bus_set_address(FBus, Address.c_str()) < 0 || sd_bus_set_bus_client(FBus, 1) < 0 ||
        sd_bus_start(FBus) < 0 || sd_bus_request_name(FBus, "org.a11y.atspi.Registry", 0) < 0)
      return;
    sd_bus_add_object(FBus, nullptr, "/org/a11y/atspi/registry", OnRegistry, this);
    sd_bus_add_object(FBus, nullptr, "/org/a11y/atspi/accessible/root", OnRoot, this);
    sd_bus_add_object(FBus, nullptr, "/org/a11y/atspi/registry/deviceeventcontroller", OnController, this);
    Ready = true;
    FThread = std::thread([this] {
      while (!FStop) {
        std::unique_lock Lock(FMutex);
        while (sd_bus_process(FBus, nullptr) > 0) {
        }
        Lock.unlock();
        sd_bus_wait(FBus, 20000);
      }
    });
  }
  ~TFakeRegistry() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    for (sd_bus_message* M : FUnanswered) sd_bus_message_unref(M);
    if (FBus) sd_bus_flush_close_unref(FBus);
  }
  std::vector<TSeenKey> Seen() {
    const std::lock_guard Lock(FMutex);
    return FSeen;
  }
  void SetConsumed(int32_t KeySym) {
    const std::lock_guard Lock(FMutex);
    FConsumed = KeySym;
  }
  void SetSilent(bool Value) {
    const std::lock_guard Lock(FMutex);
    FSilent = Value;
  }
  // Answers the questions kept so far: nothing consumed.
  void AnswerKept() {
    const std::lock_guard Lock(FMutex);
    for (sd_bus_message* M : FUnanswered) {
      sd_bus_reply_method_return(M, "b", 0);
      sd_bus_message_unref(M);
    }
    FUnanswered.clear();
    sd_bus_flush(FBus);
  }
  bool Ready = false;

private:
  static int OnRegistry(sd_bus_message* M, void*, sd_bus_error*) {
    if (!sd_bus_message_is_method_call(M, "org.a11y.atspi.Registry", "GetRegisteredEvents")) return 0;
    return sd_bus_reply_method_return(M, "a(ss)", 0);
  }
  static int OnRoot(sd_bus_message* M, void* Self, sd_bus_error*) {
    if (!sd_bus_message_is_method_call(M, "org.a11y.atspi.Socket", "Embed")) return 0;
    const char* Unique = nullptr;
    sd_bus_get_unique_name(static_cast<TFakeRegistry*>(Self)->FBus, &Unique);
    return sd_bus_reply_method_return(M, "(so)", Unique, "/org/a11y/atspi/accessible/root");
  }
  static int OnController(sd_bus_message* M, void* Self, sd_bus_error*) {
    auto& R = *static_cast<TFakeRegistry*>(Self);
    if (!sd_bus_message_is_method_call(M, "org.a11y.atspi.DeviceEventController", "NotifyListenersSync")) return 0;
    TSeenKey Key{};
    const char* Text = "";
    int IsText = 0;
    if (sd_bus_message_read(M, "(uiuuisb)", &Key.Type, &Key.KeySym, &Key.HardwareCode, &Key.Modifiers, nullptr, &Text,
                            &IsText) < 0)
      return -EINVAL;
    Key.Text = Text;
    Key.IsText = IsText;
    R.FSeen.push_back(Key);
    if (R.FSilent) {
      R.FUnanswered.push_back(sd_bus_message_ref(M));
      return 1;
    }
    return sd_bus_reply_method_return(M, "b", int(Key.KeySym == R.FConsumed));
  }

  sd_bus* FBus = nullptr;
  std::thread FThread;
  std::atomic<bool> FStop = false;
  std::mutex FMutex;  // held while the bus is processed
  std::vector<TSeenKey> FSeen;
  std::vector<sd_bus_message*> FUnanswered;
  int32_t FConsumed = 0;
  bool FSilent = false;
};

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
    // Once registered the bridge asks about every key: Shift, which types nothing, shows when.
    ASSERT_TRUE(RunUntil([&] {
      if (!Registry->Seen().empty()) return true;
      System->PostKey(VK_SHIFT);
      return false;
    }));
    ASSERT_TRUE(RunUntil([&] { return !Asking(); }));
  }
  // Whether a key waits for the registry's verdict, or the registry has yet to answer a late one.
  bool Asking() {
    Application->ProcessMessages();
    const auto& Keys = dynamic_cast<TBridge&>(*Application->AccessibilityBridge()).Keys();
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
  EXPECT_EQ(A.HardwareCode, 38u);
  EXPECT_EQ(A.Text, "a");
  EXPECT_TRUE(A.IsText);
  EXPECT_EQ(Seen[Before + 1].Type, 1u);
  EXPECT_EQ(Seen[Before + 2].KeySym, 'q');
  const TSeenKey& B = Seen[Before + 4];
  EXPECT_EQ(B.KeySym, 'B');
  EXPECT_EQ(B.Modifiers, 1u);  // X's ShiftMask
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
  ASSERT_TRUE(RunUntil([&] { return Edit->Text() == "cdf"; })) << Edit->Text();
  EXPECT_EQ(SeenCount(), Before + 5);
}

TEST(DeviceKeyEvent, KeysAsXNamesThem) {
  struct TCase {
    TKey Key;
    TShiftState Shift;
    int32_t KeySym;
    uint32_t Code, Modifiers;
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
