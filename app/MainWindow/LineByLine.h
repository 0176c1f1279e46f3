#pragma once

#include <functional>
#include <string>
#include <vector>

// Types a program into the board's prompt the way a person would, one statement at a time:
// the next statement goes once the board shows its prompt again, so that a question asked by
// input() gets the student's answer and not the program's next line. Blank lines and comment
// lines are left out, and every block ends with the empty line the prompt needs to run it.
// A statement has finished at the first prompt after the board has echoed it: prompts still
// owed to lines typed before (a stop, a clean-up) come before that echo and do not count.
class TLineByLine
{
public:
    using TLineSender = std::function<void(const std::string &ALine)>;
    // ADone statements of ATotal have finished; called on Start and after every statement.
    using TProgress = std::function<void(int ADone, int ATotal)>;

    TLineByLine(TLineSender ASender, TProgress AProgress);

    // The statements of a program, each as the lines to type.
    static std::vector<std::vector<std::string>> Statements(const std::string &AText);

    using TRefused = std::function<void(const std::string &AText)>;
    // Called instead of typing anything when a line holds a character that the board's prompt
    // cannot take (see TPromptLine), with the sentence for the student.
    void SetOnRefused(TRefused AOnRefused) { FOnRefused = std::move(AOnRefused); }

    // Types AText, beginning after APromptsFirst prompts (those of what was sent just before).
    // Characters beyond ASCII inside quotes go as their escapes, comments that hold them are
    // left out; answers false, typing nothing, when a line cannot be typed.
    bool Start(const std::string &AText, int APromptsFirst);
    // What the board printed next, echoes and prompts included, in the pieces it came in.
    void Output(const std::string &AText);
    // Types nothing more.
    void Cancel();
    bool Running() const { return FRunning; }

private:
    void do_Next();

    TLineSender FSender;
    TProgress FProgress;
    TRefused FOnRefused;
    std::vector<std::vector<std::string>> FStatements;
    std::size_t FNext = 0;
    int FPromptsAwaited = 0;
    // The echo of the statement typed last, until the board has shown it.
    std::string FEchoAwaited;
    // Output not yet looked through: at most a part of an echo or of a prompt.
    std::string FSeen;
    bool FRunning = false;
};
