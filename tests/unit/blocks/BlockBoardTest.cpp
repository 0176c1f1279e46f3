/*
 * Runs block programs on one simulated board, reached over the program's serial link, and checks
 * what the board prints. The lesson cases load a lesson's blocks into a frame and assemble them
 * with TAssembly, matching each loaded block's first code line against the definition file's first
 * lines. Each then presses Run, waits until the send buffer is empty, types an answer if the case
 * has one, and polls the link output for each expected line. The simulator is started once for the
 * whole suite, while SetUp connects the serial singleton and TearDown closes it, so each test
 * opens its own connection and starts with an empty Output. The other tests drive the web block
 * game page and the block editor window against the same board.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <map>
#include <memory>

#include "BlockProgramFolder.h"
#include "BlockTree.h"
#include "blocks/BlockIfElse.h"
#include "blocks/BlockSetup.h"
#include "blocks/BoardOutputPanel.h"
#include "blocks/JsonUtils.h"
#include "blocks/fmBlockCoding.h"
#include "blocks/fmVemtoBlock.h"
#include "blocks/frBlockCoding.h"
#include "board/Serial.h"
#include "board/SerialUnit.h"
#include "common/BoardSimulator.h"
#include "common/HubRecorder.h"
#include "common/LinkOutput.h"
#include "common/VemtoBlockPage.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/JavaScript.h"
#include "core/JsonData.h"
#include "support/ZunaLibBase.h"
#include "terminal/CodeMemo.h"
#include "terminal/frTerminal.h"

namespace {

// How a lesson's blocks go together: the block at Index of the definition file (in the file's
// order), the blocks inside it and, for an if-else block, those of its else branch.
struct TPiece {
    // Position in the definition file's list of blocks; FirstLines turns it into the code line
    // that Take looks for, and at() throws std::out_of_range if the index is past the end.
    int Index = 0;
    // Pieces placed in this block in list order; for an if-else block they go into its If branch.
    std::vector<TPiece> Body = {};
    // Read only when the block is an if-else; Build ignores it for every other block.
    std::vector<TPiece> Else = {};
};

// One run of an assembled lesson: the answer typed for input(), if any, and lines the board
// must print.
struct TLessonCase {
    // Selects both the program folder and the path of the lesson's definition file.
    const char *Language;
    // The lesson, used to load the blocks, to build the definition file name and as the key into
    // CSolutions.
    const char *Id;
    // Null means nothing is typed; otherwise the text is written as one line after the program has
    // been sent.
    const char *Answer;
    // Each entry must appear as a whole line. Their order is not checked, because each search
    // covers all the output collected so far.
    std::vector<std::string> Printed;
};

// Lets gtest print a failing case as its language and lesson rather than as raw bytes.
void PrintTo(const TLessonCase &ACase, std::ostream *AStream)
{
    *AStream << ACase.Language << " " << ACase.Id;
}

// The shape of each lesson's solution. For "choice", block 0 holds block 1 and then block 4; block
// 1 is the if-else, with block 2 in its If branch and block 3 in its Else branch.
const std::map<std::string, TPiece> CSolutions = {
    {"blink", {0, {{1, {{2}, {3}, {4}, {5}}}, {6}}}},
    {"count", {0, {{1, {{2}, {3}}}, {4}}}},
    {"choice", {0, {{1, {{2}}, {{3}}}, {4}}}},
};

// Each entry runs as one parameter of the suite; the English "choice" lesson appears twice so that
// the answers "yes" and "no" drive both branches of its if-else.
const TLessonCase CLessonCases[] = {
    {"English", "blink", nullptr, {"Done blinking"}},
    {"English", "count", nullptr, {"Count: 1", "Count: 5", "Finished counting"}},
    {"English", "choice", "yes", {"Me too!", "Thanks for answering."}},
    {"English", "choice", "no", {"Maybe you will like them later.", "Thanks for answering."}},
    {"Korean", "blink", nullptr, {"깜빡이기 끝"}},
    {"Korean", "count", nullptr, {"숫자: 1", "숫자: 5", "세기 끝"}},
    {"Korean", "choice", "네", {"저도요!", "대답해 줘서 고마워요."}},
};

// One simulated board for every lesson, reached through the program's own link.
class BlockLessonsOnBoard : public ::testing::TestWithParam<TLessonCase>
{
protected:
    // Runs once before the first test of the suite; SetUp checks again that the board is running,
    // so a failed start stops each test at its first line.
    static void SetUpTestSuite()
    {
        Board = std::make_unique<TBoardSimulator>();
        ASSERT_TRUE(Board->Start()) << Board->ErrorText();
    }

    // Closes the shared serial link before destroying the simulator whose port it used.
    static void TearDownTestSuite()
    {
        TSerial::Obj().Close();
        Board.reset();
    }

    // Connects the process-wide serial object to the simulator's port for this test; LastError is
    // printed when the connection fails.
    void SetUp() override
    {
        ASSERT_TRUE(Board && Board->Running());
        TSerial::Obj().Connect(Board->PortName());
        ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
    }

    // Pairs with the Connect in SetUp, so no connection is carried from one test into the next.
    void TearDown() override { TSerial::Obj().Close(); }

    // Collects what the board prints until ACondition holds for it.
    bool WaitForOutput(const std::function<bool(const std::string &)> &ACondition, int ATimeOutMs = 30000)
    {
        // Each poll appends to Output whatever the link has received since the previous poll, so
        // Output keeps growing across calls within a test and a later condition also sees earlier
        // text; the result is what WaitUntil gives within ATimeOutMs.
        return WaitUntil(
            [&] {
                Output += TakeLinkOutput();
                return ACondition(Output);
            },
            ATimeOutMs);
    }

    // Compares whole lines, so "Count: 1" does not match a line "Count: 10".
    static bool HasLine(const std::string &AOutput, const std::string &ALine)
    {
        for (const std::string &Line : SplitLines(AOutput))
            if (Line == ALine)
                return true;
        return false;
    }

    // Shared by every test and parameter of the fixture; only SetUpTestSuite creates it and only
    // TearDownTestSuite destroys it.
    static std::unique_ptr<TBoardSimulator> Board;
    // Text printed during the current test; gtest makes a new fixture for each test, so it starts
    // empty.
    std::string Output;
};

std::unique_ptr<TBoardSimulator> BlockLessonsOnBoard::Board;

// The first line of each block's code in the definition file's own order.
std::vector<std::string> FirstLines(const std::string &AFileName)
{
    QFile File(QString::fromStdString(AFileName));
    // ASSERT cannot be used in a function that returns a value, so a failed open is only recorded
    // and reading goes on.
    EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << AFileName;
    std::vector<std::string> Objects;
    JsonObjectsToStringList(File.readAll().toStdString(), Objects);
    // Only the first line of each block's Codes is kept; at(0) throws std::out_of_range when the
    // split gives no lines.
    std::vector<std::string> Result;
    for (const std::string &Object : Objects)
        Result.push_back(SplitLines(TJsonData(Object).Values("Codes")).at(0));
    return Result;
}

// Puts the loaded blocks together as APiece says, taking each block by its first line of code.
class TAssembly
{
public:
    // Collects the screen's loose blocks once; Take removes each block from this list as it is
    // used, so no block can be placed twice.
    TAssembly(TBlockScreen &AScreen, std::vector<std::string> ALines) : FLines(std::move(ALines))
    {
        FLoose = LooseBlocks(AScreen);
    }

    // Works depth first: the block is taken before its Body and Else are filled recursively
    // through PutAll, so blocks are taken in the pre-order of the TPiece tree. PutAll adds each
    // nested block to its container, while the root stays where it lies on the screen.
    TBlockBase *Build(const TPiece &APiece)
    {
        TBlockBase *Block = Take(APiece.Index);
        if (auto *Choice = dynamic_cast<TBlockIfElse *>(Block)) {
            PutAll(Choice->If(), APiece.Body);
            PutAll(Choice->Else(), APiece.Else);
        } else {
            PutAll(*Block, APiece.Body);
        }
        return Block;
    }

    // True when every loaded block was placed; a leftover block means the solution shape and the
    // lesson's blocks disagree.
    bool AllUsed() const { return FLoose.empty(); }

private:
    // An empty list returns before the cast, so blocks that are not containers can still be
    // leaves. Each piece goes after the container's current last child, or at its top hit area
    // when it has no children, which keeps the pieces in list order.
    void PutAll(TBlockBase &AContainer, const std::vector<TPiece> &APieces)
    {
        if (APieces.empty())
            return;
        // A reference dynamic_cast throws std::bad_cast when a piece with a Body names a block
        // that is not a container.
        auto &Container = dynamic_cast<TContainer &>(AContainer);
        for (const TPiece &Piece : APieces) {
            TBlockBase *Last = Container.Blocks().empty() ? &Container.TopHitArea() : Container.Blocks().back().get();
            Container.Add(Last, Build(Piece));
        }
    }

    // Finds the first still-loose block whose first code line equals the definition file's line at
    // AIndex; blocks without code never match. When two blocks share a first line, the one earlier
    // in the loose list is taken.
    TBlockBase *Take(int AIndex)
    {
        for (auto Block = FLoose.begin(); Block != FLoose.end(); ++Block)
            if (!(*Block)->Code().empty() && (*Block)->Code()[0] == FLines.at(static_cast<std::size_t>(AIndex))) {
                TBlockBase *Result = *Block;
                FLoose.erase(Block);
                return Result;
            }
        ADD_FAILURE() << "no block for " << FLines.at(static_cast<std::size_t>(AIndex));
        return nullptr;
    }

    std::vector<std::string> FLines;
    std::vector<TBlockBase *> FLoose;
};

// Each parameter builds its lesson from scratch in a fresh frame, then checks the printed lines
// and that no Python traceback appeared.
TEST_P(BlockLessonsOnBoard, TheAssembledLessonRunsOnTheBoard)
{
    const TLessonCase &Case = GetParam();
    TBlockProgramFolder Program(Case.Language, "Toru", VEMTO_PROGRAM_DIR "/");
    TfrBlockCoding Frame;
    Frame.LoadBlocks(Case.Id);
    // The definition file is looked up under the program folder, in a directory named after the
    // language, by lesson id.
    TAssembly Assembly(Frame.BlockCoding().BlockScreen(), FirstLines(Program.Folder() + "VemtoCode/" + Case.Language
                                                                     + "-Toru/blockcodes/" + Case.Id + ".json"));
    // The returned root is not needed; the assembly changes the blocks in place on the frame's
    // screen.
    Assembly.Build(CSolutions.at(Case.Id));
    // Stops here if any loaded block was left unplaced, so Run is never pressed on a partial
    // solution.
    ASSERT_TRUE(Assembly.AllUsed());

    Frame.btRunClick();
    // Once the whole program has been sent it runs, and an answer typed now goes to its input().
    ASSERT_TRUE(WaitUntil([] { return TSerial::Obj().Unit()->SendBufferEmpty(); }, 30000));
    if (Case.Answer)
        TSerial::Obj().WriteLn(Case.Answer);
    for (const std::string &Line : Case.Printed)
        EXPECT_TRUE(WaitForOutput([&](const std::string &AOutput) { return HasLine(AOutput, Line); }))
            << Line << " not in:\n"
            << Output;
    // Checked after every expected line has arrived, against all output collected in the test.
    EXPECT_EQ(Output.find("Traceback"), std::string::npos) << Output;
}

// A program built in the block game: the page's Run hands its Python to the program, which
// runs on the board as it stands.
TEST_F(BlockLessonsOnBoard, TheBlockGamesPythonRunsOnTheBoard)
{
    TBlockProgramFolder Program("Korean", "Toru", VEMTO_PROGRAM_DIR "/");
    // Records the messages that reach the hub, so the test can read the RunCode source and the
    // Stop message that the page sends.
    THubRecorder Recorder;
    // The pages' calls reach the hub as the main window would put them there.
    TJavaScript::Obj().SetReceiver([](const std::string &AText) { TCore::Obj().View().AsyncBroadcast(AText); });
    // Declared after the receiver is set and before the window opens, so its destructor runs even
    // when an ASSERT returns early: the receiver is cleared and any open block window is closed.
    struct TCleanUp {
        ~TCleanUp()
        {
            TJavaScript::Obj().SetReceiver(nullptr);
            if (TfmVemtoBlock *Open = TfmVemtoBlock::Instance())
                Open->close();
        }
    } CleanUp;
    TfmVemtoBlock *Window = OpenVemtoBlock();
    ASSERT_TRUE(Window);
    // Loading an empty workspace and pressing Run must not send any code; the page's status shows
    // the text checked next instead.
    ASSERT_TRUE(
        PageScript(*Window, "VemtoBlock.load('<xml xmlns=\"https://developers.google.com/blockly/xml\"></xml>')")
            .toBool());
    PageScript(*Window, "document.getElementById('run').click()");
    EXPECT_EQ(PageScript(*Window, "document.getElementById('status').textContent").toString(),
              "작업 공간에 아직 블록이 없습니다.");

    // Repeats three times: set pin 4 to state 1, sleep 0.05 seconds, and print the text "깜빡 "
    // joined with 40 + 2. The board must therefore print the line "깜빡 42" three times.
    const QString Work = R"j(<xml xmlns="https://developers.google.com/blockly/xml">
      <block type="controls_repeat_ext" x="20" y="20"><value name="TIMES"><shadow type="math_number"><field name="NUM">3</field></shadow></value>
        <statement name="DO"><block type="vemto_pin"><field name="PIN">4</field><field name="STATE">1</field>
          <next><block type="vemto_sleep"><value name="SECONDS"><shadow type="math_number"><field name="NUM">0.05</field></shadow></value>
            <next><block type="vemto_print"><value name="VALUE"><block type="text_join"><mutation items="2"></mutation>
              <value name="ADD0"><block type="text"><field name="TEXT">깜빡 </field></block></value>
              <value name="ADD1"><block type="math_arithmetic"><field name="OP">ADD</field>
                <value name="A"><shadow type="math_number"><field name="NUM">40</field></shadow></value>
                <value name="B"><shadow type="math_number"><field name="NUM">2</field></shadow></value></block></value>
            </block></value></block></next></block></next></block></statement></block></xml>)j";
    // The XML holds double quotes and line breaks, so it is passed through JsQuoted before being
    // placed in the script call.
    ASSERT_TRUE(PageScript(*Window, "VemtoBlock.load(" + JsQuoted(Work) + ")").toBool());
    PageScript(*Window, "document.getElementById('run').click()");
    // Run reaches the recorder through the receiver set above rather than at once, so the test
    // polls until a RunCode message with a Source value arrives.
    ASSERT_TRUE(WaitUntil([&] { return !Recorder.Values("RunCode", "Source").empty(); }));
    const std::string Source = Recorder.Values("RunCode", "Source").front();
    // The source sent to the hub must equal the page's generated code with its surrounding
    // whitespace trimmed.
    EXPECT_EQ(Source, PageScript(*Window, "VemtoBlock.code().trim()").toString().toStdString());

    // The test sends the recorded source over the serial link itself; the page only handed it to
    // the hub.
    TSerial::Obj().RunCode(Source, true);
    EXPECT_TRUE(WaitForOutput([](const std::string &AOutput) {
        // Counts exact lines, not substrings, and accepts exactly three; a fourth line would keep
        // the wait running until it times out.
        int Count = 0;
        for (const std::string &Line : SplitLines(AOutput))
            Count += Line == "깜빡 42";
        return Count == 3;
    })) << Output;
    EXPECT_EQ(Output.find("Traceback"), std::string::npos) << Output;

    // Stop on the page must reach the hub as a Stop message.
    PageScript(*Window, "document.getElementById('stop').click()");
    EXPECT_TRUE(WaitUntil([&] { return !Recorder.Texts("Stop").empty(); }));
}

// The block editor on a board, with the main window's terminal beside it: what the board
// prints shows under the blocks, a line typed there answers input(), and the status follows
// each run to its end.
TEST_F(BlockLessonsOnBoard, TheEditorShowsTheOutputAndFollowsTheRun)
{
    TBlockProgramFolder Program("Korean");
    // Kept alive so that its memo can be compared with the output panel at the end, and shown when
    // the prompt wait fails.
    TfrTerminal Terminal;
    TfmBlockCoding Window;
    Window.show();
    TfrBlockCoding &Frame = Window.Frame();
    TBlockScreen &Screen = Frame.BlockCoding().BlockScreen();
    // Loads a block set and moves every loose block except the setup block and the one titled
    // "loose" into the setup block, in loose-list order, each after the last child.
    const auto Assemble = [&](const std::string &ASet) {
        Screen.LoadFromText(ASet);
        TContainer *Setup = Screen.ProgramBlock();
        for (TBlockBase *Block : LooseBlocks(Screen))
            if (Block != Setup && Block->Title() != "loose")
                Setup->Add(Setup->Blocks().empty() ? &Setup->TopHitArea() : Setup->Blocks().back().get(), Block);
    };

    // Type 0 is the start block and type 1 a statement; the "loose" block stays outside, so the
    // status checked below must count one block left out.
    Assemble(R"j([{"Type":0,"Title":"start","Codes":"name = input('name? ')"},
                  {"Type":1,"Title":"greet","Codes":"print('hi ' + name)"},
                  {"Type":1,"Title":"loose","Codes":"print('never')"}])j");
    Frame.btRunClick();
    EXPECT_EQ(Frame.Status(),
              "보드에서 실행 중입니다. 출력은 아래에 나옵니다. 블록 1개는 초록색 시작 블록 밖에 있어 빠졌습니다.");
    // The prompt "name? " has no line break, so the wait looks at the end of the panel text; on a
    // timeout the terminal's text is printed as well.
    ASSERT_TRUE(WaitUntil([&] { return Window.BoardOutput().Text().endsWith("name? "); }, 30000))
        << Window.BoardOutput().Text().toStdString() << "\nThe terminal:\n"
        << Terminal.findChild<TCodeMemo *>("Memo")->toPlainText().toStdString();
    // Typing into the panel's input line and pressing Return answers input(); the program then
    // prints "hi Kim" and ends.
    Window.BoardOutput().edInput().setText("Kim");
    QTest::keyClick(&Window.BoardOutput().edInput(), Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return Frame.Status() == "프로그램이 끝났습니다."; }, 30000)) << Frame.Status();
    EXPECT_TRUE(Window.BoardOutput().Text().contains("\nhi Kim\n")) << Window.BoardOutput().Text().toStdString();
    // The panel and the terminal must show the same text, character for character.
    EXPECT_EQ(Window.BoardOutput().Text(),
              QString::fromStdString(Terminal.findChild<TCodeMemo *>("Memo")->toPlainText().toStdString()));

    Assemble(R"j([{"Type":0,"Title":"start","Codes":"x = 0"},{"Type":1,"Title":"divide","Codes":"print(1 / x)"}])j");
    Frame.btRunClick();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Frame.Status() == "프로그램이 2번째 줄에서 오류로 멈췄습니다: ZeroDivisionError: divide by zero";
        },
        30000))
        << Frame.Status();
}

// Run sends nothing that could not do anything: a start block without blocks inside, or no
// start block at all, gets a word on what to do instead.
TEST_F(BlockLessonsOnBoard, RunSaysWhatToDoWithoutBlocksInTheStartBlock)
{
    TBlockProgramFolder Program("Korean");
    TfrBlockCoding Frame;
    // In the first case the statement "a" stays loose, so the start block has no children even
    // though its own code would print "sent".
    const struct {
        const char *Name;
        const char *Set;
        std::string Said;
    } Cases[] = {
        {"an empty start block",
         R"j([{"Type":0,"Title":"start","Codes":"print('sent')"},{"Type":1,"Title":"a","Codes":"print('a')"}])j",
         "초록색 시작 블록이 비어 있습니다. 블록을 그 안으로 끌어 넣은 뒤 실행을 누르세요."},
        {"no start block", R"j([{"Type":1,"Title":"a","Codes":"print('sent')"}])j",
         "아직 프로그램이 없습니다. 블록을 초록색 시작 블록 안에 넣으세요."},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Frame.BlockCoding().BlockScreen().LoadFromText(Case.Set);
        // Cleared for each case, so the check sees only what this case's Run produced.
        Output.clear();
        Frame.btRunClick();
        EXPECT_EQ(Frame.Status(), Case.Said);
        // Waits only one second for "sent"; the wait has to time out, which means nothing reached
        // the board.
        EXPECT_FALSE(
            WaitForOutput([](const std::string &AOutput) { return AOutput.find("sent") != std::string::npos; }, 1000))
            << Output;
    }
}

// The index keeps the two English "choice" cases apart, because gtest needs a unique name for each
// parameter.
INSTANTIATE_TEST_SUITE_P(Lessons, BlockLessonsOnBoard, ::testing::ValuesIn(CLessonCases),
                         [](const ::testing::TestParamInfo<TLessonCase> &AInfo) {
                             return std::string(AInfo.param.Language) + "_" + AInfo.param.Id + "_"
                                    + std::to_string(AInfo.index);
                         });

} // namespace
