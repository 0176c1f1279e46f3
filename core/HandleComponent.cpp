#include "core/HandleComponent.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

const QEvent::Type MessageEventType = QEvent::Type(QEvent::registerEventType());

// A posted message; the event owns its record, so Qt frees it with the event whether or not it
// was delivered.
class TMessageEvent : public QEvent
{
public:
    TMessageEvent(int AMsg, std::unique_ptr<TJsonData> AData)
        : QEvent(MessageEventType), Msg(AMsg), Data(std::move(AData))
    {}

    const int Msg;
    const std::unique_ptr<TJsonData> Data;
};

} // namespace

THandleComponent::THandleComponent(QObject *AOwner) : QObject(AOwner)
{}

THandleComponent::~THandleComponent() = default;

void THandleComponent::PostMessage(int AMsg, std::unique_ptr<TJsonData> AData)
{
    QCoreApplication::postEvent(this, new TMessageEvent(AMsg, std::move(AData)));
}

void THandleComponent::do_Message(int, TJsonData &)
{}

bool THandleComponent::event(QEvent *AEvent)
{
    if (AEvent->type() != MessageEventType)
        return QObject::event(AEvent);
    auto *Message = static_cast<TMessageEvent *>(AEvent);
    do_Message(Message->Msg, *Message->Data);
    return true;
}
