/*
 * Keeps the interface string table for the current language. LoadLanguageStrings reads the
 * "Strings" section of the language's file and of English.ini outside any lock, then swaps both
 * into the shared vectors under StringsLock. GetLanguageString looks a key up in the language's
 * lines first and English's second, and turns each two-character "\n" into CR LF.
 * GetLanguageStringOf does the same lookup from freshly read files and leaves the table alone.
 * Loading also swaps Qt's own translator to match the language.
 */
#include "core/MultiLanguage.h"

#include "core/Disk.h"
#include "core/Globals.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

const char *const English = "English";
// A language's name is a file name of letters, never longer than this.
constexpr std::size_t MaxLanguageName = 40;

// Guards only the swap in LoadLanguageStrings and the lookup in GetLanguageString, so a reader
// never waits while files are read.
std::mutex StringsLock;
// The "Strings" sections of the current language and of English, which has every key.
std::vector<std::string> Strings;
std::vector<std::string> EnglishStrings;

std::string LanguageFileName(const std::string &ALanguage)
{
    return GetExecPath() + ALanguage + ".ini";
}

// The value of AKey (case ignored) in a section's "key=value" lines, "" when it has none.
std::string ValueOf(const std::vector<std::string> &ALines, const std::string &AKey)
{
    // The first line whose key matches wins, so a repeated key further down a section is never
    // read.
    for (const std::string &Line : ALines)
        if (SameText(TextUntil(Line, "="), AKey))
            return TextAfterFirst(Line, "=");
    return "";
}

// The value of AKey in the first of the sections that has one, "" when none has.
std::string FirstValue(std::initializer_list<const std::vector<std::string> *> ASections, const std::string &AKey)
{
    for (const std::vector<std::string> *Lines : ASections) {
        std::string Value = ValueOf(*Lines, AKey);
        // An empty value counts as missing, so a line such as "Key=" in the language's file falls
        // through to English's value.
        if (!Value.empty())
            return Value;
    }
    return "";
}

std::string ReplaceLineBreaks(std::string AText)
{
    // The replacement has the same length as "\n", so searching again from At + 2 starts right
    // after the inserted CR LF; "a\nb" becomes "a", CR LF, "b".
    for (size_t At = AText.find("\\n"); At != std::string::npos; At = AText.find("\\n", At + 2))
        AText.replace(At, 2, "\r\n");
    return AText;
}

// Installs Qt's Korean for its own words when ALanguage is Korean, and takes it away again for
// every other language, which keeps Qt's English.
void TranslateQt(const std::string &ALanguage)
{
    // Holds the one translator installed from here, so at most one is installed at a time; it is
    // removed before any new one is loaded.
    static std::unique_ptr<QTranslator> Installed;
    // With no application object there is nothing to install into, and nothing is changed.
    if (!QCoreApplication::instance())
        return;
    if (Installed) {
        QCoreApplication::removeTranslator(Installed.get());
        Installed.reset();
    }
    // The previous translator is already removed at this point, so switching away from Korean
    // leaves Qt in English.
    if (ALanguage != "Korean")
        return;
    auto Translator = std::make_unique<QTranslator>();
    // If loading fails, the translator is destroyed at return and nothing stays installed.
    if (!Translator->load(QLocale(QLocale::Korean), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        DebugOutput("LoadLanguageStrings - no Qt translation for " + ALanguage);
        return;
    }
    QCoreApplication::installTranslator(Translator.get());
    // Ownership moves into the static only after the install, so the installed translator lives
    // until the next call removes it.
    Installed = std::move(Translator);
}

} // namespace

void LoadLanguageStrings()
{
    std::vector<std::string> Lines;
    std::vector<std::string> EnglishLines;
    IniSection(LanguageFileName(GetLanguage()), "Strings", Lines);
    IniSection(LanguageFileName(English), "Strings", EnglishLines);
    {
        std::lock_guard<std::mutex> Lock(StringsLock);
        // Both vectors are replaced under one lock, so a lookup never pairs one load's language
        // lines with another load's English lines.
        Strings = std::move(Lines);
        EnglishStrings = std::move(EnglishLines);
    }
    TranslateQt(GetLanguage());
}

std::string GetLanguageString(const std::string &AKey)
{
    std::string Value;
    {
        std::lock_guard<std::mutex> Lock(StringsLock);
        // Only the lookup runs under the lock; the line-break replacement works on the copied
        // value after unlocking.
        Value = FirstValue({&Strings, &EnglishStrings}, AKey);
    }
    return ReplaceLineBreaks(Value);
}

std::string GetLanguageStringOf(const std::string &ALanguage, const std::string &AKey)
{
    std::vector<std::string> Lines;
    std::vector<std::string> EnglishLines;
    // Both files are read on every call, so this costs two section reads per key.
    IniSection(LanguageFileName(ALanguage), "Strings", Lines);
    IniSection(LanguageFileName(English), "Strings", EnglishLines);
    return ReplaceLineBreaks(FirstValue({&Lines, &EnglishLines}, AKey));
}

std::string FillPlaces(std::string AText, std::initializer_list<std::string> AValues)
{
    std::string::size_type From = 0;
    for (const std::string &Value : AValues) {
        // Searching from just past the last inserted value keeps a "%s" inside a value from being
        // filled: "%s and %s" with {"%s", "x"} gives "%s and x".
        const auto At = AText.find("%s", From);
        // With more values than places, the extra values are ignored.
        if (At == std::string::npos)
            break;
        AText.replace(At, 2, Value);
        From = At + Value.size();
    }
    return AText;
}

std::string GetLanguageFile(const std::string &ALanguage)
{
    const std::string File = LanguageFileName(ALanguage);
    // The English path is returned without checking whether that file exists.
    return FileExists(File) ? File : LanguageFileName(English);
}

bool ReadLanguageSection(const std::string &ALanguage, const std::string &ASection, std::vector<std::string> &ALines)
{
    ALines.clear();
    // Only letters A to Z and a to z are allowed, so the name cannot hold a dot or a path
    // separator, and the file read is always program folder + letters + ".ini".
    const bool Named = !ALanguage.empty() && ALanguage.size() <= MaxLanguageName
                       && std::all_of(ALanguage.begin(), ALanguage.end(),
                                      [](unsigned char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); });
    if (!Named)
        return false;
    const std::string File = LanguageFileName(ALanguage);
    std::vector<std::string> Texts;
    IniSection(File, "Strings", Texts);
    // A file with no texts in "Strings" counts as no language, and ALines stays empty.
    if (Texts.empty())
        return false;
    // True even when ASection itself is empty or absent, as long as "Strings" had texts.
    IniSection(File, ASection, ALines);
    return true;
}
