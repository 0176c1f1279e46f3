/*
 * Finds and reads firmware files on disk. List walks one folder, reads each ".bin" file through
 * ReadFile and hands its bytes to TFirmwareImage::Read. Each entry keeps either the chip's name or
 * the first reason that failed.
 */
#include "flasher/FirmwareFolder.h"

#include "core/Disk.h"
#include "flasher/FirmwareImage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

std::string TFirmwareFolder::Default()
{
    return GetExecPath() + "common/firmware/";
}

bool TFirmwareFolder::ReadFile(const std::string &APath, std::string &ABytes, std::string &AError)
{
    std::error_code Error;
    const std::filesystem::path Path(APath);
    if (!std::filesystem::is_regular_file(Path, Error)) {
        AError = "there is no file " + APath;
        return false;
    }
    // A failed size query also ends here through Error, so the file is never read when its size is
    // unknown.
    if (std::filesystem::file_size(Path, Error) > MaxImageBytes || Error) {
        AError = "the file is too large to be a firmware image";
        return false;
    }
    std::ifstream File(Path, std::ios::binary);
    ABytes.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    // Reaching the end sets eof along with fail, so only a stop before the end counts as a read
    // error.
    if (!File.good() && !File.eof()) {
        AError = "the file could not be read";
        return false;
    }
    return true;
}

std::vector<TFirmwareFolder::TEntry> TFirmwareFolder::List(const std::string &AFolder)
{
    std::vector<TEntry> Entries;
    std::error_code Error;
    // With the error-code form a missing folder sets Error and yields no items, so the list comes
    // back empty instead of throwing.
    for (const auto &Item : std::filesystem::directory_iterator(AFolder, Error)) {
        if (Item.path().extension() != ".bin" || !Item.is_regular_file(Error))
            continue;
        TEntry Entry{Item.path().string(), Item.path().filename().string(), {}, {}};
        std::string Bytes;
        if (ReadFile(Entry.Path, Bytes, Entry.Problem))
            if (const auto Image = TFirmwareImage::Read(Bytes, Entry.Problem))
                Entry.Chip = Image->Chip.Name;
        Entries.push_back(std::move(Entry));
    }
    // Plain string comparison sorts byte by byte, so "Z.bin" comes before "a.bin".
    std::sort(Entries.begin(), Entries.end(), [](const TEntry &A, const TEntry &B) { return A.Name < B.Name; });
    return Entries;
}
