#pragma once

#include <optional>
#include <string>

// What an ESP32 prints on its own as it starts, told in the interface language: the ROM's lines
// and the firmware's crash reports say what is wrong to one who knows the chip, and a student
// needs what to do. Starts that come again and again without a prompt between are a boot loop,
// told once until the prompt comes back.
class TRomMessages
{
public:
    // Starts without a prompt between that make a boot loop.
    static constexpr int BootLoopRestarts = 3;

    // The explanation of a line the board printed (its line end included or not), or none.
    std::optional<std::string> Explain(const std::string &ALine);
    // The board showed its prompt: it runs again.
    void PromptSeen();

private:
    int FRestarts = 0;
    bool FLoopTold = false;
};
