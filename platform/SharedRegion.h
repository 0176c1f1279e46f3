#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Named regions of memory that every process of the same user can open by name. A region lives
// until its name is removed and only ever grows, since a reader in another process may have its
// current size mapped. Windows side to write: CreateFileMappingW, OpenFileMappingW and
// MapViewOfFile (a mapping lives while a handle to it is open, so the writer keeps one).

// Which step failed and the system's error number.
struct TSharedRegionError {
    const char *Step;
    int Code;
};

// Copies the whole region into ABytes (empty when the region is smaller than two bytes).
std::optional<TSharedRegionError> ReadSharedRegion(const std::string &AName, std::string &ABytes);
// Creates the region or grows it to at least ASize bytes, zeroes it and writes ABytes at its start.
std::optional<TSharedRegionError> WriteSharedRegion(const std::string &AName, const std::string &ABytes,
                                                    std::size_t ASize);
void RemoveSharedRegion(const std::string &AName);
