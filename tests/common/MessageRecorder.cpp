/*
 * Installs a receiver on the JavaScript bridge that appends every text under a lock, and clears it
 * with nullptr on destruction; Texts returns a locked copy.
 */
#include "common/MessageRecorder.h"

#include "core/JavaScript.h"

TMessageRecorder::TMessageRecorder()
{
    TJavaScript::Obj().SetReceiver([this](const std::string &AText) {
        std::lock_guard<std::mutex> Guard(FLock);
        FTexts.push_back(AText);
    });
}

TMessageRecorder::~TMessageRecorder()
{
    TJavaScript::Obj().SetReceiver(nullptr);
}

std::vector<std::string> TMessageRecorder::Texts()
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FTexts;
}
