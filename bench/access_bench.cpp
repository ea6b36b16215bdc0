// What the accessibility bridge costs, with the bridge off and on in one run (a private bus
// with a registry that answers at once, tests/support/FakeRegistry.h):
//   BM_StartUp      a keypad form of 20 domes and an edit made and shown, and with the bridge
//                   on, connected and registered with the registry;
//   BM_KeyDelivery  a key pressed and released, with its text, until the edit shows it; with
//                   the bridge on, each key goes to the registry's device event controller and
//                   the control waits for its answer.
// Compare the medians of /0 (off) and /1 (on): run with --benchmark_repetitions=9
// --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/access/AtSpi.h>
#include <kalot/vcl/access/AtSpiBridge.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include "support/FakeRegistry.h"
#include "support/MemoryApplication.h"

namespace {

using namespace vcl;

kalot_test::TPrivateBus& Bus() {
  static kalot_test::TPrivateBus B;
  return B;
}

kalot_test::TFakeRegistry& Registry() {
  static kalot_test::TFakeRegistry R(Bus().Address);
  return R;
}

struct TKeypad {
  std::unique_ptr<TForm> Form;
  TEdit* Edit = nullptr;
};

TKeypad MakeKeypad() {
  TKeypad K;
  K.Form = std::make_unique<TForm>(Application);
  K.Form->SetClientWidth(136);
  K.Form->SetClientHeight(218);
  K.Edit = new TEdit(K.Form.get());
  K.Edit->SetParent(K.Form.get());
  K.Edit->SetBounds(5, 5, 125, 23);
  for (int I = 0; I < 20; ++I) {
    auto* Key = new kalot::TKalotButton(K.Form.get());
    Key->SetParent(K.Form.get());
    Key->SetBounds(5 + (I % 4) * 32, 37 + (I / 4) * 32, 25, 25);
    Key->SetCaption(std::to_string(I));
  }
  K.Form->Show();
  K.Edit->SetFocus();
  return K;
}

// Switches the bridge on (registered with the registry) or off.
bool SetBridge(bool On, benchmark::State& State) {
  Application->SetAccessibilityBridge(nullptr);
  if (!On) return true;
  if (Bus().Address.empty() || !Registry().Ready) {
    State.SkipWithError("no private bus (dbus-daemon) to register on");
    return false;
  }
  setenv("AT_SPI_BUS_ADDRESS", Bus().Address.c_str(), 1);
  EnableAccessibility();
  unsetenv("AT_SPI_BUS_ADDRESS");
  const auto& Bridge = dynamic_cast<const atspi::TBridge&>(*Application->AccessibilityBridge());
  while (!Bridge.Registered()) Application->ProcessMessages();
  return true;
}

void BM_StartUp(benchmark::State& State) {
  const bool On = State.range(0) != 0;
  UseMemoryWindowSystem();
  for (auto _ : State) {
    TKeypad K = MakeKeypad();
    if (!SetBridge(On, State)) return;
    Application->ProcessMessages();
    benchmark::DoNotOptimize(K.Form.get());
    State.PauseTiming();
    Application->SetAccessibilityBridge(nullptr);
    K.Form.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_StartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KeyDelivery(benchmark::State& State) {
  const bool On = State.range(0) != 0;
  TMemoryWindowSystem* System = UseMemoryWindowSystem();
  TKeypad K = MakeKeypad();
  if (!SetBridge(On, State)) return;
  for (auto _ : State) {
    const size_t Length = K.Edit->Text().size();
    System->PostKey('A', 0, "a");
    while (K.Edit->Text().size() == Length) Application->ProcessMessages();
    if (Length > 1000) {
      State.PauseTiming();
      K.Edit->SetText("");
      State.ResumeTiming();
    }
  }
  Application->SetAccessibilityBridge(nullptr);
}
BENCHMARK(BM_KeyDelivery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
