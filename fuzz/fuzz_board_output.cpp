#include <QCoreApplication>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/SerialLineParser.h"

// The hub posts the board's events to the application's event loop.
extern "C" int LLVMFuzzerInitialize(int *AArgc, char ***AArgv)
{
    static QCoreApplication Application(*AArgc, *AArgv);
    return 0;
}

// Whatever the board prints and however the link cuts it into chunks, the display text is the
// same: an unfinished line shown early is never shown again and nothing is lost. The first byte
// sets the longest chunk; each chunk's own first byte picks its length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize == 0)
        return 0;
    // The link removes the line feeds before the parser sees the text.
    std::string Output(reinterpret_cast<const char *>(AData) + 1, ASize - 1);
    std::erase(Output, '\n');
    const std::size_t Longest = AData[0] % 64 + 1;

    TSerialLineParser Whole(std::chrono::milliseconds(0));
    Whole.Execute(Output);
    const std::string Expected = Whole.GetText();

    TSerialLineParser Pieces(std::chrono::milliseconds(0));
    std::string Shown;
    for (std::size_t At = 0; At < Output.size();) {
        const std::size_t Length = static_cast<unsigned char>(Output[At]) % Longest + 1;
        Pieces.Execute(Output.substr(At, Length));
        Shown += Pieces.GetText();
        At += Length;
    }
    if (Shown + Pieces.GetText() != Expected)
        abort();
    QCoreApplication::sendPostedEvents();
    return 0;
}
