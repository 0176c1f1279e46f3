#include "PageToBoardFixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <vector>

#include "app/Classroom/Classroom.h"
#include "app/MainWindow/UserState.h"
#include "app/MainWindow/fmMainOfVemtoCode.h"
#include "board/Serial.h"
#include "board/SerialUnit.h"
#include "classroom/ClassTeacher.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "web/WebPage.h"
#include "web/frWeb.h"

namespace {

// The pages a student walks through, driven as the student does: buttons pressed, boxes typed
// into, and what the page then says read back from it.
class StudentPages : public PageToBoardFixture
{
protected:
    // Shows a page of the program folder, such as "VemtoCode/English-Toru/lesson-print.html".
    void Show(const std::string &APage)
    {
        Page("window.leaving = true");
        Window().frWeb().GoURL("file://" VEMTO_PROGRAM_DIR "/" + APage);
        ASSERT_TRUE(WaitUntil([&] { return Page("!window.leaving && document.readyState").toString() == "complete"; },
                              TimeOutMs))
            << APage;
    }

    // The element that AScope names: "document", or "lab N" for the N-th code lab.
    static QString Scope(const QString &AScope)
    {
        return AScope == "document" ? AScope
                                    : QString("document.querySelectorAll('[data-lab]')[%1]").arg(AScope.mid(4));
    }

    // Presses the button labelled ALabel inside AScope.
    void Press(const QString &AScope, const QString &ALabel)
    {
        const QString Found =
            Page(QString("(() => { const b = [...%1.querySelectorAll('button')]"
                         ".find((x) => x.textContent.trim() === %2); if (b) b.click(); return !!b; })()")
                     .arg(Scope(AScope), JsString(ALabel.toStdString())))
                .toString();
        ASSERT_EQ(Found, "true") << ALabel.toStdString();
    }

    // Types AText into the first box matching ASelector inside AScope, as if typed there.
    void Type(const QString &AScope, const QString &ASelector, const std::string &AText)
    {
        Page(QString("(() => { const box = %1.querySelector('%2'); box.value = %3;"
                     " box.dispatchEvent(new Event('input')); })()")
                 .arg(Scope(AScope), ASelector, JsString(AText)));
    }

    std::string Text(const QString &AScope, const QString &ASelector)
    {
        return Page(QString(
                        "(() => { const e = %1.querySelector('%2'); return e && !e.hidden ? e.textContent : ''; })()")
                        .arg(Scope(AScope), ASelector))
            .toString()
            .toStdString();
    }

    bool WaitForText(const QString &AScope, const QString &ASelector, const std::string &AText)
    {
        return WaitUntil([&] { return Text(AScope, ASelector).find(AText) != std::string::npos; }, TimeOutMs);
    }

    // Waits until the board has been sent everything queued and the terminal shows AText.
    bool WaitTyped(const std::string &AText)
    {
        return WaitUntil(
            [&] {
                TSerialUnit *Unit = TSerial::Obj().Unit();
                return Unit && Unit->SendBufferEmpty() && TerminalText().find(AText) != std::string::npos;
            },
            TimeOutMs);
    }

    // Hands a message to the hub as another part of the program would.
    static void Broadcast(const std::string &AText) { TCore::Obj().View().AsyncBroadcast(AText); }

    std::string Title() { return Window().lbTitle().text().toStdString(); }

    // Clicks the first element matching ASelector whose text holds AText, which leads to
    // another page, and waits until a page whose address holds AAddress has loaded.
    void Follow(const QString &ASelector, const std::string &AText, const std::string &AAddress)
    {
        const QString Found = Page(QString("(() => { const e = [...document.querySelectorAll('%1')]"
                                           ".find((x) => x.textContent.includes(%2)); window.leaving = !!e;"
                                           " if (e) e.click(); return !!e; })()")
                                       .arg(ASelector, JsString(AText)))
                                  .toString();
        ASSERT_EQ(Found, "true") << AText;
        const QString Arrived = QString("!window.leaving && document.readyState === 'complete'"
                                        " && location.pathname.endsWith(%1)")
                                    .arg(JsString("/" + AAddress));
        ASSERT_TRUE(WaitUntil([&] { return Page(Arrived).toBool(); }, TimeOutMs))
            << Page("location.href").toString().toStdString();
    }

    // The code of lab ALab as its editor shows it.
    std::string Code(int ALab)
    {
        return Page(QString("[...document.querySelectorAll('[data-lab]')[%1].querySelectorAll('.cm-line')]"
                            ".map((line) => line.textContent).join('\\n')")
                        .arg(ALab))
            .toString()
            .toStdString();
    }

    // The line of lab ALab that is marked as an error's, 0 when none is.
    int MarkedLine(int ALab)
    {
        return Page(QString("(() => { const m = "
                            "document.querySelectorAll('[data-lab]')[%1].querySelector('.cm-vemto-error');"
                            " return m ? [...m.parentNode.children].indexOf(m) + 1 : 0; })()")
                        .arg(ALab))
            .toInt();
    }

    // The keyboard of the page: key presses go where the page's focus is.
    QWidget *Keyboard() { return Window().frWeb().Chromium()->focusProxy(); }

    // Puts the keyboard's focus into the code editor of lab ALab, at the end of its text.
    void TypeAtEnd(int ALab)
    {
        Window().activateWindow();
        Window().frWeb().Chromium()->setFocus();
        Page(QString("document.querySelectorAll('[data-lab]')[%1].querySelector('.cm-content').focus()").arg(ALab));
        QTest::keyClick(Keyboard(), Qt::Key_End, Qt::ControlModifier);
    }

    // Presses the keys of a line of text, then Enter when AEnter.
    void TypeLine(const char *AText, bool AEnter)
    {
        QTest::keyClicks(Keyboard(), AText);
        if (AEnter)
            QTest::keyClick(Keyboard(), Qt::Key_Return);
    }

    // Connects from the page and waits until the board has introduced itself, after which
    // nothing reloads the page.
    void ConnectToBoard()
    {
        ConnectFromPage();
        ASSERT_TRUE(WaitUntil([&] { return Title() == ConnectedTitle(); }, TimeOutMs)) << Title();
    }

    // The window's title once the simulated board is known: the product as the interface
    // language names it.
    static std::string ConnectedTitle() { return GetLanguageString(GetProductName() + "Caption") + " (Toru - v1.9.4)"; }
};

TEST_F(StudentPages, TheBoardsStateFollowsConnectFailureUnplugAndReconnect)
{
    QTemporaryDir Folder;
    TBoardSimulator::TOptions Options;
    Options.Folder = Folder.path().toStdString();
    auto Plugged = std::make_unique<TBoardSimulator>(Options);
    ASSERT_TRUE(Plugged->Start()) << Plugged->ErrorText();
    const std::string Port = Plugged->LinkName();

    SetCountry("AWS", "English");
    LoadLanguageStrings();
    Show("VemtoCode/English-Toru/index.html");
    EXPECT_TRUE(WaitForText("document", ".board-status", "No board connected")) << Text("document", ".board-status");

    // Enter in the port box connects as the button does.
    Type("document", ".port", "/dev/vemto-no-such-port");
    Page("document.querySelector('.port').dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'}))");
    EXPECT_TRUE(WaitForText("document", ".board-status",
                            "Not connected. There is no port /dev/vemto-no-such-port. Check the board's cable"))
        << Text("document", ".board-status");

    Type("document", ".port", Port);
    Press("document", "Connect");
    EXPECT_TRUE(WaitForText("document", ".board-status", "Connected to " + Port + ": ESP32 board, MicroPython v1.9.4."))
        << Text("document", ".board-status");
    EXPECT_EQ(Title(), ConnectedTitle());

    // A page loaded later learns the state at once.
    Show("VemtoCode/English-Toru/lesson-print.html");
    EXPECT_TRUE(WaitForText("document", ".board-status", "Connected to " + Port)) << Text("document", ".board-status");

    Plugged.reset();
    EXPECT_TRUE(WaitForText("document", ".board-status", "The board on " + Port + " was disconnected"))
        << Text("document", ".board-status");
    EXPECT_EQ(Title(), GetProductName());
    EXPECT_FALSE(TSerial::Obj().Connected());
    EXPECT_TRUE(WaitForTerminal("VemtoCode is disconnected!")) << TerminalText();

    Plugged = std::make_unique<TBoardSimulator>(Options);
    ASSERT_TRUE(Plugged->Start()) << Plugged->ErrorText();
    // The box still holds the port used last.
    EXPECT_EQ(Page("document.querySelector('.port').value").toString().toStdString(), Port);
    QSignalSpy Loads(Window().frWeb().Page(), &QWebEnginePage::loadStarted);
    Press("document", "Connect");
    EXPECT_TRUE(WaitForText("document", ".board-status", "Connected to " + Port + ": ESP32 board, MicroPython v1.9.4."))
        << Text("document", ".board-status");
    EXPECT_EQ(Title(), ConnectedTitle());
    // The lesson stays on screen while the board introduces itself.
    EXPECT_EQ(Loads.count(), 0);
    TSerial::Obj().Close();
}

TEST_F(StudentPages, ThePortMenuListsThePortsAndPutsTheChosenOneInTheBox)
{
    Show("VemtoCode/English-Toru/index.html");
    Page("Vemto.receive({Code: 'BoardState', State: 'none', Ports: ["
         "{Name: 'COM5', Bridge: 'CP210x', Description: 'Silicon Labs CP210x'},"
         "{Name: 'COM1', Bridge: '', Description: 'Communications Port'}]})");
    EXPECT_EQ(Page("[...document.querySelector('.ports').options].map((o) => o.textContent).join('|')")
                  .toString()
                  .toStdString(),
              "Ports found: 2|COM5 · CP210x · Silicon Labs CP210x|COM1 · Communications Port");
    // With nothing typed the box offers the first board.
    EXPECT_EQ(Page("document.querySelector('.port').value").toString().toStdString(), "COM5");
    Page("(() => { const menu = document.querySelector('.ports'); menu.value = 'COM1';"
         " menu.dispatchEvent(new Event('change')); })()");
    EXPECT_EQ(Page("document.querySelector('.port').value").toString().toStdString(), "COM1");
    EXPECT_EQ(Page("document.querySelector('.ports').value").toString().toStdString(), "");
    EXPECT_EQ(Page("document.querySelector('.port').autocomplete").toString().toStdString(), "off");
    Page("Vemto.receive({Code: 'BoardState', State: 'none', Ports: []})");
    EXPECT_TRUE(Page("document.querySelector('.ports').hidden").toBool());
}

TEST_F(StudentPages, ActionsWithoutABoardSaySoAndOfferConnect)
{
    SetCountry("Korea", "Korean");
    LoadLanguageStrings();
    Show("VemtoCode/Korean-Toru/lesson-input.html");
    const struct {
        QString Scope;
        QString Button;
        QString Message;
    } Actions[] = {
        {"lab 0", "실행", ".lab-message"},        {"lab 0", "한 줄씩 실행", ".lab-message"},
        {"lab 0", "보드에 저장", ".lab-message"}, {"lab 0", "보내기", ".lab-message"},
        {"lab 0", "멈추기", ".lab-message"},      {"document", "보드 라이브러리 업데이트", ".board-note"},
    };
    for (const auto &Action : Actions) {
        SCOPED_TRACE(Action.Button.toStdString());
        Page(QString("%1.querySelector('%2').hidden = true").arg(Scope(Action.Scope), Action.Message));
        Press(Action.Scope, Action.Button);
        EXPECT_TRUE(WaitForText(Action.Scope, Action.Message, "연결된 보드가 없습니다. 먼저 보드를 연결하세요."))
            << Text(Action.Scope, Action.Message);
        EXPECT_FALSE(TSerial::Obj().Connected());
    }
    // The offered button connects to the port in the box, and the lab tells how that went.
    Type("document", ".port", "/dev/vemto-no-such-port");
    Press("lab 0", "연결");
    EXPECT_TRUE(WaitForText("lab 0", ".lab-message", "연결하지 못했습니다. /dev/vemto-no-such-port 포트가 없습니다."))
        << Text("lab 0", ".lab-message");
    Type("document", ".port", Board().PortName());
    QSignalSpy Loads(Window().frWeb().Page(), &QWebEnginePage::loadStarted);
    Press("lab 0", "연결");
    EXPECT_TRUE(WaitForText("document", ".board-status", Board().PortName() + "에 연결되었습니다"))
        << Text("document", ".board-status");
    // The board introducing itself right after connecting leaves the page, and what it says, as
    // they were.
    ASSERT_TRUE(WaitUntil([&] { return Title() == ConnectedTitle(); }, TimeOutMs)) << Title();
    EXPECT_TRUE(WaitForText("lab 0", ".lab-message", Board().PortName() + "에 연결되었습니다. 이제 다시 해 보세요."))
        << Text("lab 0", ".lab-message");
    EXPECT_EQ(Loads.count(), 0);
}

// One example of a lesson: which page and lab, the answers its input() questions get (each
// once the board has been sent everything and shows the text before it), and what shows that it
// ran. An endless example is stopped once it runs, that is once Shown is there and all is sent.
struct TExample {
    const char *Page;
    int Lab;
    std::vector<std::pair<std::string, std::string>> Answers;
    std::string Shown;
    bool Endless;
};

class LessonExamples : public StudentPages
{
protected:
    // ADone is what the lab says once every statement was typed.
    void RunLineByLine(const std::vector<TExample> &AExamples, const std::string &ADone)
    {
        ConnectToBoard();
        for (const TExample &Example : AExamples) {
            SCOPED_TRACE(std::string(Example.Page) + " lab " + std::to_string(Example.Lab));
            Show(Example.Page);
            const QString Lab = QString("lab %1").arg(Example.Lab);
            ASSERT_TRUE(WaitTyped(">>> "));
            Window().frTerminal().Clear();
            Page(QString("%1.querySelectorAll('button')[1].click()").arg(Scope(Lab)));
            for (const auto &[Asked, Answer] : Example.Answers) {
                ASSERT_TRUE(WaitTyped(Asked)) << TerminalText();
                Type(Lab, ".answer", Answer);
                Page(QString("%1.querySelector('.input-row button').click()").arg(Scope(Lab)));
            }
            if (Example.Endless) {
                ASSERT_TRUE(WaitTyped(Example.Shown)) << TerminalText();
                Page(QString("%1.querySelectorAll('button')[2].click()").arg(Scope(Lab)));
                EXPECT_TRUE(WaitForTerminal("KeyboardInterrupt")) << TerminalText();
            } else {
                EXPECT_TRUE(WaitForTerminal(Example.Shown)) << TerminalText();
                EXPECT_TRUE(WaitForText(Lab, ".lab-message", ADone)) << Text(Lab, ".lab-message");
            }
            for (const char *Error : {"SyntaxError", "IndentationError", "NameError", "ValueError"}) {
                EXPECT_EQ(TerminalText().find(Error), std::string::npos) << TerminalText();
            }
        }
    }
};

TEST_F(LessonExamples, RunLineByLineRunsEveryEnglishExample)
{
    RunLineByLine(
        {
            {"VemtoCode/English-Toru/lesson-print.html", 0, {}, "Nice to meet you, Mina", false},
            {"VemtoCode/English-Toru/lesson-print.html", 1, {}, "Done!", false},
            {"VemtoCode/English-Toru/lesson-print.html", 2, {}, "Tick 2", true},
            {"VemtoCode/English-Toru/lesson-input.html",
             0,
             {{"name = input(", "Mina"}, {"age = int(input(", "12"}},
             "Next year you will be 13",
             false},
            {"VemtoCode/English-Toru/lesson-input.html",
             1,
             {{"print(\"Smaller!\")", "3"}, {"\nBigger!\n", "9"}, {"\nSmaller!\n", "7"}},
             "You got it!",
             false},
            {"VemtoCode/English-Toru/lesson-blink.html", 0, {}, "    time.sleep(0.5)", true},
            {"VemtoCode/English-Toru/lesson-blink.html", 1, {}, "    time.sleep(0.2)", true},
        },
        "All");
}

TEST_F(LessonExamples, RunLineByLineRunsEveryKoreanExample)
{
    RunLineByLine(
        {
            {"VemtoCode/Korean-Toru/lesson-print.html", 0, {}, "만나서 반가워, 민아", false},
            {"VemtoCode/Korean-Toru/lesson-print.html", 1, {}, "끝!", false},
            {"VemtoCode/Korean-Toru/lesson-print.html", 2, {}, "똑딱 2", true},
            {"VemtoCode/Korean-Toru/lesson-input.html",
             0,
             {{"name = input(", "민아"}, {"age = int(input(", "12"}},
             "내년에는 13 살이 되겠네요",
             false},
            {"VemtoCode/Korean-Toru/lesson-input.html",
             1,
             // A board's prompt takes ASCII only: the statement is typed, and echoed, with escapes.
             {{"print(\"\\ub354 \\uc791\\uc544\\uc694!\")", "3"}, {"\n더 커요!\n", "9"}, {"\n더 작아요!\n", "7"}},
             "맞혔어요!",
             false},
            {"VemtoCode/Korean-Toru/lesson-blink.html", 0, {}, "    time.sleep(0.5)", true},
            {"VemtoCode/Korean-Toru/lesson-blink.html", 1, {}, "    time.sleep(0.2)", true},
        },
        "모두");
}

// Start over asks before it throws edits away, and has nothing to ask about unchanged code.
TEST_F(StudentPages, StartOverAsksOnlyWhenThereAreChangesToLose)
{
    Show("VemtoCode/English-Toru/lesson-print.html");
    const std::string Original = Code(0);
    Press("lab 0", "Start over");
    EXPECT_TRUE(WaitForText("lab 0", ".lab-message", "This is the lesson's code already"))
        << Text("lab 0", ".lab-message");

    TypeAtEnd(0);
    TypeLine("print(1)", false);
    const std::string Changed = Original + "print(1)";
    ASSERT_TRUE(WaitUntil([&] { return Code(0) == Changed; }, TimeOutMs)) << Code(0);
    Press("lab 0", "Start over");
    ASSERT_TRUE(WaitForText("lab 0", ".lab-message", "Throw away your changes")) << Text("lab 0", ".lab-message");
    Press("lab 0", "Keep my code");
    EXPECT_EQ(Code(0), Changed);
    Press("lab 0", "Start over");
    ASSERT_TRUE(WaitForText("lab 0", ".lab-message", "Throw away your changes")) << Text("lab 0", ".lab-message");
    Press("lab 0", "Yes, start over");
    EXPECT_TRUE(WaitUntil([&] { return Code(0) == Original; }, TimeOutMs)) << Code(0);
}

// In a class, the lab's code goes to the teacher as the student has it: the lab last worked on
// when the student joins, then each change once typing rests.
TEST_F(StudentPages, TheCodeBeingWorkedOnReachesTheTeacherOnceJoined)
{
    Show("VemtoCode/English-Toru/lesson-print.html");
    TClassTeacher Teacher;
    ASSERT_TRUE(Teacher.Open("3-1", {}, 0, 0, QHostAddress::LocalHost)) << Teacher.Error();
    Window().Classroom().Join(Teacher.Code(), "Mina", "127.0.0.1:" + std::to_string(Teacher.TcpPort()));
    const auto SharedCode = [&] {
        const std::vector<TStudentView> Students = Teacher.Students();
        return Students.empty() ? std::string("<no student>") : Students[0].Code;
    };
    ASSERT_TRUE(WaitUntil([&] { return SharedCode() == Code(0); }, TimeOutMs)) << SharedCode();
    EXPECT_EQ(
        Teacher.Students()[0].CodeName,
        Page("document.querySelectorAll('[data-lab]')[0].querySelector('.file-name').value").toString().toStdString());

    TypeAtEnd(0);
    TypeLine("print(1)", false);
    ASSERT_TRUE(WaitUntil([&] { return SharedCode().ends_with("print(1)"); }, TimeOutMs)) << SharedCode();
    EXPECT_EQ(SharedCode(), Code(0));
}

TEST_F(StudentPages, AnErrorMarksItsLineAndIsExplained)
{
    ConnectToBoard();
    Show("VemtoCode/English-Toru/lesson-print.html");
    const struct {
        const char *Message;
        int Marked;
        std::string Said;
    } Errors[] = {
        {R"({"Code":"BoardError","Error":"NameError","Line":2,"Message":"name 'nmae' isn't defined"})", 2,
         "Line 2: NameError: name 'nmae' isn't defined\nThis name is not known."},
        {R"({"Code":"BoardError","Error":"SyntaxError","Line":"3","Message":"invalid syntax"})", 3,
         "Line 3: SyntaxError: invalid syntax\nPython cannot read this line."},
        // A bracket left open is found past the last of the four lines: the last one is named.
        {R"({"Code":"BoardError","Error":"SyntaxError","Line":5,"Message":"invalid syntax"})", 4,
         "Line 4: SyntaxError: invalid syntax\nPython cannot read this line."},
        {R"({"Code":"BoardError","Error":"OSError","Line":0,"Message":"[Errno 2] ENOENT"})", 0,
         "OSError: [Errno 2] ENOENT"},
        // The board's backslashes are shown as it printed them.
        {R"({"Code":"BoardError","Error":"OSError","Line":0,"Message":"can't open 'C:\\temp\\new' '\\xec'"})", 0,
         R"(OSError: can't open 'C:\temp\new' '\xec')"},
    };
    for (const auto &Error : Errors) {
        SCOPED_TRACE(Error.Message);
        Press("lab 0", "Run");
        ASSERT_TRUE(WaitForText("lab 0", ".lab-message", "Started on the board")) << Text("lab 0", ".lab-message");
        Broadcast(Error.Message);
        EXPECT_TRUE(WaitForText("lab 0", ".lab-message", Error.Said)) << Text("lab 0", ".lab-message");
        const int Marked = Page("(() => { const m = document.querySelector('[data-lab] .cm-vemto-error');"
                                " return m ? [...m.parentNode.children].indexOf(m) + 1 : 0; })()")
                               .toInt();
        EXPECT_EQ(Marked, Error.Marked);
    }
    // Run stops what ran before it; that interruption leaves the new program's lab alone.
    const char *Interrupted = R"({"Code":"BoardError","Error":"KeyboardInterrupt","Line":4,"Message":""})";
    Press("lab 0", "Run");
    Broadcast(Interrupted);
    Broadcast(R"({"Code":"BoardError","Error":"ZeroDivisionError","Line":4,"Message":"divide by zero"})");
    EXPECT_TRUE(WaitForText("lab 0", ".lab-message", "Line 4: ZeroDivisionError: divide by zero"))
        << Text("lab 0", ".lab-message");
    Press("lab 0", "Run");
    Press("lab 0", "Stop");
    Broadcast(Interrupted);
    EXPECT_TRUE(WaitForText("lab 0", ".lab-message", "The program was stopped.")) << Text("lab 0", ".lab-message");
    // Line numbers of statements typed one by one are their own, so no line is marked for them.
    Press("lab 0", "Run line by line");
    Broadcast(R"({"Code":"BoardError","Error":"TypeError","Line":1,"Message":"unsupported types"})");
    EXPECT_TRUE(WaitForText("lab 0", ".lab-message", "TypeError: unsupported types\nA value of the wrong kind"))
        << Text("lab 0", ".lab-message");
    EXPECT_EQ(Page("document.querySelectorAll('.cm-vemto-error').length").toInt(), 0);
    // An error after that one comes from something else, such as a line typed in the terminal.
    Broadcast(R"({"Code":"BoardError","Error":"NameError","Line":1,"Message":"name 'y' isn't defined"})");
    ExpectAlive("after the typed error");
    EXPECT_EQ(Text("lab 0", ".lab-message").find("NameError"), std::string::npos) << Text("lab 0", ".lab-message");
}

// A program still running is stopped by the next Run; its interruption is no word on the new one.
TEST_F(StudentPages, RunningAnotherProgramStopsTheOneThatRuns)
{
    ConnectToBoard();
    Show("VemtoCode/English-Toru/lesson-print.html");
    const struct {
        QString Button;
        std::string Said;
    } Runs[] = {
        {"Run line by line", "All 3 statements were typed into the board's prompt."},
        {"Run", "Started on the board."},
    };
    for (const auto &Run : Runs) {
        SCOPED_TRACE(Run.Button.toStdString());
        ASSERT_TRUE(WaitTyped(">>> "));
        Window().frTerminal().Clear();
        Press("lab 2", "Run");
        ASSERT_TRUE(WaitForTerminal("Tick 2")) << TerminalText();
        Press("lab 0", Run.Button);
        EXPECT_TRUE(WaitForTerminal("KeyboardInterrupt")) << TerminalText();
        EXPECT_TRUE(WaitForTerminal("Nice to meet you, Mina")) << TerminalText();
        ExpectAlive("after the runs");
        EXPECT_TRUE(WaitForText("lab 0", ".lab-message", Run.Said)) << Text("lab 0", ".lab-message");
    }
}

// Stop leaves the lesson as the student left it, as do the board's banner after it and the
// block window's close; a stop that goes on past Ctrl-C shows each step in the lab that asked.
TEST_F(StudentPages, TheLessonStaysWhereTheStudentIsAfterStop)
{
    SetCountry("Korea", "English");
    ConnectToBoard();
    Show("VemtoCode/English-Toru/lesson-print.html");
    Page("window.scrollTo(0, 400); window.studentWasHere = true");
    ASSERT_TRUE(WaitTyped(">>> "));
    Press("lab 2", "Run");
    ASSERT_TRUE(WaitForTerminal("Tick 2")) << TerminalText();
    Press("lab 2", "Stop");
    EXPECT_TRUE(WaitForTerminal("KeyboardInterrupt")) << TerminalText();
    EXPECT_TRUE(WaitForText("lab 2", ".lab-message", "The program was stopped.")) << Text("lab 2", ".lab-message");
    Broadcast(R"({"Code":"Refresh"})");
    ProcessEventsFor(1000);
    EXPECT_EQ(Page("String(window.studentWasHere) + ' ' + window.scrollY").toString().toStdString(), "true 400");

    Press("lab 2", "Stop");
    Broadcast(R"({"Code":"StopStep","Step":"PressReset","Msg":"Press the board's EN (RST) button once now."})");
    EXPECT_TRUE(WaitForText("lab 2", ".lab-message", "Press the board's EN (RST) button once now."))
        << Text("lab 2", ".lab-message");
    Broadcast(R"({"Code":"StopStep","Step":"Stopped","Msg":"The board is back at its prompt."})");
    EXPECT_TRUE(WaitForText("lab 2", ".lab-message", "The program was stopped.")) << Text("lab 2", ".lab-message");
}

// The page and the terminal say the same of the update's end.
TEST_F(StudentPages, TheLibraryUpdateShowsItsProgressAndEnd)
{
    SetCountry("Korea", "Korean");
    LoadLanguageStrings();
    ConnectToBoard();
    Show("VemtoCode/Korean-Toru/index.html");
    const std::pair<const char *, std::string> Steps[] = {
        {R"({"Code":"UpdateProgress","Done":3,"Total":5,"Filename":"vemto.py"})",
         "보드 라이브러리 업데이트: 파일 5개 중 3개 (vemto.py)."},
        {R"({"Code":"UpdateDone","Ok":true,"Reason":""})", "보드 라이브러리가 최신입니다."},
        {R"({"Code":"UpdateDone","Ok":false,"Reason":"보드가 응답하지 않습니다"})",
         "보드 라이브러리를 업데이트하지 못했습니다: 보드가 응답하지 않습니다"},
    };
    for (const auto &[Message, Said] : Steps) {
        Broadcast(Message);
        EXPECT_TRUE(WaitForText("document", ".board-note", Said)) << Text("document", ".board-note");
        if (std::string_view(Message).find("UpdateDone") != std::string_view::npos)
            EXPECT_TRUE(WaitForTerminal(Said)) << TerminalText();
    }
}

TEST_F(StudentPages, AFirstStartRemembersTheLanguageAndTheChoiceOfNoAccount)
{
    Page("document.querySelector('[data-country=AWS]').click()");
    ASSERT_TRUE(WaitUntil([&] { return Window().frWeb().CurrentURL().find("login-AWS.html") != std::string::npos; },
                          TimeOutMs));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Page("document.readyState").toString() == "complete"
                   && Text("document", "h2").find("No account?") != std::string::npos;
        },
        TimeOutMs));
    Page("document.querySelector('[data-without-account]').click()");
    ASSERT_TRUE(WaitUntil([&] { return Window().frWeb().CurrentURL().find("English/index.html") != std::string::npos; },
                          TimeOutMs));
    const TUserState Remembered;
    EXPECT_EQ(Remembered.Country(), "AWS");
    EXPECT_EQ(Remembered.Language(), "English");
    EXPECT_EQ(Remembered.Account(), "none");
}

// From the first start to a fixed mistake, with nothing but the pages: the country chooser,
// going on without an account, connecting, a program that asks questions, a syntax error typed
// into the code and its fix.
TEST_F(StudentPages, AFirstProgramItsQuestionsAndAFixedSyntaxError)
{
    Follow("[data-country]", "한국어", "login-Korea.html");
    Follow("[data-without-account]", "계정 없이 계속하기", "Korean-Toru/index.html");
    ASSERT_TRUE(WaitForText("document", ".board-status", "연결된 보드가 없습니다"));

    Type("document", ".port", Board().PortName());
    Press("document", "연결");
    ASSERT_TRUE(WaitForText("document", ".board-status", Board().PortName() + "에 연결되었습니다: ESP32 보드"))
        << Text("document", ".board-status");
    ASSERT_TRUE(WaitUntil([&] { return Title() == "벰토코드 (Toru - v1.9.4)"; }, TimeOutMs)) << Title();

    ASSERT_TRUE(
        WaitUntil([&] { return Page("document.querySelectorAll('.lessons a').length").toInt() > 0; }, TimeOutMs));
    Follow(".lessons a", "input()", "Korean-Toru/lesson-input.html");
    ASSERT_TRUE(WaitTyped(">>> "));

    // The question shows before it is answered; the answers go through the answer box.
    const auto AnswerQuestions = [&] {
        ASSERT_TRUE(WaitForTerminal("이름이 뭐예요? ")) << TerminalText();
        Type("lab 0", ".answer", "민아");
        Press("lab 0", "보내기");
        ASSERT_TRUE(WaitForTerminal("안녕, 민아")) << TerminalText();
        ASSERT_TRUE(WaitForTerminal("몇 살이에요? ")) << TerminalText();
        Type("lab 0", ".answer", "12");
        Press("lab 0", "보내기");
        ASSERT_TRUE(WaitForTerminal("내년에는 13 살이 되겠네요")) << TerminalText();
    };
    Window().frTerminal().Clear();
    Press("lab 0", "실행");
    EXPECT_TRUE(WaitForText("lab 0", ".lab-message", "질문이 나오면 답 칸에 답을 쓰고"))
        << Text("lab 0", ".lab-message");
    AnswerQuestions();

    // A line without its colon: the board's error marks the line and says what to check.
    TypeAtEnd(0);
    QTest::keyClick(Keyboard(), Qt::Key_Return);
    TypeLine("if age > 10", true);
    TypeLine("print(\"OK\")", false);
    ASSERT_TRUE(WaitUntil([&] { return Code(0).ends_with("\nif age > 10\nprint(\"OK\")"); }, TimeOutMs)) << Code(0);
    Window().frTerminal().Clear();
    QTest::keyClick(Keyboard(), Qt::Key_F5);
    EXPECT_TRUE(WaitForText("lab 0", ".lab-message", "5번째 줄: SyntaxError"))
        << Text("lab 0", ".lab-message") << TerminalText();
    EXPECT_TRUE(WaitForText("lab 0", ".lab-message", "콜론(:)을 확인하세요")) << Text("lab 0", ".lab-message");
    EXPECT_EQ(MarkedLine(0), 5);

    // The colon, then the line below indented: the mark goes with the edit and the program runs.
    QTest::keyClick(Keyboard(), Qt::Key_Up);
    QTest::keyClick(Keyboard(), Qt::Key_End);
    TypeLine(":", false);
    EXPECT_TRUE(WaitUntil([&] { return MarkedLine(0) == 0; }, TimeOutMs));
    QTest::keyClick(Keyboard(), Qt::Key_Down);
    QTest::keyClick(Keyboard(), Qt::Key_Home);
    QTest::keyClick(Keyboard(), Qt::Key_Tab);
    ASSERT_TRUE(WaitUntil([&] { return Code(0).ends_with("\nif age > 10:\n    print(\"OK\")"); }, TimeOutMs))
        << Code(0);
    QTest::keyClick(Keyboard(), Qt::Key_Return, Qt::ControlModifier);
    AnswerQuestions();
    EXPECT_TRUE(WaitForTerminal("OK\n>>> ")) << TerminalText();
    EXPECT_EQ(Text("lab 0", ".lab-message").find("Error"), std::string::npos) << Text("lab 0", ".lab-message");
    EXPECT_EQ(MarkedLine(0), 0);
}

} // namespace
