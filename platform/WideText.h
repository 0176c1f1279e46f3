#pragma once

#ifdef _WIN32

#include <string>

// A UTF-8 text as the UTF-16 that the system's wide calls take; bytes that are no UTF-8 become
// U+FFFD.
std::wstring WideText(const std::string &AText);

#endif
