#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text cutters: each returns a new string and leaves its inputs alone. Ignoring case compares
// the ASCII lower-case forms; the pieces keep the letter case of the input, except TextBetween.

// The text before the first ASub; empty when ASub does not occur.
std::string TextBeforeFirst(const std::string &AText, const std::string &ASub, bool AIgnoreCase = false);
// The text before the first ASub; the whole text when ASub does not occur.
std::string TextUntil(const std::string &AText, const std::string &ASub);
// The text after the first ASub; the whole text when ASub does not occur.
std::string TextAfterFirst(const std::string &AText, const std::string &ASub, bool AIgnoreCase = false);
// The text between the first AStart and the first AEnd after it; empty when either is missing.
// Ignoring case takes the piece from the lower-case form of the text.
std::string TextBetween(const std::string &AText, const std::string &AStart, const std::string &AEnd,
                        bool AIgnoreCase = false);
// The text up to and including the last ASub; the whole text when ASub does not occur.
std::string TextUpToLast(const std::string &AText, const std::string &ASub, bool AIgnoreCase = false);
// The text before the last ASub; the whole text when ASub does not occur.
std::string TextBeforeLast(const std::string &AText, const std::string &ASub, bool AIgnoreCase = false);
// The zero-based item of AText split at every ADelimiter; an item that begins with a double
// quote runs to its closing quote (a doubled quote inside stands for one), and the quotes are
// dropped. Empty when AIndex is out of range.
std::string DelimitedItem(const std::string &AText, char ADelimiter, int AIndex);
// Appends AChar unless AText already ends with it.
void AppendIfMissing(std::string &AText, char AChar);
// ACount characters picked uniformly from the 62-character alphabet of the system.
std::string RandomText(int ACount);
// The lines of AText, ended by a carriage return, a line feed or both; a final line end opens
// no empty line, and an empty text has none.
std::vector<std::string> SplitLines(const std::string &AText);
// Removes every character with a code from 0 to 32 at both ends.
std::string Trim(const std::string &AText);
// Every AFrom in AText replaced by ATo, left to right; a replacement is not searched again.
std::string ReplaceAll(std::string AText, const std::string &AFrom, const std::string &ATo);
// The narrow code page is UTF-8, so both directions are byte copies.
std::string BytesToText(const void *AData, int ASize);
std::vector<std::uint8_t> TextToBytes(const std::string &AText);

// Process-wide thread registry: every registered thread runs at one common priority.
// Priorities use the system's numbering; the platform applies what it allows without privileges.
using TThreadHandle = int;

constexpr int ThreadPriorityIdle = -15;
constexpr int ThreadPriorityLowest = -2;
constexpr int ThreadPriorityBelowNormal = -1;
constexpr int ThreadPriorityNormal = 0;
constexpr int ThreadPriorityAboveNormal = 1;
constexpr int ThreadPriorityHighest = 2;
constexpr int ThreadPriorityTimeCritical = 15;

// The handle of the calling thread.
TThreadHandle CurrentThreadHandle();
// Gives the thread the default priority and adds it to the registry.
void RegisterThreadHandle(TThreadHandle AHandle);
// Removes the first occurrence of the handle from the registry.
void UnregisterThreadHandle(TThreadHandle AHandle);
// Makes APriority the default and sets it on every registered thread; nothing happens when
// APriority already is the default.
void SetThreadsPriority(int APriority);
// The default priority of registered threads.
int ThreadsPriority();
// Sets one thread's priority, registered or not.
void SetThreadPriorityOf(TThreadHandle AHandle, int APriority);
// The priority last set on the thread through the registry; normal for a thread never set.
int GetThreadPriorityOf(TThreadHandle AHandle);
// Whether the handle is in the registry.
bool IsThreadHandleRegistered(TThreadHandle AHandle);
// Forgets everything about a thread that has ended, so that a reused id starts afresh.
void ReleaseThreadHandle(TThreadHandle AHandle);
