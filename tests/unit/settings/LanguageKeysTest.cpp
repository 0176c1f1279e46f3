#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Disk.h"
#include "support/ZunaLibBase.h"

// Every interface text lives in the language files content/<Language>.ini. These tests read the
// sources as text and find each key the program or a page uses, so that a text named in a
// source but missing from a language file is found here rather than by a student.

namespace {

const char *const Languages[] = {"English", "Korean"};

// Where keys are used: the files below Folders whose names match Files, and the pattern whose
// first capture is a key of Section. Without a Section, the file binds its own names to
// sections (const T = VemtoTexts.section("Lesson")) and Use, with %1 for such a name, finds
// the keys of that section. The program looks keys up with case ignored, the pages exactly.
struct TKeyRule {
    std::vector<const char *> Folders;
    const char *Files;
    const char *Section;
    const char *Use;
    bool AnyCase;
};

const std::vector<TKeyRule> &Rules()
{
    static const std::vector<const char *> Program = {"app",  "blocks",  "board",    "core",         "platform",
                                                      "skin", "support", "terminal", "virtualboard", "web"};
    static const std::vector<TKeyRule> List = {
        // The program's texts, and those of a language it is given.
        {Program, R"re(\.(cpp|h)$)re", "Strings", R"re(\b(?:GetLanguageString|TellUser)\(\s*"(\w+)")re", true},
        {Program, R"re(\.(cpp|h)$)re", "Strings", R"re(\bGetLanguageStringOf\([^,()]*,\s*"(\w+)")re", true},
        // The pages' scripts, the block game's buttons and the code box's CodeMirror phrases.
        {{"content", "pages"}, R"re(\.js$)re", nullptr, R"re(\b%1\.(\w+))re", false},
        {{"pages/vemtoblock"}, R"re(\.html$)re", "BlockGame", R"re(data-text="(\w+)")re", false},
        {{"pages/codebox"}, R"re(\.js$)re", "CodeBox", R"re(^[ \t]*"[^"\n]+": "(\w+)",$)re", false},
    };
    return List;
}

QString ReadText(const std::filesystem::path &AFile)
{
    QFile File(QString::fromStdString(AFile.string()));
    return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

// The keys of a section of a language file.
class TLanguageFiles
{
public:
    explicit TLanguageFiles(const std::filesystem::path &ARoot) : FRoot(ARoot) {}

    bool Has(const std::string &ALanguage, const std::string &ASection, const std::string &AKey, bool AAnyCase)
    {
        for (const std::string &Key : Keys(ALanguage, ASection))
            if (AAnyCase ? SameText(Key, AKey) : Key == AKey)
                return true;
        return false;
    }

    const std::vector<std::string> &Keys(const std::string &ALanguage, const std::string &ASection)
    {
        auto [Found, Added] = FKeys.try_emplace(ALanguage + "\n" + ASection);
        if (Added) {
            std::vector<std::string> Lines;
            IniSection(File(ALanguage), ASection, Lines);
            for (const std::string &Line : Lines)
                Found->second.push_back(TextUntil(Line, "="));
        }
        return Found->second;
    }

    std::string File(const std::string &ALanguage) const { return (FRoot / "content" / (ALanguage + ".ini")).string(); }

private:
    std::filesystem::path FRoot;
    std::map<std::string, std::vector<std::string>> FKeys;
};

// The key patterns of a file: each with the section its keys belong to.
std::vector<std::pair<std::string, QRegularExpression>> UsesIn(const TKeyRule &ARule, const QString &AText)
{
    const auto Options = QRegularExpression::MultilineOption;
    if (ARule.Section)
        return {{ARule.Section, QRegularExpression(ARule.Use, Options)}};
    std::vector<std::pair<std::string, QRegularExpression>> Uses;
    static const QRegularExpression Binding(R"re(^\s*const (\w+) = VemtoTexts\.section\("(\w+)"\))re", Options);
    for (auto Match = Binding.globalMatch(AText); Match.hasNext();) {
        const QRegularExpressionMatch Bound = Match.next();
        Uses.emplace_back(
            Bound.captured(2).toStdString(),
            QRegularExpression(QString(ARule.Use).arg(QRegularExpression::escape(Bound.captured(1))), Options));
    }
    return Uses;
}

// "file: [Section] key is missing from Language.ini" for every key that a source below ARoot
// uses and a language file lacks.
std::set<std::string> MissingKeys(const std::filesystem::path &ARoot)
{
    TLanguageFiles Files(ARoot);
    std::set<std::string> Missing;
    for (const TKeyRule &Rule : Rules()) {
        const QRegularExpression Names(Rule.Files);
        for (const char *Folder : Rule.Folders) {
            if (!std::filesystem::is_directory(ARoot / Folder))
                continue;
            for (const auto &Entry : std::filesystem::recursive_directory_iterator(ARoot / Folder)) {
                const std::string Path = Entry.path().string();
                if (!Entry.is_regular_file() || Path.find("node_modules") != std::string::npos
                    || !Names.match(QString::fromStdString(Path)).hasMatch())
                    continue;
                const QString Text = ReadText(Entry.path());
                const std::string Relative = std::filesystem::relative(Entry.path(), ARoot).generic_string();
                for (const auto &[Section, Use] : UsesIn(Rule, Text))
                    for (auto Match = Use.globalMatch(Text); Match.hasNext();) {
                        const std::string Key = Match.next().captured(1).toStdString();
                        for (const char *Language : Languages)
                            if (!Files.Has(Language, Section, Key, Rule.AnyCase))
                                Missing.insert(Relative + ": [" + Section + "] " + Key + " is missing from " + Language
                                               + ".ini");
                    }
            }
        }
    }
    return Missing;
}

// The sections a language file names, in file order.
std::vector<std::string> SectionsOf(const std::string &AFile)
{
    std::vector<std::string> Sections;
    static const QRegularExpression Header(R"re(^\s*\[([^\]]+)\]\s*$)re", QRegularExpression::MultilineOption);
    for (auto Match = Header.globalMatch(ReadText(AFile)); Match.hasNext();)
        Sections.push_back(Match.next().captured(1).toStdString());
    return Sections;
}

void Write(const QTemporaryDir &ADir, const QString &AName, const QByteArray &AText)
{
    const QString Path = ADir.filePath(AName);
    QDir().mkpath(QFileInfo(Path).path());
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(AText);
}

} // namespace

TEST(LanguageKeys, EveryKeyTheProgramAndItsPagesUseIsInBothLanguageFiles)
{
    const std::set<std::string> Missing = MissingKeys(VEMTO_SOURCE_DIR);
    EXPECT_TRUE(Missing.empty()) << [&] {
        std::string Lines;
        for (const std::string &Line : Missing)
            Lines += Line + "\n";
        return Lines;
    }();
}

// A small tree with a key of each kind of use missing shows that each is found, and that what
// the scan must pass over (another case in the program, a package's own files) is.
TEST(LanguageKeys, AKeyMissingFromALanguageFileIsNamedWithItsSource)
{
    QTemporaryDir Tree;
    Write(Tree, "content/English.ini", "[Strings]\nShown=Shown\n[Lesson]\nrun=Run\n[BlockGame]\nrun=Run\n");
    Write(Tree, "content/Korean.ini", "[Strings]\nshown=보임\nGiven=주어진\n[Lesson]\n");
    Write(Tree, "web/Window.cpp",
          "Say(GetLanguageString(\"SHOWN\"));\nTellUser(\"Gone\", Name);\n"
          "Title(GetLanguageStringOf(Language, \"Given\"));\n");
    Write(Tree, "content/common/js/part.js", "const T = VemtoTexts.section(\"Lesson\");\nsay(T.run, T.Run);\n");
    Write(Tree, "pages/vemtoblock/Game.html", "<button data-text=\"run\"></button>\n");
    Write(Tree, "pages/codebox/index.js", "const KEYS = {\n  \"Find\": \"find\",\n};\n");
    Write(Tree, "pages/game/node_modules/dep/index.js", "const T = VemtoTexts.section(\"Lesson\");\nT.hidden;\n");
    const std::set<std::string> Expected = {
        "web/Window.cpp: [Strings] Gone is missing from English.ini",
        "web/Window.cpp: [Strings] Gone is missing from Korean.ini",
        "web/Window.cpp: [Strings] Given is missing from English.ini",
        "content/common/js/part.js: [Lesson] run is missing from Korean.ini",
        "content/common/js/part.js: [Lesson] Run is missing from English.ini",
        "content/common/js/part.js: [Lesson] Run is missing from Korean.ini",
        "pages/vemtoblock/Game.html: [BlockGame] run is missing from Korean.ini",
        "pages/codebox/index.js: [CodeBox] find is missing from English.ini",
        "pages/codebox/index.js: [CodeBox] find is missing from Korean.ini",
    };
    EXPECT_EQ(MissingKeys(Tree.path().toStdString()), Expected);
}

// English is what every other language falls back to, so it holds every key any of them has;
// and a section names a key once, as the program reads the first of them with case ignored.
TEST(LanguageKeys, EnglishHoldsEveryKeyAndNoSectionNamesOneTwice)
{
    TLanguageFiles Files(VEMTO_SOURCE_DIR);
    for (const char *Language : Languages)
        for (const std::string &Section : SectionsOf(Files.File(Language))) {
            std::set<std::string> Seen;
            for (const std::string &Key : Files.Keys(Language, Section)) {
                EXPECT_TRUE(Seen.insert(QString::fromStdString(Key).toLower().toStdString()).second)
                    << Language << " [" << Section << "] " << Key;
                EXPECT_TRUE(Files.Has("English", Section, Key, false)) << Language << " [" << Section << "] " << Key;
            }
        }
}
