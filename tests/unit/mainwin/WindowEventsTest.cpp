/*
 * Tests the main window's own behaviour: the skinned layout, the Ctrl+L key, the close sequence,
 * restoring the saved place, and the full-screen button. The parameterised suites use small case
 * structs whose PrintTo makes each case's name readable in the output. Close and Show both use the
 * form-position file in the settings folder. Close deletes it before closing and checks whether it
 * was written again. Show writes it with SaveFormPosition before showing.
 */
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QtTest/QTest>

#include "MainWindowFixture.h"
#include "board/Serial.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "skin/BitmapButton.h"
#include "skin/FormUtils.h"
#include "support/ZunaLibBase.h"
#include "terminal/frTerminal.h"
#include "web/frWeb.h"

namespace {

TEST_F(TMainWindowFixture, LaysOutTheSkinnedWindow)
{
    Window().show();
    // At 1024 by 788, the client panel sits 5 px in from the sides and bottom and 34 px down: 1024
    // − 10 = 1014 wide and 788 − 34 − 5 = 749 high.
    Window().resize(1024, 788);
    EXPECT_TRUE(Window().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(ThreadsPriority(), 2);
    const struct {
        const char *Name;
        QRect Geometry;
    } Children[] = {{"plClient", {5, 34, 1014, 749}},
                    {"btMinimize", {942, 4, 24, 24}},
                    {"btFullScreen", {968, 4, 24, 24}},
                    {"btClose", {994, 4, 24, 24}}};
    for (const auto &Child : Children) {
        auto *Widget = Window().findChild<QWidget *>(Child.Name);
        ASSERT_NE(Widget, nullptr) << Child.Name;
        EXPECT_EQ(Widget->geometry(), Child.Geometry) << Child.Name;
    }
    EXPECT_EQ(Window().lbTitle().pos(), QPoint(34, 9));
    EXPECT_EQ(Window().lbTitle().text().toStdString(), GetProductName());
    auto *Splitter = Window().findChild<QSplitter *>("Splitter1");
    ASSERT_NE(Splitter, nullptr);
    EXPECT_EQ(Splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(Splitter->indexOf(&Window().frWeb()), 0);
    EXPECT_EQ(Splitter->indexOf(&Window().frTerminal()), 1);
    // The terminal pane is 140 px high in this layout.
    EXPECT_EQ(Window().frTerminal().height(), 140);
}

// Ctrl+L alone lists the board's files; with any other modifier the key is left alone.
struct TKeyCase {
    const char *Name;
    Qt::KeyboardModifiers Modifiers;
    // Lists says whether "os.listdir" is expected to be sent.
    bool Lists;
};

// This lets the test output show the case's name rather than raw bytes.
void PrintTo(const TKeyCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class ListKey : public TMainWindowFixture, public ::testing::WithParamInterface<TKeyCase>
{};

TEST_P(ListKey, ListsOnlyWithCtrlAlone)
{
    Connect();
    Window().show();
    // The key goes to whichever widget has focus, or to the window when none does.
    QWidget *Target = QApplication::focusWidget() ? QApplication::focusWidget() : &Window();
    QTest::keyClick(Target, Qt::Key_L, GetParam().Modifiers);
    // A listing is recognised by "os.listdir" appearing in what Settle returns once the events
    // have run.
    EXPECT_EQ(Settle().find("os.listdir") != std::string::npos, GetParam().Lists);
}

INSTANTIATE_TEST_SUITE_P(Keys, ListKey,
                         ::testing::Values(TKeyCase{"Ctrl", Qt::ControlModifier, true},
                                           TKeyCase{"CtrlShift", Qt::ControlModifier | Qt::ShiftModifier, false},
                                           TKeyCase{"CtrlAlt", Qt::ControlModifier | Qt::AltModifier, false},
                                           TKeyCase{"Plain", Qt::NoModifier, false}));

// Closing hides the window, stops the core and leaves the end to the close timer; only a
// window of at least 1024 by 768 has its place saved.
struct TCloseCase {
    QSize Size;
    bool Saves;
};

void PrintTo(const TCloseCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Size.width() << "x" << ACase.Size.height();
}

class Close : public TMainWindowFixture, public ::testing::WithParamInterface<TCloseCase>
{};

TEST_P(Close, HidesFinalizesAndSavesLargeWindowsOnly)
{
    TCore Core;
    // Terminating the serial link when the core stops is what lets the close cut the link, which
    // is checked below.
    Core.SetOnStopSerialLink([] { TSerial::Obj().Terminate(); });
    TfmMainOfVemtoCode Closing(nullptr, &Core);
    Connect();
    Closing.show();
    Closing.resize(GetParam().Size);
    const std::string File = GetFormPositionFile(GetSettingsFolder());
    // With the file gone, its presence afterwards can only come from this close.
    QFile::remove(QString::fromStdString(File));
    Closing.close();
    EXPECT_FALSE(Closing.isVisible());
    // A program running on the board is stopped before the link is cut.
    ASSERT_TRUE(WaitUntil(
        [&] {
            Pty.Received();
            return !Core.View().Active();
        },
        5000));
    // 0x03, the Ctrl+C byte, must have reached the board, which is how a running program gets
    // stopped.
    EXPECT_NE(Pty.Received().find('\x03'), std::string::npos) << Pty.Received();
    EXPECT_FALSE(TSerial::Obj().Connected());
    auto *Timer = Closing.findChild<QTimer *>("tmClose");
    ASSERT_NE(Timer, nullptr);
    EXPECT_TRUE(Timer->isActive());
    EXPECT_EQ(Timer->interval(), 1000);
    // The timer is stopped so it does not fire once the checks are done.
    Timer->stop();
    EXPECT_EQ(FileExists(File), GetParam().Saves);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Close,
                         ::testing::Values(TCloseCase{{1000, 700}, false}, TCloseCase{{1023, 800}, false},
                                           TCloseCase{{1100, 767}, false}, TCloseCase{{1024, 768}, true}));

// Showing restores the saved place and never leaves the window below 1024 by 768.
struct TShowCase {
    QSize Saved;
    QSize Shown;
};

void PrintTo(const TShowCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Saved.width() << "x" << ACase.Saved.height();
}

class Show : public TMainWindowFixture, public ::testing::WithParamInterface<TShowCase>
{};

TEST_P(Show, RestoresThePlaceAtLeastAtDesignSize)
{
    // A bare widget with the window's object name writes a saved place under that name.
    QWidget Saved;
    Saved.setObjectName(Window().objectName());
    Saved.setGeometry(QRect(QPoint(0, 0), GetParam().Saved));
    SaveFormPosition(GetSettingsFolder(), Saved);
    Window().show();
    EXPECT_EQ(Window().size(), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Show,
                         ::testing::Values(TShowCase{{800, 600}, {1024, 768}}, TShowCase{{1000, 900}, {1024, 900}},
                                           TShowCase{{1200, 900}, {1200, 900}}));

TEST_F(TMainWindowFixture, FullScreenButtonToggles)
{
    Window().show();
    auto *Button = Window().findChild<TBitmapButton *>("btFullScreen");
    ASSERT_NE(Button, nullptr);
    // Emitting the signal skips mouse handling. The first click maximises the window, and the
    // second restores it.
    emit Button->OnClick();
    EXPECT_TRUE(WaitUntil([&] { return Window().isMaximized(); }));
    emit Button->OnClick();
    EXPECT_TRUE(WaitUntil([&] { return !Window().isMaximized(); }));
}

} // namespace
