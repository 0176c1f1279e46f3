#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Named regions of memory that every process of the same user can open by name, and no other
// user: a region is created private to its user, and one another user owns is refused. A region lives
// until its name is removed and only ever grows, since a reader in another process may have its
// current size mapped. Windows side to write: CreateFileMappingW, OpenFileMappingW and
// MapViewOfFile (a mapping lives while a handle to it is open, so the writer keeps one).

// Which step failed and the system's error number.
struct TSharedRegionError {
    const char *Step;
    int Code;
};

// The step a refused region names: another user owns it, or it could not be made private.
extern const char *const SharedRegionOwnerStep;

// Copies the whole region into ABytes (empty when the region is smaller than two bytes).
std::optional<TSharedRegionError> ReadSharedRegion(const std::string &AName, std::string &ABytes);
// Creates the region or grows it to at least ASize bytes, zeroes it and writes ABytes at its start.
std::optional<TSharedRegionError> WriteSharedRegion(const std::string &AName, const std::string &ABytes,
                                                    std::size_t ASize);
void RemoveSharedRegion(const std::string &AName);
