#pragma once

#include <functional>
#include <string>
#include <vector>

// Types a program into the board's prompt the way a person would, one statement at a time:
// the next statement goes once the board shows its prompt again, so that a question asked by
// input() gets the student's answer and not the program's next line. Blank lines and comment
// lines are left out, and every block ends with the empty line the prompt needs to run it.
class TLineByLine
{
public:
    using TLineSender = std::function<void(const std::string &ALine)>;
    // ADone statements of ATotal have finished; called on Start and after every statement.
    using TProgress = std::function<void(int ADone, int ATotal)>;

    TLineByLine(TLineSender ASender, TProgress AProgress);

    // The statements of a program, each as the lines to type.
    static std::vector<std::vector<std::string>> Statements(const std::string &AText);

    // Types AText, beginning after APromptsFirst prompts (those of what was sent just before).
    void Start(const std::string &AText, int APromptsFirst);
    // The board showed its prompt: the statement typed last has finished.
    void Prompt();
    // Types nothing more.
    void Cancel();
    bool Running() const { return FRunning; }

private:
    void do_Next();

    TLineSender FSender;
    TProgress FProgress;
    std::vector<std::vector<std::string>> FStatements;
    std::size_t FNext = 0;
    int FPromptsAwaited = 0;
    bool FRunning = false;
};
