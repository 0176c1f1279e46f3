#pragma once

#include "board/ResetPulse.h"

#include <string>
#include <vector>

// Records every move of the lines and every hold; a port without lines refuses the first.
class TRecordingModemLines : public TModemLines
{
public:
    explicit TRecordingModemLines(bool AHasLines) : FHasLines(AHasLines) {}

    bool SetDtr(bool AAsserted) override { return Record(std::string("DTR ") + (AAsserted ? "on" : "off")); }
    bool SetRts(bool AAsserted) override { return Record(std::string("RTS ") + (AAsserted ? "on" : "off")); }
    void Hold(int AMs) override { Moves.push_back("hold " + std::to_string(AMs)); }

    std::vector<std::string> Moves;

private:
    bool Record(const std::string &AMove)
    {
        if (FHasLines)
            Moves.push_back(AMove);
        return FHasLines;
    }

    bool FHasLines;
};
