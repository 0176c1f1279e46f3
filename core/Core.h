#pragma once

#include <functional>
#include <memory>

#include "core/Option.h"
#include "core/View.h"

// The core of the process: owns the message hub and the option store and runs the orderly stop.
class TCore
{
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

    // Stops the serial link, sends "Finalize" synchronously and switches the hub off, once;
    // later calls do nothing.
    void Finalize();

    // The serial link hands over how it is stopped when it comes into being, so the core needs
    // no knowledge of boards.
    void SetOnStopSerialLink(std::function<void()> AStop);

private:
    bool FIsfinalized = false;
    std::function<void()> FOnStopSerialLink;
    std::unique_ptr<TView> FView;
    std::unique_ptr<TOption> FOption;
};
