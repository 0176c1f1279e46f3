/*
 * Checks block geometry in pixels: how containers grow and narrow with their children, how an
 * if-else stacks its two branches, where drop strips lie and which block a point picks. Each test
 * makes blocks with Make, places them with Put or Loose, and compares positions, sizes and
 * rectangles. Moving a block out with Screen().Add(nullptr, ...) lays out both its old parent and
 * the block again. The t constants are the Type numbers of a definition file.
 */
#include <gtest/gtest.h>

#include "BlockTree.h"
#include "blocks/BlockIfElse.h"

namespace {

// Type numbers 0 to 4 as they appear in definition files.
enum { tSetup = 0, tExecute = 1, tIf = 2, tIfElse = 3, tWhile = 4 };

TEST(BlockLayout, ContainersGrowWithTheirChildren)
{
    TBlockTree Tree;
    TBlockBase *Loop = Tree.Loose(Tree.Make(tWhile, {"while True:"}), 10, 20);
    EXPECT_EQ(Loop->Height(), 96);
    TBlockBase *First = Tree.Put(*Loop, Tree.Make(tExecute, {"a()"}));
    EXPECT_EQ(Loop->Height(), 96);
    TBlockBase *Second = Tree.Put(*Loop, Tree.Make(tExecute, {"b()"}));
    // An empty slot already counts as one 32-high row, so the first child leaves 96 unchanged. Two
    // children make 32 header + 64 + 32 footer = 128.
    EXPECT_EQ(Loop->Height(), 128);
    // Children sit 32 right of and 32 below the loop's corner: (10+32, 20+32) = (42, 52). The next
    // child is 32 lower.
    EXPECT_EQ(std::make_pair(First->X(), First->Y()), std::make_pair(42, 52));
    EXPECT_EQ(std::make_pair(Second->X(), Second->Y()), std::make_pair(42, 84));
    // BlockArea holds rectangles relative to the block. Here index 1 is the left bar from 32 to 96
    // beside the children, and index 2 is the footer from 96 to 128.
    EXPECT_EQ(Loop->BlockArea()[1], (TBlockRect{0, 32, 32, 96}));
    EXPECT_EQ(Loop->BlockArea()[2], (TBlockRect{0, 96, 400, 128}));

    // A null target puts First loose on the screen. The loop shrinks back, and Second moves up
    // into First's place at 52.
    Tree.Screen().Add(nullptr, First);
    EXPECT_EQ(Loop->Height(), 96);
    EXPECT_EQ(Second->Y(), 52);
}

TEST(BlockLayout, IfElseStacksItsBranchesOnOneSharedBar)
{
    TBlockTree Tree;
    auto *Choice = dynamic_cast<TBlockIfElse *>(Tree.Loose(Tree.Make(tIfElse, {"if x:"}), 0, 0));
    ASSERT_TRUE(Choice);
    // Empty, the if-else is five 32-high rows: if header, if slot, else header at 64, else slot
    // and footer.
    EXPECT_EQ(Choice->Height(), 160);
    EXPECT_EQ(Choice->Else().Y(), 64);
    Tree.Put(Choice->If(), Tree.Make(tExecute, {"a()"}));
    Tree.Put(Choice->If(), Tree.Make(tExecute, {"b()"}));
    // The if branch is 128 high while the else branch starts at 96, so the two overlap by the 32
    // of their shared bar. The whole grows by one row to 192.
    EXPECT_EQ(Choice->If().Height(), 128);
    EXPECT_EQ(Choice->Else().Y(), 96);
    EXPECT_EQ(Choice->Height(), 192);
}

TEST(BlockLayout, NestingNarrowsAndTheScreenWidensAgain)
{
    TBlockTree Tree;
    TBlockBase *Setup = Tree.Loose(Tree.Make(tSetup, {}), 0, 0);
    TBlockBase *Loop = Tree.Put(*Setup, Tree.Make(tWhile, {"while True:"}));
    auto *Choice = dynamic_cast<TBlockIfElse *>(Tree.Put(*Loop, Tree.Make(tIfElse, {"if x:"})));
    TBlockBase *Inner = Tree.Put(Choice->Else(), Tree.Make(tExecute, {"y()"}));
    // Each level of nesting narrows by one 32-wide left bar: 400, 368, 336 and 304. Both if-else
    // branches take the if-else's own width.
    EXPECT_EQ(Setup->Width(), 400);
    EXPECT_EQ(Loop->Width(), 368);
    EXPECT_EQ(Choice->Width(), 336);
    EXPECT_EQ(Choice->Else().Width(), 336);
    EXPECT_EQ(Inner->Width(), 304);
    EXPECT_EQ(Loop->BlockArea()[0].Right, 368);
    EXPECT_EQ(Loop->BlockArea()[1], (TBlockRect{0, 32, 32, 32 + Choice->Height()}));
    // The loop's top zone is as wide as its children.
    EXPECT_EQ(dynamic_cast<TContainer &>(*Loop).TopHitArea().Width(), 336);

    // Taken out, the loop is at the top level and 400 wide again, and everything inside widens by
    // 32. The setup falls back to its empty height of 96.
    Tree.Screen().Add(nullptr, Loop);
    EXPECT_EQ(Loop->Width(), 400);
    EXPECT_EQ(Choice->Width(), 368);
    EXPECT_EQ(Inner->Width(), 336);
    EXPECT_EQ(Setup->Height(), 96);
}

TEST(BlockLayout, ABlockTakenOutKeepsItsPlaceOnTheCanvas)
{
    TBlockTree Tree;
    TBlockBase *Setup = Tree.Loose(Tree.Make(tSetup, {}), 100, 50);
    TBlockBase *Loop = Tree.Put(*Setup, Tree.Make(tWhile, {"while True:"}));
    TBlockBase *Inner = Tree.Put(*Loop, Tree.Make(tExecute, {"x()"}));
    // Setup at (100, 50), loop at +32 and inner at +64: (164, 114).
    ASSERT_EQ(std::make_pair(Inner->X(), Inner->Y()), std::make_pair(164, 114));
    Tree.Screen().Add(nullptr, Inner);
    // Taking a block out keeps its canvas coordinates rather than resetting them.
    EXPECT_EQ(std::make_pair(Inner->X(), Inner->Y()), std::make_pair(164, 114));
    EXPECT_TRUE(Inner->IsTopLevel());
}

TEST(BlockHit, PointsOnTheEdgesCountAndTheNowhereRectangleHoldsNone)
{
    // Both edges count: (10, 20) and (30, 40) are inside, while 9 and 31 are out. NowhereRect
    // holds no point, not even the origin or large negative points.
    const TBlockRect Rect{10, 20, 30, 40};
    const struct {
        int X, Y;
        bool Inside;
    } Cases[] = {{10, 20, true},  {30, 40, true},  {30, 20, true}, {9, 20, false},
                 {31, 40, false}, {20, 41, false}, {20, 19, false}};
    for (const auto &Case : Cases)
        EXPECT_EQ(IsInRect(Case.X, Case.Y, Rect), Case.Inside) << Case.X << "," << Case.Y;
    for (const auto &Point : {std::make_pair(-1000, -1000), std::make_pair(0, 0), std::make_pair(-999, -1001)})
        EXPECT_FALSE(IsInRect(Point.first, Point.second, NowhereRect));
}

// A block's strip runs from the lower half of its bar over the upper half of what follows, and
// half a left bar further left; a container's top zone covers the lower half of its header and,
// while it is empty, the whole empty slot. The strips of one container meet, with no gap.
TEST(BlockHit, DropStripsAndTheirEdges)
{
    TBlockTree Tree;
    TBlockBase *Setup = Tree.Loose(Tree.Make(tSetup, {}), 0, 0);
    TBlockBase *Child = Tree.Put(*Setup, Tree.Make(tExecute, {"a()"}));
    TBlockBase *Loose = Tree.Loose(Tree.Make(tExecute, {"b()"}), 500, 0);
    TBlockBase *Empty = Tree.Loose(Tree.Make(tWhile, {"while True:"}), 1000, 200);
    TBlockBase *const SetupTop = &dynamic_cast<TContainer &>(*Setup).TopHitArea();
    TBlockBase *const EmptyTop = &dynamic_cast<TContainer &>(*Empty).TopHitArea();
    // The child sits at (32, 32) and is 32 high, so its strip runs from 32+16 = 48 to 79, just
    // short of the next row's midpoint at 80. It runs from x 32-16 = 16 to 399, one short of the
    // setup's right edge.
    ASSERT_EQ(Child->HitArea(), (TBlockRect{16, 48, 399, 79}));
    ASSERT_EQ(SetupTop->HitArea(), (TBlockRect{16, 16, 399, 47}));
    // The empty loop at (1000, 200) has its header at 200..232, its slot at 232..264 and its
    // footer at 264..296. Its zone runs from 216 to 279, the last pixel of the footer's upper
    // half.
    ASSERT_EQ(EmptyTop->HitArea(), (TBlockRect{1016, 216, 1399, 279}));
    const struct {
        const char *Name;
        int X, Y;
        TBlockBase *Target;
    } Cases[] = {
        {"child strip top-left corner", 16, 48, Child},
        {"child strip bottom-right corner", 399, 79, Child},
        {"left of the child strip, over the left bar's outer half", 15, 55, nullptr},
        {"right of the child strip", 400, 55, nullptr},
        {"the top zone meets the child strip", 100, 47, SetupTop},
        {"a corner where the child's own corner is", 32, 32, SetupTop},
        {"upper half of the header", 100, 15, nullptr},
        {"lower half of a loose setup's footer", 100, 80, nullptr},
        {"a loose statement is no target", 600, 25, nullptr},
        {"lower half of an empty loop's header", 1100, 216, EmptyTop},
        {"anywhere over an empty slot", 1100, 250, EmptyTop},
        {"upper half of the footer under an empty slot", 1100, 279, EmptyTop},
        {"lower half of a loose loop's footer", 1100, 280, nullptr},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(Tree.Screen().FindHitArea(Case.X, Case.Y), Case.Target);
    }
    // The loose statement still has a strip of its own, though FindHitArea passes over it.
    EXPECT_EQ(Loose->HitArea(), (TBlockRect{484, 16, 899, 47}));
}

TEST(BlockHit, NestedContainersAndIfElseOfferTheirStrips)
{
    TBlockTree Tree;
    TBlockBase *Setup = Tree.Loose(Tree.Make(tSetup, {}), 0, 0);
    TBlockBase *Loop = Tree.Put(*Setup, Tree.Make(tWhile, {"while True:"}));
    auto *Choice = dynamic_cast<TBlockIfElse *>(Tree.Put(*Setup, Tree.Make(tIfElse, {"if x:"})));
    // The loop spans 32..128 inside the setup; its footer's lower half is its drop strip.
    EXPECT_EQ(Tree.Screen().FindHitArea(100, 120), Loop);
    EXPECT_EQ(Tree.Screen().FindHitArea(100, 48), &dynamic_cast<TContainer &>(*Loop).TopHitArea());
    // The if-else follows at 128: if header 128..160, else header 192..224, the else branch's
    // empty slot 224..256, bottom 288.
    EXPECT_EQ(Tree.Screen().FindHitArea(100, 150), &Choice->If().TopHitArea());
    EXPECT_EQ(Tree.Screen().FindHitArea(100, 214), &Choice->Else().TopHitArea());
    EXPECT_EQ(Tree.Screen().FindHitArea(100, 248), &Choice->Else().TopHitArea());
    // The if-else spans 128..288, so 280 lies in the lower half of its footer. Below it, 304 falls
    // in the setup's footer at 288..320, which is no target.
    EXPECT_EQ(Tree.Screen().FindHitArea(100, 280), Choice);
    EXPECT_EQ(Tree.Screen().FindHitArea(100, 304), nullptr);
}

TEST(BlockHit, PickingFindsTheInnermostBlockAndBranchesPickTheirIfElse)
{
    TBlockTree Tree;
    TBlockBase *Setup = Tree.Loose(Tree.Make(tSetup, {}), 0, 0);
    auto *Choice = dynamic_cast<TBlockIfElse *>(Tree.Put(*Setup, Tree.Make(tIfElse, {"if x:"})));
    TBlockBase *Inner = Tree.Put(Choice->Else(), Tree.Make(tExecute, {"y()"}));
    TBlockBase *Top = Tree.Loose(Tree.Make(tExecute, {"z()"}), 300, 200);
    // The choice sits at (32, 32) with rows at 32, 64, 96, 128 and 160, so the else header is at
    // 96..128 and Inner at 128..160. The setup's footer is at 192..224, and (320, 210) also lies
    // over Top. The block added last wins there.
    const struct {
        const char *Name;
        int X, Y;
        TBlockBase *Picked;
    } Cases[] = {
        {"if header", 300, 40, Choice},
        {"else header", 300, 100, Choice},
        {"else left bar", 40, 140, Choice},
        {"inside the else branch", 300, 140, Inner},
        {"setup footer", 100, Setup->Bottom() - 1, Setup},
        {"the last loose block lies on top", 320, 210, Top},
        {"empty slot of nothing", 600, 600, nullptr},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(Tree.Screen().SelectBlock(Case.X, Case.Y), Case.Picked);
    }
}

TEST(BlockHit, ADraggedBlockAndEverythingInsideItAreNoTargets)
{
    TBlockTree Tree;
    TBlockBase *Setup = Tree.Loose(Tree.Make(tSetup, {}), 0, 0);
    TBlockBase *Loop = Tree.Put(*Setup, Tree.Make(tWhile, {"while True:"}));
    TBlockBase *Inner = Tree.Put(*Loop, Tree.Make(tExecute, {"x()"}));
    // Selecting a block turns its whole subtree's strips and its top zone into NowhereRect, so a
    // drop cannot land inside the dragged block. Clearing the selection brings them back.
    Loop->SetSelected(true);
    EXPECT_EQ(Inner->HitArea(), NowhereRect);
    EXPECT_EQ(Loop->HitArea(), NowhereRect);
    EXPECT_EQ(dynamic_cast<TContainer &>(*Loop).TopHitArea().HitArea(), NowhereRect);
    EXPECT_EQ(Tree.Screen().FindHitArea(100, Inner->Bottom() - 2), nullptr);
    Loop->SetSelected(false);
    EXPECT_EQ(Tree.Screen().FindHitArea(100, Inner->Bottom() - 2), Inner);
}

} // namespace
