#pragma once

#include <memory>

#include "core/Option.h"
#include "core/View.h"

// The core of the process: owns the message hub and the option store and runs the orderly stop.
class TCore {
public:
  // A core of its own (tests); the program uses the one instance from Obj().
  TCore();
  ~TCore();
  TCore(const TCore &) = delete;
  TCore &operator=(const TCore &) = delete;

  // Created on first use, on the thread that first asks (the GUI thread); never destroyed.
  static TCore &Obj();

  TView &View();
  TOption &Option();

  // Sends "Finalize" synchronously once, then switches the hub off; later calls do nothing.
  void Finalize();

private:
  bool FIsfinalized = false;
  std::unique_ptr<TView> FView;
  std::unique_ptr<TOption> FOption;
};
