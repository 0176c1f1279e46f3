/*
 * Converts UTF-8 to UTF-16 in two passes: the first call only measures the result, the second
 * fills a buffer of that length.
 */
#include "platform/WideText.h"

#ifdef _WIN32

#include <windows.h>

std::wstring WideText(const std::string &AText)
{
    // An empty text returns at once, because the measuring call fails on a length of zero.
    if (AText.empty())
        return std::wstring();
    const int Size = static_cast<int>(AText.size());
    const int Count = MultiByteToWideChar(CP_UTF8, 0, AText.data(), Size, nullptr, 0);
    std::wstring Result(static_cast<std::size_t>(Count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, AText.data(), Size, Result.data(), Count);
    return Result;
}

#endif
