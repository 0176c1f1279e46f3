#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/JsonData.h"

// Any command string gives a record whose text parses again with every member kept.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    TJsonData Record;
    CommandToJsonData(std::string(reinterpret_cast<const char *>(AData), ASize), Record);
    const std::string Text = Record.Text();
    if (Text != CommandToJsonText(std::string(reinterpret_cast<const char *>(AData), ASize)))
        abort();
    if (!Record.HasObject())
        return 0;
    TJsonData Again(Text);
    if (!Again.HasObject() || Again.Count() != Record.Count())
        abort();
    return 0;
}
