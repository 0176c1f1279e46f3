/*
 * Adds itself to the core's view on construction and removes itself on destruction. Each rp_
 * handler is Q_INVOKABLE, so it can be called through Qt's meta-object system, and each one hands
 * its message to Record. Texts and Values then filter the stored messages by their Code member,
 * keeping arrival order.
 */
#include "HubRecorder.h"

#include "core/Core.h"

THubRecorder::THubRecorder()
{
    // Messages sent before this point are never recorded, so the recorder must exist before the
    // step the test watches.
    TCore::Obj().View().Add(this);
}

THubRecorder::~THubRecorder()
{
    // After this call the view no longer holds a pointer to this object.
    TCore::Obj().View().Remove(this);
}

void THubRecorder::rp_LoadURL(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_PortOpened(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_PortClosed(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_ConnectFailed(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_ShowWeb(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_SystemMessage(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_BoardError(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_UpdateProgress(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_UpdateDone(TJsonData &AJsonData)
{
    Record(AJsonData);
}
void THubRecorder::rp_SystemRunJS(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_Input(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_BoardFileSaved(TJsonData &AJsonData)
{
    Record(AJsonData);
}
void THubRecorder::rp_StopStep(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_View(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_ShowEditor(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_Refresh(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_RunCode(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::rp_Stop(TJsonData &AJsonData)
{
    Record(AJsonData);
}

void THubRecorder::Record(TJsonData &AJsonData)
{
    // Stores a copy in FMessages, so later queries do not depend on the object the caller passed.
    FMessages.push_back(AJsonData);
}

std::vector<std::string> THubRecorder::Texts(const std::string &ACode) const
{
    std::vector<std::string> Result;
    // Messages whose Code differs from ACode are skipped; with no match the result is empty.
    for (const TJsonData &Message : FMessages)
        if (Message.Values("Code") == ACode)
            Result.push_back(Message.Text());
    return Result;
}

std::vector<std::string> THubRecorder::Values(const std::string &ACode, const std::string &AName) const
{
    std::vector<std::string> Result;
    // Gives one entry per matching message, in the same order as Texts for the same code.
    for (const TJsonData &Message : FMessages)
        if (Message.Values("Code") == ACode)
            Result.push_back(Message.Values(AName));
    return Result;
}
