// A clean-up that runs when its scope ends, however it ends (return or exception): for what a
// step changes and must give back where no owner object of platform/Handles.h fits.
#pragma once
#include <utility>

template <typename TAction>
class TScopeExit {
 public:
  explicit TScopeExit(TAction Action) : FAction(std::move(Action)) {}
  ~TScopeExit() { FAction(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  TAction FAction;
};
