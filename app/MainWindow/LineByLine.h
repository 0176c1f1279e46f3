#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTransfer;

// Types a program into the board's prompt the way a person would, one statement at a time:
// the next statement goes once the board is back at its prompt after it, as the link tells of
// the statement's typed transfer, so that a question asked by input() gets the student's answer
// and not the program's next line. Blank lines and comment lines are left out, and every block
// ends with the empty line the prompt needs to run it.
class TLineByLine
{
public:
    // Queues a statement's typed transfer on the link.
    using TSender = std::function<void(const std::shared_ptr<TTransfer> &ATransfer)>;
    // ADone statements of ATotal have finished; called on Start and after every statement.
    using TProgress = std::function<void(int ADone, int ATotal)>;

    TLineByLine(TSender ASender, TProgress AProgress);

    // The statements of a program, each as the lines to type.
    static std::vector<std::vector<std::string>> Statements(const std::string &AText);

    using TRefused = std::function<void(const std::string &AText)>;
    // Called instead of typing anything when a line holds a character that the board's prompt
    // cannot take (see TPromptLine), with the sentence for the student.
    void SetOnRefused(TRefused AOnRefused) { FOnRefused = std::move(AOnRefused); }

    // Types AText, behind whatever was sent before. Characters beyond ASCII inside quotes go as
    // their escapes, comments that hold them are left out; answers false, typing nothing, when
    // a line cannot be typed.
    bool Start(const std::string &AText);
    // The link has told what the board said: the next statement goes once the last has ended,
    // and none once one has failed.
    void Follow();
    // Types nothing more.
    void Cancel();
    bool Running() const { return FRunning; }

private:
    void do_Next();

    TSender FSender;
    TProgress FProgress;
    TRefused FOnRefused;
    std::vector<std::vector<std::string>> FStatements;
    std::size_t FNext = 0;
    // The statement typed last.
    std::shared_ptr<TTransfer> FTyping;
    bool FRunning = false;
};
