#pragma once

#include <QObject>

#include <memory>

#include "core/JsonData.h"

// A component that other threads hand records to: each posted record becomes a Qt event that is
// delivered, in posting order, on the thread this component belongs to (the GUI thread when it is
// made there). The component itself stands in for a hidden window and its message numbers.
class THandleComponent : public QObject
{
    Q_OBJECT

public:
    explicit THandleComponent(QObject *AOwner = nullptr);
    ~THandleComponent() override;

    // Thread-safe and never waits. The record belongs to the posted message: it is freed exactly
    // once, after do_Message returns or throws, or with the queue when it is never delivered.
    void PostMessage(int AMsg, std::unique_ptr<TJsonData> AData);

protected:
    // Called on the component's thread for every posted message; the default drops it.
    virtual void do_Message(int AMsg, TJsonData &AData);

    bool event(QEvent *AEvent) override;
};
