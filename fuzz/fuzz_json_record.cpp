#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/JsonData.h"

// Whatever parses must write a text that parses again to the same shape: same member count and
// names, and the very same text wherever no backslash could be paired into an escape.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    TJsonData Record(std::string(reinterpret_cast<const char *>(AData), ASize));
    if (!Record.HasObject())
        return 0;
    const std::string Text = Record.Text();
    TJsonData Again(Text);
    if (!Again.HasObject() || Again.Count() != Record.Count())
        abort();
    for (int I = 0; I < Record.Count(); ++I) {
        const std::string Name = Record.Names(I);
        if (Name.find('\\') == std::string::npos && Again.Names(I) != Name)
            abort();
        const std::string Inner = Record.GetJsonText(I);
        if (Inner.find('\\') == std::string::npos && Again.GetJsonText(I) != Inner)
            abort();
    }
    if (Text.find('\\') == std::string::npos && Again.Text() != Text)
        abort();
    return 0;
}
