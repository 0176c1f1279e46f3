#pragma once

#include <string>

// Run settings of the process (product, country, language, board, switches), the
// content-server table and the builders of content addresses. Values are guarded by one
// lock because the board parser and the serial worker read them beside the GUI thread.

// Fills the server table, then takes the settings from the command line when it holds any
// argument, else from the settings file "VemtoCode.ini" in the program folder.
void LoadSettings();

std::string GetProductName();
std::string GetCountry();
// Language; when AFallback is not empty and Language is not exactly "Korean", AFallback.
std::string GetLanguage(const std::string &AFallback = "");
std::string GetBoardType();
std::string GetBoardVersion();
bool IsUseLocalContent();
bool IsFreeVersion();
// Whether programs and files go through the board's raw REPL (the default) rather than typed
// line by line at its prompt; VemtoCode.ini's [Board] Transfer, or the tool's --transfer.
bool IsFastTransfer();
void SetFastTransfer(bool AValue);

void SetCountry(const std::string &ACountry, const std::string &ALanguage);
void SetBoardType(const std::string &AType);
// Keeps AVersion only when the program folder has its library folder, else "unknown".
void SetBoardVersion(const std::string &AVersion);

// The base address for a country name (case ignored); "" for a country not in the table.
std::string GetServerAddress(const std::string &ACountry);
std::string GetServerBase();
std::string GetContentRoot();
std::string GetCommonPath();
std::string GetContentPath();
std::string GetBlockCodesPath();
std::string GetPythonLibPath();

// The settings file "VemtoCode.ini" in the program folder.
std::string GetSettingsFile();
