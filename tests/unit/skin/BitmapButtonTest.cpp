/*
 * Tests TBitmapButton, which draws one cell of a strip of four pictures (normal, mouse over,
 * pressed, disabled) and takes its size from the strip. Helpers build a synthetic strip with a
 * known colour per cell and send mouse, enter and leave events straight to the widget, so no
 * window is shown. Each test compares StateIndex, grabbed pixels or the OnClick signal count with
 * expectations derived from that strip. Further tests cover size, clicks, a transparent key
 * colour, caption centring and captions from language files.
 */
#include "skin/BitmapButton.h"
#include "core/MultiLanguage.h"
#include "skin/ApplyLanguage.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QFontInfo>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Each cell is 20 by 12, so the strip is 80 by 12.
constexpr QSize CCell(20, 12);
const QColor CKey(255, 0, 255);

// A strip of four cells, each with its own face colour, a stripe that tells left from right and
// one pixel of the key colour at (3, 3).
QImage FourStateStrip()
{
    QImage Result(CCell.width() * 4, CCell.height(), QImage::Format_ARGB32);
    for (int State = 0; State < 4; ++State)
        for (int Y = 0; Y < CCell.height(); ++Y)
            for (int X = 0; X < CCell.width(); ++X) {
                // State n gets red 40+60n and green 200-40n, with blue 250 in columns 0 to 3 and
                // 90 elsewhere; state 3 is therefore (220, 80, 250) in the stripe.
                const QColor Face(40 + State * 60, 200 - State * 40, X < 4 ? 250 : 90);
                Result.setPixelColor(State * CCell.width() + X, Y, Face);
            }
    for (int State = 0; State < 4; ++State)
        Result.setPixelColor(State * CCell.width() + 3, 3, CKey);
    return Result;
}

QImage Cell(int AIndex)
{
    return FourStateStrip().copy(AIndex * CCell.width(), 0, CCell.width(), CCell.height());
}

QImage Grab(QWidget &AWidget)
{
    // Converted to ARGB32 so it compares pixel by pixel with Cell, which has that format.
    return AWidget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

void Mouse(QWidget &AWidget, QEvent::Type AType, QPoint APos, Qt::MouseButton AButton, Qt::MouseButtons AButtons)
{
    // Sent straight to the widget with sendEvent, so the events need no shown window.
    QMouseEvent Event(AType, QPointF(APos), QPointF(AWidget.mapToGlobal(APos)), AButton, AButtons, Qt::NoModifier);
    QApplication::sendEvent(&AWidget, &Event);
}

void Enter(QWidget &AWidget)
{
    QEnterEvent Event(QPointF(2, 2), QPointF(2, 2), QPointF(AWidget.mapToGlobal(QPoint(2, 2))));
    QApplication::sendEvent(&AWidget, &Event);
}

// A parent of one state cell's size that paints itself in AColour.
std::unique_ptr<QWidget> Host(Qt::GlobalColor AColour)
{
    auto Result = std::make_unique<QWidget>();
    Result->setAutoFillBackground(true);
    Result->setPalette(QPalette(AColour));
    Result->resize(CCell);
    return Result;
}

void Leave(QWidget &AWidget)
{
    QEvent Event(QEvent::Leave);
    QApplication::sendEvent(&AWidget, &Event);
}

struct TStateCase {
    const char *Name;
    std::function<void(TBitmapButton &)> Act;
    int Picture;
};

// Picture is the expected cell: 0 normal, 1 mouse over, 2 pressed, 3 disabled. A release with the
// mouse still over goes back to 1. With manual display on, the set index wins over the mouse,
// disabling wins over the index, and an index set without manual display is not shown.
const TStateCase CStateCases[] = {
    {"normal", [](TBitmapButton &) {}, 0},
    {"mouse over", [](TBitmapButton &B) { Enter(B); }, 1},
    {"mouse left again",
     [](TBitmapButton &B) {
         Enter(B);
         Leave(B);
     },
     0},
    {"pressed",
     [](TBitmapButton &B) {
         Enter(B);
         Mouse(B, QEvent::MouseButtonPress, {4, 4}, Qt::LeftButton, Qt::LeftButton);
     },
     2},
    {"released",
     [](TBitmapButton &B) {
         Enter(B);
         Mouse(B, QEvent::MouseButtonPress, {4, 4}, Qt::LeftButton, Qt::LeftButton);
         Mouse(B, QEvent::MouseButtonRelease, {4, 4}, Qt::LeftButton, Qt::NoButton);
     },
     1},
    {"disabled", [](TBitmapButton &B) { B.setEnabled(false); }, 3},
    {"disabled under the mouse",
     [](TBitmapButton &B) {
         Enter(B);
         B.setEnabled(false);
     },
     3},
    {"chosen by index",
     [](TBitmapButton &B) {
         B.SetMenualDisplay(true);
         B.SetBitmapIndex(2);
     },
     2},
    {"index wins over the mouse",
     [](TBitmapButton &B) {
         B.SetMenualDisplay(true);
         Enter(B);
     },
     0},
    {"disabled wins over the index",
     [](TBitmapButton &B) {
         B.SetMenualDisplay(true);
         B.SetBitmapIndex(1);
         B.setEnabled(false);
     },
     3},
    {"index kept until shown", [](TBitmapButton &B) { B.SetBitmapIndex(2); }, 0},
};

TEST(BitmapButton, EachStateShowsItsCellOfTheStrip)
{
    for (const TStateCase &Case : CStateCases) {
        SCOPED_TRACE(Case.Name);
        TBitmapButton Button;
        Button.SetBitmap(FourStateStrip());
        Case.Act(Button);
        // Both the reported index and the drawn pixels must match, so a right index drawn from the
        // wrong cell still fails.
        EXPECT_EQ(Button.StateIndex(), Case.Picture);
        EXPECT_EQ(Grab(Button), Cell(Case.Picture));
    }
}

TEST(BitmapButton, StripSetsTheButtonSize)
{
    const struct {
        QSize Strip, Button;
    } Cases[] = {{{308, 26}, {77, 26}}, {{96, 24}, {24, 24}}, {{310, 20}, {77, 20}}};
    for (const auto &Case : Cases) {
        TBitmapButton Button;
        Button.SetBitmap(QImage(Case.Strip, QImage::Format_ARGB32));
        EXPECT_EQ(Button.size(), Case.Button);
        EXPECT_EQ(Button.sizeHint(), Case.Button);
    }
}

TEST(BitmapButton, EmptyStripDrawsNothing)
{
    const auto Parent = Host(Qt::darkGreen);
    // Parent owns the button and deletes it. Parent is exactly one cell in size, so its grab must
    // equal cell 0.
    auto *Button = new TBitmapButton(Parent.get());
    Button->SetBitmap(FourStateStrip());
    ASSERT_EQ(Grab(*Parent), Cell(0));
    Button->SetBitmap(QImage());
    // With an empty strip the host's own colour shows through the button.
    EXPECT_EQ(Grab(*Parent).pixelColor(10, 6), QColor(Qt::darkGreen));
}

struct TClickCase {
    const char *Name;
    Qt::MouseButton Button;
    QPoint Release;
    bool Enabled;
    int Clicks;
};

// The outside release at (-3, 5) lies left of the button's edge; all presses are at (5, 5).
const TClickCase CClickCases[] = {
    {"left press and release inside", Qt::LeftButton, {5, 5}, true, 1},
    {"release outside", Qt::LeftButton, {-3, 5}, true, 0},
    {"right button", Qt::RightButton, {5, 5}, true, 0},
    {"disabled", Qt::LeftButton, {5, 5}, false, 0},
};

TEST(BitmapButton, ClickFiresOnlyForALeftClickOnAnEnabledButton)
{
    for (const TClickCase &Case : CClickCases) {
        SCOPED_TRACE(Case.Name);
        TBitmapButton Button;
        Button.SetBitmap(FourStateStrip());
        Button.setEnabled(Case.Enabled);
        QSignalSpy Clicks(&Button, &TBitmapButton::OnClick);
        Mouse(Button, QEvent::MouseButtonPress, {5, 5}, Case.Button, Case.Button);
        Mouse(Button, QEvent::MouseButtonRelease, Case.Release, Case.Button, Qt::NoButton);
        EXPECT_EQ(Clicks.count(), Case.Clicks);
    }
}

TEST(BitmapButton, TransparentColourShowsWhatLiesBeneath)
{
    const struct {
        const char *Name;
        bool Transparent, UseBackground;
        QColor Expected;
    } Cases[] = {
        {"opaque", false, true, CKey},
        {"over the background colour", true, true, QColor(Qt::green)},
        {"over the host", true, false, QColor(Qt::darkBlue)},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const auto Parent = Host(Qt::darkBlue);
        auto *Button = new TBitmapButton(Parent.get());
        Button->SetBitmap(FourStateStrip());
        // The key pixel at (3, 3) shows as drawn when opaque, as the background colour when that
        // is used, and otherwise as the host's colour; pixel (8, 8) must stay the cell's own.
        Button->SetTransparentColor(CKey);
        Button->SetTransparent(Case.Transparent);
        Button->SetBackgroundColor(Qt::green);
        Button->SetUseBackgroundColor(Case.UseBackground);
        const QImage Shot = Grab(*Parent);
        EXPECT_EQ(Shot.pixelColor(3, 3), Case.Expected);
        EXPECT_EQ(Shot.pixelColor(8, 8), Cell(0).pixelColor(8, 8));
    }
}

TEST(BitmapButton, KoreanCaptionIsCentred)
{
    const QColor Face(32, 48, 64);
    // A 308 by 26 strip gives a 77 by 26 button, and the single fill colour means any other pixel
    // counts as caption ink.
    QImage Strip(77 * 4, 26, QImage::Format_ARGB32);
    Strip.fill(Face);
    for (const char *Caption : {"실행", "소스보기", "OK"}) {
        SCOPED_TRACE(Caption);
        TBitmapButton Button;
        Button.SetBitmap(Strip);
        QPalette Palette = Button.palette();
        Palette.setColor(QPalette::WindowText, Qt::white);
        Button.setPalette(Palette);
        Button.SetCaption(Caption);
        EXPECT_TRUE(QFontInfo(Button.font()).family().startsWith("Nanum"));

        const QImage Shot = Grab(Button);
        QRect Ink;
        // Ink is the bounding box of all pixels that differ from the face colour.
        for (int Y = 0; Y < Shot.height(); ++Y)
            for (int X = 0; X < Shot.width(); ++X)
                if (Shot.pixelColor(X, Y) != Face)
                    Ink |= QRect(X, Y, 1, 1);
        ASSERT_FALSE(Ink.isEmpty());
        // The left and right margins may differ by at most 3 pixels and the top and bottom by at
        // most 4. For example, ink from column 20 to 55 in a width of 77 leaves margins of 20 and
        // 21.
        EXPECT_LE(std::abs(Ink.left() - (Shot.width() - 1 - Ink.right())), 3);
        EXPECT_LE(std::abs(Ink.top() - (Shot.height() - 1 - Ink.bottom())), 4);
    }
}

} // namespace

namespace {

// A language file's "Caption" line reaches the button as it reaches a label.
TEST(BitmapButton, LanguageFilesSetTheCaption)
{
    QTemporaryDir Program;
    ASSERT_TRUE(Program.isValid());
    {
        QFile File(Program.filePath("English.ini"));
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        // The section name matches the one passed to ApplyLanguage, and the key is the button's
        // object name plus ".Caption".
        File.write("[QWidget]\r\nbtRun.Caption=Run\r\n");
    }
    // The environment variable points the language lookup at the temporary folder, and it is unset
    // before checking so later tests are unaffected.
    qputenv("VEMTO_PROGRAM_DIR", Program.path().toUtf8());
    QWidget Owner;
    auto *Button = new TBitmapButton(&Owner);
    Button->setObjectName("btRun");
    Button->SetCaption("실행");
    // Applied to the owner, the language file reaches the child button through its object name.
    ApplyLanguage(Owner, "QWidget", "English");
    qunsetenv("VEMTO_PROGRAM_DIR");
    EXPECT_EQ(Button->Caption(), "Run");
}

} // namespace
