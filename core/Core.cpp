/*
 * Holds the process-wide hub and option store behind one lazily built instance and stops them in a
 * fixed order: the registered serial-link stop first, then the hub's finalize call, then
 * deactivation.
 */
#include "core/Core.h"

TCore::TCore() : FView(std::make_unique<TView>()), FOption(std::make_unique<TOption>())
{}

TCore::~TCore()
{
    Finalize();
}

// Deliberately never freed: observers and the hub live until the process ends.
TCore &TCore::Obj()
{
    static TCore *Instance = new TCore();
    return *Instance;
}

TView &TCore::View()
{
    return *FView;
}

TOption &TCore::Option()
{
    return *FOption;
}

void TCore::Finalize()
{
    if (FIsfinalized)
        return;
    FIsfinalized = true;
    if (FOnStopSerialLink)
        FOnStopSerialLink();
    FView->sp_Finalize();
    FView->SetActive(false);
}

void TCore::SetOnStopSerialLink(std::function<void()> AStop)
{
    FOnStopSerialLink = std::move(AStop);
}
