#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Named regions of memory that every process of the same user can open by name, and no other
// user: a region is created private to its user, and one another user owns is refused. A region lives
// until its name is removed and only ever grows, since a reader in another process may have its
// current size mapped. On Windows a region lives while a handle to it is open: the writing process
// keeps one until the name is removed or the process ends, and a region grows to 256 MiB at most.

// Which step failed and the system's error number (errno, or on Windows the system's error code).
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
