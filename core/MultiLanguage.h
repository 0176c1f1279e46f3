#pragma once

#include <initializer_list>
#include <string>

// The interface string table of the current language.

// Replaces the table by the "Strings" section of program folder + Language + ".ini";
// empties it when that file does not exist. Qt's own words (the buttons of message boxes and
// dialogs) follow the language too, where Qt has a translation for it.
void LoadLanguageStrings();
// The table's value for AKey (case ignored), else ADefault; "\n" (two characters) → CR LF.
std::string GetLanguageString(const std::string &AKey, const std::string &ADefault);
// As above with the program's built-in default for AKey ("" for an unknown key).
std::string GetLanguageString(const std::string &AKey);
// AText with its "%s" places filled by AValues in order; places beyond the values stay.
std::string FillPlaces(std::string AText, std::initializer_list<std::string> AValues);
// Program folder + ALanguage + ".ini" when it exists, else program folder + "English.ini".
std::string GetLanguageFile(const std::string &ALanguage);
