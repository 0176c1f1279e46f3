#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "skin/FileChooser.h"

// Answers the windows' questions for a file or a name while it lives: each question takes the
// next queued answer (a question with none left is cancelled) and is kept for the test to read.
class TChooserAnswers
{
public:
    TChooserAnswers();
    ~TChooserAnswers();
    TChooserAnswers(const TChooserAnswers &) = delete;
    TChooserAnswers &operator=(const TChooserAnswers &) = delete;

    // Queues a file name or text as the answer to a later question.
    void Answer(const std::string &AAnswer);
    // Queues a cancelled question.
    void Cancel();

    const std::vector<TFileChooser::TRequest> &Requests() const { return FRequests; }

private:
    std::deque<std::optional<std::string>> FAnswers;
    std::vector<TFileChooser::TRequest> FRequests;
    TFileChooser::TAnswerer FPrevious;
};
