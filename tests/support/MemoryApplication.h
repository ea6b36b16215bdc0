#pragma once
// Points the global application at a fresh in-memory window system, initialised, and returns
// that system so that a test can post events and read back what was shown.
#include <memory>

#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/platform/MemoryWindow.h>

using namespace vcl;

inline TMemoryWindowSystem* UseMemoryWindowSystem() {
  auto Memory = std::make_unique<TMemoryWindowSystem>();
  TMemoryWindowSystem* System = Memory.get();
  Application->SetWindowSystem(std::move(Memory));
  Application->Initialize();
  Application->ClearTerminated();
  return System;
}
