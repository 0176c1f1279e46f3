#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// The interface string table of the current language. The language files (program folder +
// Language + ".ini") are the one home of every interface text, the program's and its pages';
// English.ini holds every key, and a key another language lacks reads as its English.

// Replaces the table by the "Strings" section of program folder + Language + ".ini", with
// English.ini's beneath it; a language without a file reads all in English. Qt's own words (the
// buttons of message boxes and dialogs) follow the language too, where Qt has a translation.
void LoadLanguageStrings();
// The table's value for AKey (case ignored): the language's, else English's, else "";
// "\n" (two characters) → CR LF.
std::string GetLanguageString(const std::string &AKey);
// As GetLanguageString(AKey), read from ALanguage's file rather than the table, for a window
// that follows the language a message names before the settings do.
std::string GetLanguageStringOf(const std::string &ALanguage, const std::string &AKey);
// AText with its "%s" places filled by AValues in order; places beyond the values stay.
std::string FillPlaces(std::string AText, std::initializer_list<std::string> AValues);
// Program folder + ALanguage + ".ini" when it exists, else program folder + "English.ini".
std::string GetLanguageFile(const std::string &ALanguage);
// Replaces ALines by the "key=value" lines of ASection in ALanguage's file, as written. False,
// with nothing read, unless ALanguage names a language file: a name of letters only whose
// file in the program folder has texts in its "Strings" section. Pages ask with any words, so
// this is all they can read.
bool ReadLanguageSection(const std::string &ALanguage, const std::string &ASection, std::vector<std::string> &ALines);
