#pragma once

#include <cstddef>
#include <random>
#include <string>

// ASize bytes that deflating cannot shrink, the same for the same seed in every run.
inline std::string RandomBytes(std::size_t ASize, unsigned ASeed = 1)
{
    std::mt19937 Generator(ASeed);
    std::string Data(ASize, '\0');
    for (char &Byte : Data)
        Byte = static_cast<char>(Generator() & 0xFF);
    return Data;
}
