#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

// Every question a window puts to the user for a name: a file to open, a file to save to, a
// short text such as the name of a file on the board, or whether a name is really meant. The
// standard answerer shows Qt's dialogs; tests install one of their own that answers and records
// the questions.
class TFileChooser
{
public:
    enum class TKind { Open, Save, Text, Confirm };

    // One question. Filter lists description and pattern pairs separated by "|", as in
    // "Python|*.py|All|*.*"; DefaultExt (".py") is added to a saved name that has no extension.
    // A save dialog offers Text as the file name; an input box shows Caption as its title and
    // Prompt beside the field, Text filled in.
    struct TRequest {
        TKind Kind = TKind::Open;
        QWidget *Owner = nullptr;
        std::string Caption;
        std::string Filter;
        std::string DefaultExt;
        std::string Prompt;
        std::string Text;
    };
    // The answer to one question: a full path or the text typed, none when cancelled; a
    // confirmation is given by any answer.
    using TAnswerer = std::function<std::optional<std::string>(const TRequest &ARequest)>;

    static std::optional<std::string> OpenFileName(QWidget *AOwner, const std::string &AFilter,
                                                   const std::string &ADefaultExt);
    // AFileName, when given, is the name the dialog offers.
    static std::optional<std::string> SaveFileName(QWidget *AOwner, const std::string &AFilter,
                                                   const std::string &ADefaultExt, const std::string &AFileName = "");
    static std::optional<std::string> InputText(QWidget *AOwner, const std::string &ACaption,
                                                const std::string &APrompt, const std::string &AText);
    // A yes-or-no question titled Caption: true for yes.
    static bool Confirm(QWidget *AOwner, const std::string &ACaption, const std::string &APrompt);
    static std::optional<std::string> Ask(const TRequest &ARequest);

    // Installs the answerer of every later question and answers the one it replaces; an empty
    // answerer brings back Qt's dialogs.
    static TAnswerer SetAnswerer(TAnswerer AAnswerer);

    // Qt's form of a "|"-separated filter: "Python (*.py);;All (*.*)".
    static std::string QtFilter(const std::string &AFilter);
    // The standard answerer: Qt's open and save dialogs, its text input box and question box.
    static std::optional<std::string> ShowDialog(const TRequest &ARequest);
};
