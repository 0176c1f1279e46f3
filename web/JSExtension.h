#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The functions of the page-script object App. Every argument and result is text; functions
// without a result answer nothing, which the page sees as undefined. None of them raises.
class TJSExtension
{
public:
    // One App function: its name as pages call it, its argument count, whether it answers a
    // text, and its body.
    struct TFunction {
        std::string Name;
        int ParamCount;
        bool HasResult;
        std::function<std::optional<std::string>(const std::vector<std::string> &AArgs)> Run;
    };

    static std::string version();
    static std::string load(const std::string &filename);
    static std::string port_list();
    static void logout();
    static void go_url(const std::string &url);
    static void run_cmd(const std::string &Command);
    static void run_code(const std::string &Source);
    static void run_text(const std::string &Text);
    static void saveVemtoBlock(const std::string &text);
    static void SetString(const std::string &name, const std::string &text);
    static std::string GetString(const std::string &name);
    static std::string ask_to_ai(const std::string &question);
    // The texts of one section of a language file as a JSON object of key and text, as written
    // there; {} when language names no language file or the file has no such section.
    static std::string language_section(const std::string &language, const std::string &section);

    // Every App function, in the order above.
    static const std::vector<TFunction> &Functions();

    // Runs the function named AName when AArgs has its argument count; false (nothing run)
    // for an unknown name or another count. AResult is empty for functions without a result;
    // a function with one that fails answers "".
    static bool Call(const std::string &AName, const std::vector<std::string> &AArgs,
                     std::optional<std::string> &AResult);

    // The answer of port_list for the given port names.
    static std::string PortListText(const std::vector<std::string> &ANames);
};
