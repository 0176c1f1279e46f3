#include "core/MultiLanguage.h"

#include "core/Disk.h"
#include "core/Globals.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Texts used when the language file has no value for a key.
const std::vector<std::pair<std::string, std::string>> DefaultStrings = {
    {"MainIsRunning", "\"main.py\" 파일이 실행 중입니다. 멈추려면 멈추기를 누르거나 터미널에서 Ctrl+C를 누르세요."},
    {"Refresh", "새로고침"},
    {"backward", "뒤로 가기"},
    {"MismatchUserLevel", "사용자 래밸이 맞지 않습니다.\\n학생용 버전을 사용하세요."},
    {"else", "아니면"},
    {"FormatWarning", "포멧을 하면 이전의 데이터가 삭제됩니다.\r\n그래도 포멧을 진행하시겠습니까?"},
    {"Logout", "시스템에서 로그아웃되었습니다."},
    {"Disconnected", "보드 연결이 끊어졌습니다."},
    {"Filename", "파일 이름"},
    {"EnterFilename", "파일 이름을 입력하세요."},
};

std::mutex StringsLock;
std::vector<std::string> Strings;

std::string ReplaceLineBreaks(std::string AText)
{
    for (size_t At = AText.find("\\n"); At != std::string::npos; At = AText.find("\\n", At + 2))
        AText.replace(At, 2, "\r\n");
    return AText;
}

// Installs Qt's Korean for its own words when ALanguage is Korean, and takes it away again for
// every other language, which keeps Qt's English.
void TranslateQt(const std::string &ALanguage)
{
    static std::unique_ptr<QTranslator> Installed;
    if (!QCoreApplication::instance())
        return;
    if (Installed) {
        QCoreApplication::removeTranslator(Installed.get());
        Installed.reset();
    }
    if (ALanguage != "Korean")
        return;
    auto Translator = std::make_unique<QTranslator>();
    if (!Translator->load(QLocale(QLocale::Korean), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        DebugOutput("LoadLanguageStrings - no Qt translation for " + ALanguage);
        return;
    }
    QCoreApplication::installTranslator(Translator.get());
    Installed = std::move(Translator);
}

} // namespace

void LoadLanguageStrings()
{
    const std::string File = GetExecPath() + GetLanguage() + ".ini";
    std::vector<std::string> Lines;
    if (FileExists(File))
        IniSection(File, "Strings", Lines);
    {
        std::lock_guard<std::mutex> Lock(StringsLock);
        Strings = std::move(Lines);
    }
    TranslateQt(GetLanguage());
}

std::string GetLanguageString(const std::string &AKey, const std::string &ADefault)
{
    std::string Value;
    {
        std::lock_guard<std::mutex> Lock(StringsLock);
        for (const std::string &Line : Strings)
            if (SameText(TextUntil(Line, "="), AKey)) {
                Value = TextAfterFirst(Line, "=");
                break;
            }
    }
    return ReplaceLineBreaks(Value.empty() ? ADefault : Value);
}

std::string GetLanguageString(const std::string &AKey)
{
    for (const auto &[Key, Default] : DefaultStrings)
        if (SameText(Key, AKey))
            return GetLanguageString(AKey, Default);
    return GetLanguageString(AKey, "");
}

std::string FillPlaces(std::string AText, std::initializer_list<std::string> AValues)
{
    std::string::size_type From = 0;
    for (const std::string &Value : AValues) {
        const auto At = AText.find("%s", From);
        if (At == std::string::npos)
            break;
        AText.replace(At, 2, Value);
        From = At + Value.size();
    }
    return AText;
}

std::string GetLanguageFile(const std::string &ALanguage)
{
    const std::string File = GetExecPath() + ALanguage + ".ini";
    return FileExists(File) ? File : GetExecPath() + "English.ini";
}
