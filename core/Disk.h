#pragma once

#include <QStandardPaths>
#include <string>
#include <vector>

// Folders, ini files, text files and content reading (local files or HTTP GET).
// Paths use "/" on every platform; folder results end with "/" unless said otherwise.

// The program folder; the environment variable VEMTO_PROGRAM_DIR, when set, replaces it.
std::string GetExecPath();
// The running executable's full path and file name.
std::string GetExecFileName();
std::string GetTempFolder();
// A system folder, created if missing, without trailing separator.
std::string GetSpecialFolder(QStandardPaths::StandardLocation AFolder);
// The shared application data folder (on Linux the writable generic data location).
std::string GetCommonAppDataFolder();
// GetCommonAppDataFolder() + "VemtoIT/", created with missing parents.
std::string GetSettingsFolder();

// Names in ini files, settings and language files are compared with ASCII case ignored.
bool SameText(const std::string &A, const std::string &B);

bool FileExists(const std::string &AFileName);
bool DirectoryExists(const std::string &AFolder);
// Creates the folder with its missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string &AFolder);

// Ini files: "[Section]" lines and "key=value" lines, sections and keys compared without
// case, the value being the text after the first "=" (ReadIniStr trims it, IniSection keeps
// it as written). Reads never fail (the default is answered); write errors are logged.
std::string ReadIniStr(const std::string &AFileName, const std::string &ASection, const std::string &AKey,
                       const std::string &ADefault);
int ReadIniInt(const std::string &AFileName, const std::string &ASection, const std::string &AKey, int ADefault);
// Replaces AList by the section's "key=value" lines in file order.
void IniSection(const std::string &AFileName, const std::string &ASection, std::vector<std::string> &AList);
void WriteIniStr(const std::string &AFileName, const std::string &ASection, const std::string &AKey,
                 const std::string &AValue);
void WriteIniInt(const std::string &AFileName, const std::string &ASection, const std::string &AKey, int AValue);

// Create or empty the file and write the text unchanged (narrow form is UTF-8 here too).
void SaveTextToFile(const std::string &AFileName, const std::string &AText);
// Writes the text into a new file that only this user may read or write (an existing file of
// that name is left alone and nothing is written); answers whether the file now holds the text.
bool SavePrivateText(const std::string &AFileName, const std::string &AText);
// SaveTextToUTF8 answers whether the file now holds the text.
bool SaveTextToUTF8(const std::string &AFileName, const std::string &AText);
// The file's lines, each followed by CR LF; what was read so far when reading fails.
std::string LoadFileAsUTF8(const std::string &AFileName);

// The file AName inside AFolder (a local folder, or a web address ending in "/"), for names
// that come from pages, boards or content files; "" when the name does not lie inside the folder:
// an empty or absolute name, one with a drive, a scheme or a zero byte, ".." that climbs above the
// folder, or, for a local folder, a symbolic link that leads out of it once followed. "\" counts
// as "/". The answer is AFolder followed by the name with its "." and ".." steps taken.
std::string FileInFolder(const std::string &AFolder, const std::string &AName);

// A content file: web addresses ("http://", "https://") are fetched, anything else is read
// from disk. ReadContent raises std::runtime_error for failed requests; ReadContentAnsi never.
std::string ReadContent(const std::string &AName);
std::string ReadContentAnsi(const std::string &AName);
// A content file byte for byte, as it lies on disk or as the server sends it; "" when it cannot
// be read or the server answers an error.
std::string ReadContentBytes(const std::string &AName);
// HTTP GET; std::runtime_error on a failed connection, a time-out or an error status.
std::string WebGetUTF8(const std::string &AAddress);
// HTTP GET bypassing caches; "" when nothing answers; an error status's body is returned.
std::string WebGetAnsi(const std::string &AAddress);
