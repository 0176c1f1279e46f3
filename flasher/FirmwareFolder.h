#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The firmware images a teacher keeps for installs: the ".bin" files of a folder, each read by
// its header for the chip it is made for. A file that is no image is listed with the reason, so
// that the teacher sees why it is not offered.
class TFirmwareFolder
{
public:
    // Larger files are no firmware for these chips' flash.
    static constexpr std::uintmax_t MaxImageBytes = 16 * 1024 * 1024;

    struct TEntry {
        std::string Path;
        std::string Name;
        // The chip's name when the file is an image, else empty with Problem telling why.
        std::string Chip;
        std::string Problem;
    };

    // The content's own folder: "common/firmware/" in the program folder.
    static std::string Default();
    // The folder's images by name; none when the folder is missing or empty.
    static std::vector<TEntry> List(const std::string &AFolder);
    // The bytes of an image file, or none with AError telling why (missing, unreadable, too
    // large).
    static bool ReadFile(const std::string &APath, std::string &ABytes, std::string &AError);
};
