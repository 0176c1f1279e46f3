#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/BoardSession.h"

// The session registers with the hub, whose deliveries go through the application's event loop.
extern "C" int LLVMFuzzerInitialize(int *AArgc, char ***AArgv)
{
    static QCoreApplication Application(*AArgc, *AArgv);
    return 0;
}

// The tool's reading of what the board prints, for the program before the first NUL byte and
// the board text after it, cut into chunks whose lengths the text's own bytes pick: it hands on
// only whole lines, never more text than arrived (each line's end aside), and takes time in
// proportion to the text, which the run time-out holds it to.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const std::string Input(reinterpret_cast<const char *>(AData), ASize);
    const std::size_t Split = Input.find('\0');
    const std::string Program = Split == std::string::npos ? std::string() : Input.substr(0, Split);
    const std::string Board = Split == std::string::npos ? Input : Input.substr(Split + 1);

    std::size_t Lines = 0, Bytes = 0;
    TBoardSession Session([&](const std::string &AText) {
        if (AText.empty() || AText.back() != '\n')
            abort();
        ++Lines;
        Bytes += AText.size();
    });
    Session.RunCode(Program);
    for (std::size_t At = 0; At < Board.size();) {
        const std::size_t Length = static_cast<unsigned char>(Board[At]) % 64 + 1;
        Session.Receive(Board.substr(At, Length));
        At += Length;
    }
    if (Bytes > Board.size() + Lines)
        abort();
    QCoreApplication::sendPostedEvents();
    return 0;
}
