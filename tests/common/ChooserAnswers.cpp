/*
 * Swaps in an answerer on TFileChooser that records each request and hands out queued answers in
 * order, keeping the old answerer to restore when destroyed.
 */
#include "ChooserAnswers.h"

TChooserAnswers::TChooserAnswers()
{
    FPrevious = TFileChooser::SetAnswerer([this](const TFileChooser::TRequest &ARequest) {
        FRequests.push_back(ARequest);
        if (FAnswers.empty())
            return std::optional<std::string>();
        std::optional<std::string> Next = FAnswers.front();
        FAnswers.pop_front();
        return Next;
    });
}

TChooserAnswers::~TChooserAnswers()
{
    // Puts back whatever answerer was in place before this object was constructed.
    TFileChooser::SetAnswerer(FPrevious);
}

void TChooserAnswers::Answer(const std::string &AAnswer)
{
    FAnswers.push_back(AAnswer);
}

void TChooserAnswers::Cancel()
{
    FAnswers.push_back(std::nullopt);
}
