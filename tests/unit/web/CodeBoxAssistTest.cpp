#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "WindowTestSupport.h"
#include "common/Wait.h"
#include "core/Disk.h"
#include "support/NamedShareMemory.h"
#include "web/WebPage.h"
#include "web/fmEditor.h"
#include "web/frWeb.h"

namespace {

// What the code box offers and shows, read from the page as the student sees it.
const char *const OfferedLabels = "Array.from(document.querySelectorAll('.cm-tooltip-autocomplete li'),"
                                  " (item) => item.querySelector('.cm-completionLabel').textContent).join(' ')";
const char *const HintText = "(document.querySelector('.cm-vemto-hint') || {}).textContent || ''";
const char *const MarkedArgument = "(document.querySelector('.cm-vemto-hint strong') || {}).textContent || ''";
const char *const HelpText = "(document.querySelector('.cm-vemto-help') || {}).textContent || ''";
// The line (from 1) that holds the syntax mark, 0 for none, once the check has answered.
const char *const MarkedLine = "Array.from(document.querySelectorAll('.cm-line'))"
                               ".findIndex((line) => line.querySelector('.cm-lintRange-error')) + 1";

} // namespace

// The editor window's code box, typed into with real keys.
class CodeBoxAssist : public TWindowsTest
{
protected:
    void Show(const std::string &AText, const QString &ALanguage = "English")
    {
        TNamedShareMemory::Write("editor.filename", "assist.py");
        TNamedShareMemory::Write("editor.text", AText);
        Deliver("ShowEditor");
        ASSERT_TRUE(WaitUntil([&] {
            return Page().url().toString().endsWith("language=" + ALanguage) && Page().title().contains("assist.py");
        }));
        Run("document.querySelector('.cm-content').focus()");
        QTest::keyClick(Input(), Qt::Key_End, Qt::ControlModifier);
    }

    QWebEnginePage &Page() { return *Editor.frWeb().Page(); }
    QWidget *Input() { return Editor.frWeb().Chromium()->focusProxy(); }
    QVariant Run(const QString &AScript) { return RunScript(Page(), AScript); }
    void Type(const QString &AText) { QTest::keyClicks(Input(), AText); }

    // The labels the completion list shows, once it shows any.
    QStringList Offered()
    {
        WaitUntil([&] { return !Run(OfferedLabels).toString().isEmpty(); });
        return Run(OfferedLabels).toString().split(' ', Qt::SkipEmptyParts);
    }

    // The line the syntax mark is on once the check of the current text has answered.
    int SyntaxMark(int AExpected)
    {
        WaitUntil([&] { return Run(MarkedLine).toInt() == AExpected; }, 5000);
        return Run(MarkedLine).toInt();
    }

    TfmEditor Editor;
};

struct TCompletionCase {
    const char *Name;
    std::string Program;
    QString Typed;
    QStringList Expected;
    QStringList Absent;
};

void PrintTo(const TCompletionCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class CodeBoxCompletion : public CodeBoxAssist, public ::testing::WithParamInterface<TCompletionCase>
{};

TEST_P(CodeBoxCompletion, OffersTheNamesThatFitWhereTheCursorIs)
{
    const TCompletionCase &Case = GetParam();
    Show(Case.Program);
    Type(Case.Typed);
    const QStringList Labels = Offered();
    for (const QString &Name : Case.Expected)
        EXPECT_TRUE(Labels.contains(Name)) << Name.toStdString() << " in " << Labels.join(' ').toStdString();
    for (const QString &Name : Case.Absent)
        EXPECT_FALSE(Labels.contains(Name)) << Name.toStdString() << " in " << Labels.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CodeBoxCompletion,
    ::testing::Values(
        TCompletionCase{"ModuleMembers", "import machine\n", "machine.", {"Pin", "PWM", "ADC", "reset"}, {"print"}},
        TCompletionCase{
            "AVariableHoldingAPin", "import machine\np = machine.Pin(2)\n", "p.", {"on", "off", "value"}, {"Pin"}},
        TCompletionCase{"AModuleImportedUnderAnotherName", "import time as t\n", "t.sl", {"sleep", "sleep_ms"}, {}},
        TCompletionCase{"InsideACallsArguments", "import machine\n", "print(machine.Pin(2).v", {"value"}, {}},
        TCompletionCase{"TheStudentsOwnFunction", "def blink(times):\n    pass\n", "bl", {"blink"}, {}},
        TCompletionCase{"TheBoardLibrary", "import vemto\n", "vemto.", {"led", "pin_out", "pwm", "sim"}, {}},
        TCompletionCase{"AStringsMethods", "name = input('?')\n", "name.up", {"upper"}, {}},
        TCompletionCase{"ModulesAfterImport", "", "import ma", {"machine", "math"}, {"print"}}));

// The list tells each name's parameters in the student's language, from the language files.
TEST_F(CodeBoxAssist, TheListSpeaksTheInterfaceLanguage)
{
    for (const char *Language : {"English", "Korean"}) {
        SCOPED_TRACE(Language);
        UseLanguage(Language);
        Show("import time\n", Language);
        Type("time.sle");
        Offered();
        const std::string Args = ReadIniStr(VEMTO_SOURCE_DIR "/content/" + std::string(Language) + ".ini",
                                            "PythonHelpArgs", "time.sleep", "");
        ASSERT_FALSE(Args.empty());
        EXPECT_EQ(Run("Array.from(document.querySelectorAll('.cm-tooltip-autocomplete li')).find((item) =>"
                      " item.querySelector('.cm-completionLabel').textContent === 'sleep')"
                      ".querySelector('.cm-completionDetail').textContent")
                      .toString()
                      .toStdString(),
                  "(" + Args + ")");
    }
}

// Enter after a word typed whole ends the line instead of choosing the same word from the list.
TEST_F(CodeBoxAssist, EnterAfterAWholeWordEndsTheLine)
{
    Show("");
    Type("import machine");
    Offered();
    // A student's Enter comes well after the list showed, when it would take a choice.
    QTest::qWait(300);
    QTest::keyClick(Input(), Qt::Key_Return);
    Type("p = 1");
    EXPECT_TRUE(WaitUntil([&] { return Run("document.querySelectorAll('.cm-line').length").toInt() == 2; }))
        << Run("document.querySelector('.cm-content').innerText").toString().toStdString();
}

// The call hint shows the parameters in the interface language and follows the argument typed.
TEST_F(CodeBoxAssist, TheCallHintFollowsTheArguments)
{
    for (const char *Language : {"English", "Korean"}) {
        SCOPED_TRACE(Language);
        UseLanguage(Language);
        Show("import machine\n", Language);
        Type("machine.Pin(");
        ASSERT_TRUE(WaitUntil([&] { return Run(HintText).toString().startsWith("machine.Pin("); }))
            << Run(HintText).toString().toStdString();
        const QString First = Run(MarkedArgument).toString();
        EXPECT_FALSE(First.isEmpty());
        Type("2, ");
        ASSERT_TRUE(WaitUntil([&] { return Run(MarkedArgument).toString() != First; }));
        EXPECT_TRUE(Run(HintText).toString().contains(Run(MarkedArgument).toString()));
    }
}

// range(5) gives the stop: optional parameters written first count only once a call gives them.
TEST_F(CodeBoxAssist, AOneArgumentRangeMarksItsStop)
{
    Show("");
    Type("range(5");
    ASSERT_TRUE(WaitUntil([&] { return Run(MarkedArgument).toString() == "stop"; }))
        << Run(HintText).toString().toStdString();
    Type(", 9");
    ASSERT_TRUE(WaitUntil([&] { return Run(HintText).toString().contains("[start], stop"); }));
    EXPECT_EQ(Run(MarkedArgument).toString(), "stop");
    QTest::keyClick(Input(), Qt::Key_Home);
    QTest::keyClick(Input(), Qt::Key_Right);
    for (int Key = 0; Key < 6; ++Key)
        QTest::keyClick(Input(), Qt::Key_Right);
    EXPECT_TRUE(WaitUntil([&] { return Run(MarkedArgument).toString() == "[start]"; }))
        << Run(MarkedArgument).toString().toStdString();
}

// F1 on a name shows its line, its parameters and an example.
TEST_F(CodeBoxAssist, F1ShowsTheHelpOfTheNameAtTheCursor)
{
    Show("import time\ntime.sleep");
    QTest::keyClick(Input(), Qt::Key_F1);
    ASSERT_TRUE(WaitUntil([&] { return !Run(HelpText).toString().isEmpty(); }));
    const std::string Help = Run(HelpText).toString().toStdString();
    EXPECT_NE(Help.find("time.sleep("), std::string::npos) << Help;
    EXPECT_NE(Help.find("Example: time.sleep("), std::string::npos) << Help;
}

struct TSyntaxCase {
    const char *Name;
    std::string Program;
    int Line;
};

void PrintTo(const TSyntaxCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class CodeBoxSyntax : public CodeBoxAssist, public ::testing::WithParamInterface<TSyntaxCase>
{};

// MicroPython's compiler finds the error a moment after typing stops; the mark is on the line to
// fix, the one that opened a bracket never closed rather than where the compiler gave up.
TEST_P(CodeBoxSyntax, MarksTheLineToFixBeforeRun)
{
    const TSyntaxCase &Case = GetParam();
    Show(Case.Program);
    Type(" ");
    EXPECT_EQ(SyntaxMark(Case.Line), Case.Line);
}

INSTANTIATE_TEST_SUITE_P(Programs, CodeBoxSyntax,
                         ::testing::Values(TSyntaxCase{"Correct", "for i in range(3):\n    print(i)\n", 0},
                                           TSyntaxCase{"MissingColon", "x = 1\nfor i in range(3)\n    print(i)\n", 2},
                                           TSyntaxCase{"UnclosedBracket", "x = (1,\ny = 2\nprint(x)\n", 1},
                                           TSyntaxCase{"UnclosedCallAtTheEnd", "print('a'\n\n\n", 1},
                                           TSyntaxCase{"BracketsInsideStringsDoNotCount", "s = '('\nprint(s\n", 2},
                                           TSyntaxCase{"UnexpectedIndent", "a = 1\n  b = 2\n", 2}));

// The code of every lesson compiles: the check marks nothing a lesson gives the student.
TEST_F(CodeBoxAssist, NoLessonsCodeIsMarked)
{
    Show("");
    const QRegularExpression Box("<textarea[^>]*>(.*?)</textarea>", QRegularExpression::DotMatchesEverythingOption);
    int Checked = 0;
    for (const QString &Folder :
         QDir(VEMTO_SOURCE_DIR "/content/VemtoCode").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir Lessons(VEMTO_SOURCE_DIR "/content/VemtoCode/" + Folder);
        for (const QString &Name : Lessons.entryList({"lesson-*.html"})) {
            const QString Html = QString::fromStdString(FileText(Lessons.filePath(Name).toStdString()));
            for (auto Found = Box.globalMatch(Html); Found.hasNext();) {
                QString Code = Found.next().captured(1);
                Code.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
                const QString Id = QString::number(Checked++);
                const QString Text = QString::fromUtf8(QJsonDocument(QJsonArray{Code}).toJson(QJsonDocument::Compact));
                Run(QString("VemtoCodeBox.check(%1[0]).then((found) => { window.checked%2 = found; })").arg(Text, Id));
                ASSERT_TRUE(WaitUntil([&] { return Run("!!window.checked" + Id).toBool(); }, 10000));
                EXPECT_EQ(Run("window.checked" + Id + ".line").toInt(), 0)
                    << (Folder + "/" + Name).toStdString() << ": "
                    << Run("window.checked" + Id + ".error").toString().toStdString() << "\n"
                    << Code.toStdString();
            }
        }
    }
    ASSERT_GT(Checked, 0);
}
