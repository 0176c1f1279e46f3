#pragma once

#include <string>

// UTF-8 and UTF-16 into each other, as Qt's strings convert them: a byte that does not begin a
// whole, shortest UTF-8 form of a character becomes U+FFFD, and a surrogate without its partner
// becomes '?'. A U+FEFF at the start is a character like any other and is kept, where Qt's
// conversions would drop it as a byte-order mark (and read a text that starts with U+FFFE with
// its bytes swapped).
std::u16string Utf8ToUtf16(const std::string &AText);
std::string Utf16ToUtf8(const std::u16string &AText);
