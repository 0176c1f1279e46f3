#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Disk.h"
#include "support/ZunaLibBase.h"

// The code box's completion, call hints and hover help know the Python names that
// pages/codebox/names.json lists, and show the texts the language files give them: a line of
// what the name does ([PythonHelp]), the parameters of what can be called ([PythonHelpArgs])
// and a line of example code ([PythonHelpExamples]), keyed by the full dotted name. These tests
// check the table against itself, against both language files and against the board library
// whose functions it describes.

namespace {

const char *const Languages[] = {"English", "Korean"};
const char *const NamesFile = "pages/codebox/names.json";
const char *const BoardLibrary = "content/common/py/Toru/v1.9.4/vemto.py";
// Completion knows at least this many names besides the keywords.
constexpr int FewestNames = 120;

const std::set<std::string> Kinds = {"keyword", "function", "class", "module", "method", "constant", "variable"};

bool IsCallable(const std::string &AKind)
{
    return AKind == "function" || AKind == "class" || AKind == "method";
}

// The sections of texts: which names each holds a text for, and whether that text may be empty
// (a callable without parameters has an empty list of them).
struct TTextSection {
    const char *Name;
    bool CallablesOnly;
    bool MayBeEmpty;
};

const TTextSection TextSections[] = {
    {"PythonHelp", false, false},
    {"PythonHelpArgs", true, true},
    {"PythonHelpExamples", false, false},
};

struct TName {
    std::string Kind;
    std::string Returns;
    bool HasReturns = false;
};

QString ReadText(const std::filesystem::path &AFile)
{
    QFile File(QString::fromStdString(AFile.string()));
    return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

// The entries of names.json; false when the file is not a JSON object.
bool ReadNames(const std::filesystem::path &AFile, std::map<std::string, TName> &ANames)
{
    const QJsonDocument Document = QJsonDocument::fromJson(ReadText(AFile).toUtf8());
    if (!Document.isObject())
        return false;
    const QJsonObject Object = Document.object();
    for (auto It = Object.begin(); It != Object.end(); ++It) {
        const QJsonObject Entry = It.value().toObject();
        TName &Name = ANames[It.key().toStdString()];
        Name.Kind = Entry.value("kind").toString().toStdString();
        Name.HasReturns = Entry.contains("returns");
        Name.Returns = Entry.value("returns").toString().toStdString();
    }
    return true;
}

// A section of a language file as the pages get it: each key with its value, the first line
// of a key counting.
std::map<std::string, std::string> ReadSection(const std::string &AFile, const std::string &ASection)
{
    std::vector<std::string> Lines;
    IniSection(AFile, ASection, Lines);
    std::map<std::string, std::string> Texts;
    for (const std::string &Line : Lines)
        Texts.try_emplace(TextUntil(Line, "="), TextAfterFirst(Line, "="));
    return Texts;
}

// The number of parameters in a list of them separated by commas ("pin, duty, freq=1000").
int CountOf(const std::string &AParameters)
{
    const QString List = QString::fromStdString(AParameters).trimmed();
    return List.isEmpty() ? 0 : static_cast<int>(List.split(',').size());
}

// The functions the board library defines at its top level, each with its number of parameters.
std::map<std::string, int> BoardFunctions(const std::filesystem::path &AFile)
{
    std::map<std::string, int> Functions;
    static const QRegularExpression Def(R"re(^def (\w+)\(([^)]*)\)\s*:)re", QRegularExpression::MultilineOption);
    for (auto Match = Def.globalMatch(ReadText(AFile)); Match.hasNext();) {
        const QRegularExpressionMatch Found = Match.next();
        Functions[Found.captured(1).toStdString()] = CountOf(Found.captured(2).toStdString());
    }
    return Functions;
}

std::string ParentOf(const std::string &AName)
{
    const auto Dot = AName.rfind('.');
    return Dot == std::string::npos ? std::string() : AName.substr(0, Dot);
}

// What is wrong with the table itself.
void CheckTable(const std::map<std::string, TName> &ANames, int AFewestNames, std::set<std::string> &AProblems)
{
    std::map<std::string, std::string> ByLowerCase;
    int Count = 0;
    for (const auto &[Name, Entry] : ANames) {
        if (!Kinds.count(Entry.Kind))
            AProblems.insert(Name + ": \"" + Entry.Kind + "\" is not a kind");
        if (Entry.Kind != "keyword")
            Count++;
        const std::string Parent = ParentOf(Name);
        const auto Holder = ANames.find(Parent);
        if (!Parent.empty()
            && (Holder == ANames.end() || (Holder->second.Kind != "module" && Holder->second.Kind != "class")))
            AProblems.insert(Name + ": " + Parent + " is not a module or class of the table");
        if (Entry.HasReturns && !IsCallable(Entry.Kind))
            AProblems.insert(Name + ": a " + Entry.Kind + " returns nothing");
        const auto Result = ANames.find(Entry.Returns);
        if (Entry.HasReturns && (Result == ANames.end() || Result->second.Kind != "class"))
            AProblems.insert(Name + ": returns " + Entry.Returns + ", which is not a class of the table");
        // The program finds keys of the language files with case ignored.
        const auto [Same, Added] = ByLowerCase.try_emplace(QString::fromStdString(Name).toLower().toStdString(), Name);
        if (!Added)
            AProblems.insert(Same->second + " and " + Name + " differ only in case");
    }
    if (Count < AFewestNames)
        AProblems.insert("the table has " + std::to_string(Count) + " names besides keywords, fewer than "
                         + std::to_string(AFewestNames));
}

// What the language files lack or hold beyond the table. Every section of every language holds
// exactly the names the table gives it, so the languages hold the same keys.
void CheckTexts(const std::filesystem::path &ARoot, const std::map<std::string, TName> &ANames,
                std::set<std::string> &AProblems)
{
    for (const char *Language : Languages) {
        const std::string File = (ARoot / "content" / (std::string(Language) + ".ini")).string();
        for (const TTextSection &Section : TextSections) {
            const std::string Where = std::string("[") + Section.Name + "] ";
            const std::string In = std::string(" in ") + Language + ".ini";
            const std::map<std::string, std::string> Texts = ReadSection(File, Section.Name);
            for (const auto &[Name, Entry] : ANames) {
                if (Section.CallablesOnly && !IsCallable(Entry.Kind))
                    continue;
                const auto Text = Texts.find(Name);
                if (Text == Texts.end())
                    AProblems.insert(Where + Name + " is missing from " + Language + ".ini");
                else if (!Section.MayBeEmpty && Trim(Text->second).empty())
                    AProblems.insert(Where + Name + " is empty" + In);
            }
            for (const auto &[Key, Value] : Texts) {
                const auto Entry = ANames.find(Key);
                if (Entry == ANames.end())
                    AProblems.insert(Where + Key + In + " is not a name of the table");
                else if (Section.CallablesOnly && !IsCallable(Entry->second.Kind))
                    AProblems.insert(Where + Key + In + " is a " + Entry->second.Kind + ", which takes no parameters");
                // The pages turn "\n" into a line break, and each text is one line.
                if (Value.find("\\n") != std::string::npos)
                    AProblems.insert(Where + Key + In + " holds \\n");
            }
        }
    }
}

// The board library's functions: each in the table, with as many parameters as its def.
void CheckBoardLibrary(const std::filesystem::path &ARoot, const std::map<std::string, TName> &ANames,
                       std::set<std::string> &AProblems)
{
    const std::map<std::string, int> Functions = BoardFunctions(ARoot / BoardLibrary);
    if (Functions.empty())
        AProblems.insert(std::string(BoardLibrary) + " defines no functions");
    for (const auto &[Function, Count] : Functions) {
        const std::string Name = "vemto." + Function;
        const auto Entry = ANames.find(Name);
        if (Entry == ANames.end() || Entry->second.Kind != "function") {
            AProblems.insert(Name + " is not a function of the table");
            continue;
        }
        for (const char *Language : Languages) {
            const std::map<std::string, std::string> Args =
                ReadSection((ARoot / "content" / (std::string(Language) + ".ini")).string(), "PythonHelpArgs");
            const auto Text = Args.find(Name);
            if (Text != Args.end() && CountOf(Text->second) != Count)
                AProblems.insert("[PythonHelpArgs] " + Name + " has " + std::to_string(CountOf(Text->second))
                                 + " parameters in " + Language + ".ini, its def " + std::to_string(Count));
        }
    }
}

// Every problem of the names and their texts in the tree at ARoot, one line each.
std::set<std::string> ProblemsIn(const std::filesystem::path &ARoot, int AFewestNames)
{
    std::map<std::string, TName> Names;
    if (!ReadNames(ARoot / NamesFile, Names))
        return {std::string(NamesFile) + " is not a JSON object"};
    std::set<std::string> Problems;
    CheckTable(Names, AFewestNames, Problems);
    CheckTexts(ARoot, Names, Problems);
    CheckBoardLibrary(ARoot, Names, Problems);
    return Problems;
}

std::string Lines(const std::set<std::string> &AProblems)
{
    std::string Text;
    for (const std::string &Problem : AProblems)
        Text += Problem + "\n";
    return Text;
}

void Write(const QTemporaryDir &ADir, const std::string &AName, const std::string &AText)
{
    const std::filesystem::path Path = std::filesystem::path(ADir.path().toStdString()) / AName;
    ForceDirectories(Path.parent_path().string());
    SaveTextToFile(Path.string(), AText);
}

} // namespace

TEST(PythonNames, TheTableAndItsTextsInBothLanguagesAgree)
{
    const std::set<std::string> Problems = ProblemsIn(VEMTO_SOURCE_DIR, FewestNames);
    EXPECT_TRUE(Problems.empty()) << Lines(Problems);
}

// The tree's own names hold what completion after a dot needs: what a call of a class gives,
// and the members of what it gives.
TEST(PythonNames, ACallGivesWhatCompletionAfterADotNeeds)
{
    std::map<std::string, TName> Names;
    ASSERT_TRUE(ReadNames(std::filesystem::path(VEMTO_SOURCE_DIR) / NamesFile, Names));
    const struct {
        const char *Name;
        const char *Kind;
        const char *Returns;
    } Cases[] = {
        {"machine", "module", ""},
        {"machine.Pin", "class", "machine.Pin"},
        {"machine.Pin.on", "method", ""},
        {"machine.Pin.OUT", "constant", ""},
        {"input", "function", "str"},
        {"str.split", "method", "list"},
        {"open", "function", "io.TextIOWrapper"},
        {"time.sleep", "function", ""},
        {"vemto.led", "function", ""},
        {"for", "keyword", ""},
    };
    for (const auto &Case : Cases) {
        const auto Entry = Names.find(Case.Name);
        ASSERT_NE(Entry, Names.end()) << Case.Name;
        EXPECT_EQ(Entry->second.Kind, Case.Kind) << Case.Name;
        EXPECT_EQ(Entry->second.Returns, Case.Returns) << Case.Name;
    }
}

// A small tree with one fault of each kind shows that each is found and named.
TEST(PythonNames, EachFaultIsNamedWithItsKey)
{
    QTemporaryDir Tree;
    Write(Tree, NamesFile, R"({
  "if": { "kind": "keyword" },
  "m": { "kind": "module" },
  "m.Thing": { "kind": "class", "returns": "m.Thing" },
  "m.Thing.go": { "kind": "method", "returns": "str" },
  "m.LIMIT": { "kind": "constant", "returns": "m.Thing" },
  "m.limit": { "kind": "variable" },
  "m.odd": { "kind": "gadget" },
  "n.f": { "kind": "function" },
  "vemto": { "kind": "module" },
  "vemto.led": { "kind": "function" }
})");
    const std::string Help = "[PythonHelp]\nif=If.\nm=M.\nm.Thing.go=Go.\nm.LIMIT=Limit.\nm.limit=Limit.\n"
                             "m.odd=Odd.\nn.f=F.\nvemto=V.\nvemto.led=Led.\n";
    const std::string Examples = "[PythonHelpExamples]\nif=if x:\nm=import m\nm.Thing=m.Thing()\n"
                                 "m.Thing.go=t.go()\nm.LIMIT=m.LIMIT\nm.limit=m.limit\nn.f=n.f()\nvemto=import vemto\n"
                                 "vemto.led=vemto.led(2, 1)\n";
    Write(Tree, "content/English.ini",
          "[Strings]\nok=OK\n" + Help + "m.Thing=Thing.\nstray=Stray.\n"
              + "[PythonHelpArgs]\nm.Thing=size\nm.Thing.go=\nn.f=a\\nb\nvemto.led=pin, value\nm.LIMIT=x\n" + Examples
              + "m.odd=\n");
    Write(Tree, "content/Korean.ini",
          "[Strings]\nok=확인\n" + Help + "[PythonHelpArgs]\nm.Thing=크기\nn.f=가\nvemto.led=핀\n" + Examples
              + "m.odd=m.odd\n");
    Write(Tree, BoardLibrary,
          "import machine\n\n\ndef led(pin, value):\n    pass\n\n\ndef pwm(pin, duty, freq=1000):\n"
          "    def inner(x):\n        pass\n");
    const std::set<std::string> Expected = {
        "m.odd: \"gadget\" is not a kind",
        "n.f: n is not a module or class of the table",
        "m.LIMIT: a constant returns nothing",
        "m.Thing.go: returns str, which is not a class of the table",
        "m.LIMIT and m.limit differ only in case",
        "the table has 9 names besides keywords, fewer than 10",
        "[PythonHelp] m.Thing is missing from Korean.ini",
        "[PythonHelp] stray in English.ini is not a name of the table",
        "[PythonHelpArgs] m.Thing.go is missing from Korean.ini",
        "[PythonHelpArgs] m.LIMIT in English.ini is a constant, which takes no parameters",
        "[PythonHelpArgs] n.f in English.ini holds \\n",
        "[PythonHelpExamples] m.odd is empty in English.ini",
        "[PythonHelpArgs] vemto.led has 1 parameters in Korean.ini, its def 2",
        "vemto.pwm is not a function of the table",
    };
    EXPECT_EQ(ProblemsIn(Tree.path().toStdString(), 10), Expected);
}

// A names file that is not a JSON object is a fault of its own, not a table without faults.
TEST(PythonNames, ANamesFileThatIsNotAnObjectIsNamed)
{
    for (const std::string Text : {"[\"print\"]", "{\"print\": ", ""}) {
        QTemporaryDir Tree;
        Write(Tree, NamesFile, Text);
        EXPECT_EQ(ProblemsIn(Tree.path().toStdString(), 0),
                  std::set<std::string>{std::string(NamesFile) + " is not a JSON object"})
            << Text;
    }
}
