#pragma once

#include <cstdint>
#include <string>

// A file from the computer as the code editor takes it in: its exact text (line ends, tabs and
// a missing last line end kept, a UTF-8 byte-order mark dropped), or why it cannot be edited.
class TEditorFile
{
public:
    // Larger files are refused: the text travels to the page as one string and a student's
    // program is far smaller.
    static constexpr std::int64_t MaxSize = 1024 * 1024;

    enum class TProblem { None, Missing, TooLarge, NotText };

    struct TResult {
        std::string Text;
        TProblem Problem = TProblem::None;
    };

    static TResult Read(const std::string &AFileName);
};
