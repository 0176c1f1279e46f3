#include "common/LinkOutput.h"

#include "board/Serial.h"

#include <utility>

namespace {

// Gathers what the link tells from the first time it is asked for.
struct TTold {
    TTold()
    {
        QObject::connect(&TSerial::Obj(), &TSerial::Output, [this](const std::string &AText) { Text += AText; });
    }
    std::string Text;
};

} // namespace

std::string TakeLinkOutput()
{
    static TTold Told;
    TSerial::Obj().Drain();
    return std::exchange(Told.Text, std::string());
}
