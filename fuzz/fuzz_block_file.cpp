#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "blocks/JsonUtils.h"
#include "core/JsonData.h"

// A block definition file of any content: every piece the splitter hands on is one object text
// from "{" to "}", the pieces together stay within a bounded size of the input, and each reads
// as the block loader reads it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const std::string Text(reinterpret_cast<const char *>(AData), ASize);
    std::vector<std::string> Objects;
    JsonObjectsToStringList(Text, Objects);
    std::size_t Total = 0;
    for (const std::string &Object : Objects) {
        if (Object.size() < 2 || Object.front() != '{' || Object.back() != '}')
            abort();
        Total += Object.size();
        const TJsonData Record(Object);
        try {
            (void)Record.Integers("Type");
        } catch (const std::invalid_argument &) {
        }
        (void)Record.Values("Title");
        (void)Record.Values("Codes");
    }
    // An escape of a line feed becomes CR LF: two characters stand for at most two.
    if (Total > Text.size())
        abort();
    return 0;
}
