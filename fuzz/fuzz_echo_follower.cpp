#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/EchoFollower.h"
#include "board/Transfer.h"

// The link's following of a program sent in echo framing, for the program before the first NUL
// byte and the board's text after it, cut into chunks whose lengths the text's own bytes pick:
// it tells never more than arrived, nothing once the prompt has ended the transfer, and takes
// time in proportion to the text, which the run time-out holds it to.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const std::string Input(reinterpret_cast<const char *>(AData), ASize);
    const std::size_t Split = Input.find('\0');
    const std::string Program = Split == std::string::npos ? std::string() : Input.substr(0, Split);
    const std::string Board = Split == std::string::npos ? Input : Input.substr(Split + 1);

    const std::shared_ptr<TTransfer> Transfer = TTransfer::Run(Program);
    std::size_t Told = 0;
    Transfer->SetOnOutput([&](const std::string &AText) {
        if (Transfer->EchoEnded())
            abort();
        Told += AText.size();
    });
    TEchoFollower Follower;
    Follower.Begin(Transfer);
    for (std::size_t At = 0; At < Board.size();) {
        const std::size_t Length = static_cast<unsigned char>(Board[At]) % 64 + 1;
        Follower.Input(Board.substr(At, Length));
        At += Length;
    }
    if (Told + Transfer->ErrorText().size() > Board.size())
        abort();
    return 0;
}
