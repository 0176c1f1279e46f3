/*
 * Exercises TObserverList, the hub that hands a JSON record to each registered QObject whose
 * invokable method named rp_ plus the record's Code takes a TJsonData reference. Recorder classes
 * write "name:handler:text" into a shared journal, so tests compare the exact order of calls. The
 * Hub fixture registers A, B and C, and every broadcast then walks newest first: C, B, A. Tests
 * cover code matching, lookup through inheritance, logging of failing handlers, duplicates,
 * deactivation, posting from other threads to the GUI thread, and walks that nest or remove
 * observers. The last tests check TView's typed senders and TCore's Finalize and single instance.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/DebugCapture.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/ObserverList.h"
#include "core/View.h"

// Writes "<name>:<handler>:<Text>" into a shared journal for every message it handles, then
// runs an optional action (throw, remove itself, broadcast again, change the record).
class TRecorder : public QObject
{
    Q_OBJECT

public:
    // Only a reference to the journal is held, so the journal must outlive the recorder; the
    // fixture declares Journal before A, B and C for that reason.
    TRecorder(std::string AName, std::vector<std::string> &AJournal) : FName(std::move(AName)), FJournal(AJournal) {}

    // Takes the record by non-const reference, so the hub passes the record itself and edits made
    // here reach the later handlers of the same walk.
    Q_INVOKABLE void rp_Refresh(TJsonData &AJsonData) { Record("Refresh", AJsonData); }
    Q_INVOKABLE void rp_Stop(TJsonData &AJsonData) { Record("Stop", AJsonData); }

    // Runs after the journal entry is written, so an entry exists even when the action throws,
    // removes the observer or broadcasts again.
    std::function<void(TJsonData &)> FAction;
    // Starts true and is only ever cleared, so a single call off the application thread leaves it
    // false for the rest of the test.
    bool FOnGuiThread = true;

protected:
    void Record(const std::string &AHandler, TJsonData &AJsonData)
    {
        // The && keeps a false result once seen; a later call on the right thread cannot set it
        // back to true.
        FOnGuiThread = FOnGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        FJournal.push_back(FName + ":" + AHandler + ":" + AJsonData.Text());
        if (FAction)
            FAction(AJsonData);
    }

    std::string FName;
    // Reference member, so recorders cannot be copy-assigned; the tests only take their address.
    std::vector<std::string> &FJournal;
};

// Inherits every handler of its base.
class TInheritor : public TRecorder
{
    Q_OBJECT

public:
    using TRecorder::TRecorder;
};

// Its own handler, spelled in another case, hides the base's.
class TOverrider : public TRecorder
{
    Q_OBJECT

public:
    using TRecorder::TRecorder;
    // Differs from rp_Stop only in case, and the lookup test shows Stop messages reach this method
    // alone, never the base's as well.
    Q_INVOKABLE void RP_STOP(TJsonData &AJsonData) { Record("OwnStop", AJsonData); }
};

// Has no handlers, and a method whose name fits but whose parameter does not.
class TSilent : public QObject
{
    Q_OBJECT

public:
    // The name fits a handler but the parameter is int rather than TJsonData&, so the hub must
    // skip it; FCalled staying 0 proves it was never called.
    Q_INVOKABLE void rp_Refresh(int AValue) { FCalled = AValue; }
    int FCalled = 0;
};

// Receives every message the hub's typed senders build.
class TCatalogRecorder : public QObject
{
    Q_OBJECT

public:
    // One handler per code the typed senders produce, each storing the text it received so the
    // exact wire form can be compared.
    Q_INVOKABLE void rp_Finalize(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_ViewIsReady(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_Refresh(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_SystemMessage(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_Terminate(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_PortOpened(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_PortClosed(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_VemtoBoardStarted(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_ShowWeb(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_ShowEditor(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_LoadURL(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_TerminalCelar(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_TerminalInput(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }
    Q_INVOKABLE void rp_SystemRunJS(TJsonData &AJsonData) { FTexts.push_back(AJsonData.Text()); }

    std::vector<std::string> FTexts;
};

namespace {

using TJournal = std::vector<std::string>;

// Three recorders A, B, C registered in that order on a list of their own.
class Hub : public ::testing::Test
{
protected:
    // Adds A, then B, then C, so C is the newest entry and hears each broadcast first.
    Hub()
    {
        for (auto *Recorder : {&A, &B, &C})
            List.Add(Recorder);
    }

    TJournal Journal;
    TRecorder A{"A", Journal}, B{"B", Journal}, C{"C", Journal};
    // Declared after the recorders, so it is destroyed before them and never outlives an observer
    // it still lists.
    TObserverList List;
};

TEST_F(Hub, NewestObserverHearsFirst)
{
    List.BroadCast(R"({"Code":"Refresh"})");
    EXPECT_EQ(Journal, (TJournal{R"(C:Refresh:{"Code":"Refresh"})", R"(B:Refresh:{"Code":"Refresh"})",
                                 R"(A:Refresh:{"Code":"Refresh"})"}));
}

// When both "Code" and "code" are present, a non-empty "Code" wins and an empty one falls back to
// "code". The value is matched without regard to case but must equal a handler name exactly:
// "Refresh2" and "rp_Refresh" call nobody, and text that is not JSON calls nobody either.
TEST_F(Hub, CodeIsMatchedWithCaseIgnored)
{
    struct TCase {
        std::string Text;
        std::string Handler; // "" when nobody is called
    } Cases[] = {
        {R"({"Code":"Refresh"})", "Refresh"},
        {R"({"code":"Refresh"})", "Refresh"},
        {R"({"Code":"refresh"})", "Refresh"},
        {R"({"Code":"STOP"})", "Stop"},
        {R"({"Code":"","code":"Stop"})", "Stop"},
        {R"({"Code":"Refresh","code":"Stop"})", "Refresh"},
        {R"({"Code":"Unknown"})", ""},
        {R"({"Code":"Refresh2"})", ""},
        {R"({"Code":"rp_Refresh"})", ""},
        {R"({"Other":"Refresh"})", ""},
        {"{}", ""},
        {"not json", ""},
    };
    for (const auto &Case : Cases) {
        Journal.clear();
        // From the second pass on, A and B are already gone, so removing an observer that is not
        // listed must do nothing.
        List.Remove(&A);
        List.Remove(&B);
        List.BroadCast(Case.Text);
        TJournal Expected;
        if (!Case.Handler.empty())
            Expected.push_back("C:" + Case.Handler + ":" + Case.Text);
        EXPECT_EQ(Journal, Expected) << Case.Text;
    }
}

// Overrider is added after Inheritor, so it hears each message first. For Stop its RP_STOP alone
// runs, but Refresh still reaches the inherited rp_Refresh. Silent is in the list yet receives
// nothing.
TEST(HubLookup, BaseHandlersAreFoundAndOwnHandlersHideThem)
{
    TJournal Journal;
    TInheritor Inheritor("I", Journal);
    TOverrider Overrider("O", Journal);
    TSilent Silent;
    TObserverList List;
    List.Add(&Inheritor);
    List.Add(&Overrider);
    List.Add(&Silent);
    List.BroadCast(R"({"Code":"Stop"})");
    List.BroadCast(R"({"Code":"Refresh"})");
    EXPECT_EQ(Journal, (TJournal{R"(O:OwnStop:{"Code":"Stop"})", R"(I:Stop:{"Code":"Stop"})",
                                 R"(O:Refresh:{"Code":"Refresh"})", R"(I:Refresh:{"Code":"Refresh"})"}));
    EXPECT_EQ(Silent.FCalled, 0);
}

// B fails on every Stop, yet A after it is still called. Each failure gives one debug line holding
// the message, the observer's class and the record's text. An exception that is not a
// std::exception is reported as "unknown error". The Integers case fails because "Stop" does not
// convert to a number.
TEST_F(Hub, FailingHandlerIsLoggedAndTheWalkGoesOn)
{
    struct TCase {
        std::function<void(TJsonData &)> Fail;
        std::string Message;
    } Cases[] = {
        {[](TJsonData &) { throw std::runtime_error("boom"); }, "boom"},
        {[](TJsonData &AJsonData) { AJsonData.Integers("Code"); }, "'Stop' is not a valid integer (member \"Code\")"},
        {[](TJsonData &) { throw 42; }, "unknown error"},
    };
    for (const auto &Case : Cases) {
        Journal.clear();
        B.FAction = Case.Fail;
        // Created fresh for each case, so Lines holds only the output of this one broadcast.
        TDebugCapture Capture;
        List.BroadCast(R"({"Code":"Stop"})");
        EXPECT_EQ(Journal,
                  (TJournal{R"(C:Stop:{"Code":"Stop"})", R"(B:Stop:{"Code":"Stop"})", R"(A:Stop:{"Code":"Stop"})"}));
        TJournal Lines = Capture.Lines();
        EXPECT_EQ(Lines, (TJournal{"[Zuna] TObserverList.do_Notify - " + Case.Message
                                   + "\r\n    - TRecorder, {\"Code\":\"Stop\"}"}));
    }
}

// Adding A twice gives the list A, B, C, A, and the walk runs A, C, B, A. BroadCastToOther skips
// every entry for A. Remove then takes the oldest A, leaving B, C, A, so the next walk runs A, C,
// B. Clear empties the list.
TEST_F(Hub, DuplicatesAreCalledPerEntry)
{
    List.Add(&A);
    List.BroadCast(R"({"Code":"Stop"})");
    EXPECT_EQ(Journal.size(), 4u);
    EXPECT_EQ(Journal.front(), R"(A:Stop:{"Code":"Stop"})");
    EXPECT_EQ(Journal.back(), R"(A:Stop:{"Code":"Stop"})");

    Journal.clear();
    TJsonData Packet(R"({"Code":"Stop"})");
    List.BroadCastToOther(&A, Packet);
    EXPECT_EQ(Journal, (TJournal{R"(C:Stop:{"Code":"Stop"})", R"(B:Stop:{"Code":"Stop"})"}));

    Journal.clear();
    List.Remove(&A);
    List.BroadCast(R"({"Code":"Stop"})");
    EXPECT_EQ(Journal,
              (TJournal{R"(A:Stop:{"Code":"Stop"})", R"(C:Stop:{"Code":"Stop"})", R"(B:Stop:{"Code":"Stop"})"}));

    Journal.clear();
    List.Clear();
    List.BroadCast(R"({"Code":"Stop"})");
    EXPECT_TRUE(Journal.empty());
}

// Even the broadcast posted while the list was still active is dropped, so the active flag is
// checked at delivery time as well as at the call. Notify ignores the flag.
TEST_F(Hub, InactiveListDropsBroadcastsButNotNotify)
{
    List.AsyncBroadcast(R"({"Code":"Refresh","when":"before"})");
    List.SetActive(false);
    List.AsyncBroadcast(R"({"Code":"Refresh","when":"after"})");
    List.BroadCast(R"({"Code":"Refresh"})");
    TJsonData Packet(R"({"Code":"Refresh"})");
    List.BroadCastToOther(nullptr, Packet);
    ProcessEventsFor(50);
    EXPECT_TRUE(Journal.empty());

    List.Notify(&B, R"({"Code":"Stop"})");
    EXPECT_EQ(Journal, (TJournal{R"(B:Stop:{"Code":"Stop"})"}));
}

// The outsider was never added, and Notify gives it the caller's own record, so the field its
// action sets is visible in Packet afterwards.
TEST_F(Hub, NotifyReachesAnUnregisteredObserverWithTheCallersRecord)
{
    TRecorder Outsider("X", Journal);
    Outsider.FAction = [](TJsonData &AJsonData) { AJsonData.SetValues("seen", "1"); };
    TJsonData Packet(R"({"Code":"Stop"})");
    List.Notify(&Outsider, Packet);
    EXPECT_EQ(Journal, (TJournal{R"(X:Stop:{"Code":"Stop"})"}));
    EXPECT_EQ(Packet.Text(), R"({"Code":"Stop","seen":"1"})");
}

// Each post keeps the record's text as it was at the call. Packet is destroyed before delivery,
// and its last change to Stop is never seen. Twenty posts reach three observers, giving 60
// entries; entry I*3+2 is A, the last of walk I.
TEST_F(Hub, AsyncBroadcastDeliversTheStateAtTheCallInOrder)
{
    {
        TJsonData Packet;
        for (int I = 0; I < 20; ++I) {
            Packet.SetValues("Code", "Refresh");
            Packet.SetIntegers("n", I);
            List.AsyncBroadcast(Packet);
        }
        Packet.SetValues("Code", "Stop");
    }
    EXPECT_TRUE(Journal.empty());
    ASSERT_TRUE(WaitUntil([&] { return Journal.size() == 60; }));
    for (int I = 0; I < 20; ++I)
        EXPECT_EQ(Journal[I * 3 + 2], "A:Refresh:{\"Code\":\"Refresh\",\"n\":" + std::to_string(I) + "}");
}

// The handler's copy is parsed from Text(), which writes the two characters backslash and n as a
// JSON line-feed escape, so the handler sees a line feed while the caller's record still holds the
// backslash.
TEST_F(Hub, CopiesAreMadeFromTheText)
{
    TJsonData Packet;
    Packet.SetValues("Code", "Stop");
    Packet.SetValues("v", "a\\nb");
    List.Remove(&A);
    List.Remove(&B);
    List.BroadCast(Packet);
    EXPECT_EQ(Journal, (TJournal{R"(C:Stop:{"Code":"Stop","v":"a\nb"})"}));
    EXPECT_EQ(Packet.Values("v"), "a\\nb");
}

// A sees the field C added, so all handlers of one BroadCast share a single copy while the
// caller's record stays unchanged. BroadCastToOther instead leaves C's edit in Packet itself.
TEST_F(Hub, HandlersShareOneCopyPerBroadcast)
{
    C.FAction = [](TJsonData &AJsonData) { AJsonData.SetValues("by", "C"); };
    TJsonData Packet(R"({"Code":"Stop"})");
    List.BroadCast(Packet);
    EXPECT_EQ(Journal.back(), R"(A:Stop:{"Code":"Stop","by":"C"})");
    EXPECT_EQ(Packet.Text(), R"({"Code":"Stop"})");

    Journal.clear();
    List.BroadCastToOther(&B, Packet);
    EXPECT_EQ(Journal.back(), R"(A:Stop:{"Code":"Stop","by":"C"})");
    EXPECT_EQ(Packet.Text(), R"({"Code":"Stop","by":"C"})");
}

// The inner Stop broadcast runs to its end inside C's Refresh handler, and only then does the
// outer walk go on to B and A.
TEST_F(Hub, NestedBroadcastRunsInsideTheOuterWalk)
{
    C.FAction = [&](TJsonData &AJsonData) {
        if (AJsonData.Values("Code") == "Refresh")
            List.BroadCast(R"({"Code":"Stop"})");
    };
    List.BroadCast(R"({"Code":"Refresh"})");
    EXPECT_EQ(Journal, (TJournal{R"(C:Refresh:{"Code":"Refresh"})", R"(C:Stop:{"Code":"Stop"})",
                                 R"(B:Stop:{"Code":"Stop"})", R"(A:Stop:{"Code":"Stop"})",
                                 R"(B:Refresh:{"Code":"Refresh"})", R"(A:Refresh:{"Code":"Refresh"})"}));
}

// For each choice of leaver, the walk that removes it still calls all three observers, and the
// next walk skips only the leaver. The lowercase "code" key exercises the fallback lookup.
TEST_F(Hub, HandlerMayRemoveItsOwnObserver)
{
    struct TCase {
        TRecorder *Leaver;
        TJournal Second;
    } Cases[] = {
        {&C, {"B:Stop:{}", "A:Stop:{}"}},
        {&B, {"C:Stop:{}", "A:Stop:{}"}},
        {&A, {"C:Stop:{}", "B:Stop:{}"}},
    };
    for (auto &Case : Cases) {
        List.Clear();
        for (auto *Recorder : {&A, &B, &C}) {
            Recorder->FAction = nullptr;
            List.Add(Recorder);
        }
        // Captures Case by reference, so the lambda removes this iteration's leaver; the capture
        // lives as long as the loop body.
        Case.Leaver->FAction = [&](TJsonData &) { List.Remove(Case.Leaver); };
        Journal.clear();
        List.BroadCast(R"({"code":"Stop"})");
        EXPECT_EQ(Journal.size(), 3u);
        Journal.clear();
        List.BroadCast(R"({"code":"Stop"})");
        for (auto &Line : Journal)
            Line = Line.substr(0, Line.find(':', 2) + 1) + "{}";
        EXPECT_EQ(Journal, Case.Second);
    }
}

// C runs first and removes A and B before they are reached, so neither is called and the walk ends
// cleanly.
TEST_F(Hub, HandlerRemovingOthersDoesNotCrash)
{
    C.FAction = [&](TJsonData &) {
        List.Remove(&A);
        List.Remove(&B);
    };
    List.BroadCast(R"({"Code":"Stop"})");
    EXPECT_EQ(Journal, (TJournal{R"(C:Stop:{"Code":"Stop"})"}));
}

// The thread is joined before waiting, so all 100 posts are queued. They arrive in posting order,
// entry I*3 is C for post I, and every handler runs on the application thread.
TEST_F(Hub, OtherThreadsPostToTheGuiThreadInOrder)
{
    std::thread Poster([&] {
        for (int I = 0; I < 100; ++I)
            List.AsyncBroadcast("{\"Code\":\"Refresh\",\"n\":" + std::to_string(I) + "}");
    });
    Poster.join();
    ASSERT_TRUE(WaitUntil([&] { return Journal.size() == 300; }));
    for (int I = 0; I < 100; ++I)
        EXPECT_EQ(Journal[I * 3], "C:Refresh:{\"Code\":\"Refresh\",\"n\":" + std::to_string(I) + "}");
    EXPECT_TRUE(A.FOnGuiThread && B.FOnGuiThread && C.FOnGuiThread);
}

// The second thread starts inside C's outer handler, yet its BroadCast begins only after the outer
// walk ends. Journal[2] is A for the outer message and Journal[3] is C for the inner one.
TEST_F(Hub, SynchronousBroadcastFromAnotherThreadWaitsForTheWalk)
{
    std::thread Other;
    C.FAction = [&](TJsonData &AJsonData) {
        if (AJsonData.Values("n") == "outer")
            Other = std::thread([&] { List.BroadCast(R"({"Code":"Stop","n":"inner"})"); });
    };
    List.BroadCast(R"({"Code":"Stop","n":"outer"})");
    Other.join();
    ASSERT_EQ(Journal.size(), 6u);
    EXPECT_EQ(Journal[2], R"(A:Stop:{"Code":"Stop","n":"outer"})");
    EXPECT_EQ(Journal[3], R"(C:Stop:{"Code":"Stop","n":"inner"})");
}

// Every typed sender posts: nothing has arrived right after Send, and exactly one record arrives
// after waiting. Quotes in values are escaped and Color is written as a number.
TEST(HubView, TypedSendersBuildTheCatalogueRecords)
{
    struct TCase {
        std::function<void(TView &)> Send;
        std::string Text;
    } Cases[] = {
        {[](TView &V) { V.sp_ViewIsReady(); }, R"({"Code":"ViewIsReady"})"},
        {[](TView &V) { V.sp_Refresh(); }, R"({"Code":"Refresh"})"},
        {[](TView &V) { V.sp_SystemMessage("Hi \"you\"", 255); },
         R"({"Code":"SystemMessage","Msg":"Hi \"you\"","Color":255})"},
        {[](TView &V) { V.sp_Terminate("bye"); }, R"({"Code":"Terminate","Msg":"bye"})"},
        {[](TView &V) { V.sp_PortOpened(); }, R"({"Code":"PortOpened"})"},
        {[](TView &V) { V.sp_PortClosed(); }, R"({"Code":"PortClosed"})"},
        {[](TView &V) { V.sp_VemtoBoardStarted(); }, R"({"Code":"VemtoBoardStarted"})"},
        {[](TView &V) { V.sp_ShowWeb("T", "http://x/"); }, R"({"Code":"ShowWeb","Title":"T","URL":"http://x/"})"},
        {[](TView &V) { V.sp_ShowEditor(); }, R"({"Code":"ShowEditor"})"},
        {[](TView &V) { V.sp_LoadURL("file:///a"); }, R"({"Code":"LoadURL","URL":"file:///a"})"},
        {[](TView &V) { V.sp_TerminalCelar(); }, R"({"Code":"TerminalCelar"})"},
        {[](TView &V) { V.sp_TerminalInput("ls"); }, R"({"Code":"TerminalInput","Text":"ls"})"},
        {[](TView &V) { V.sp_SystemRunJS("go"); }, R"({"Code":"SystemRunJS","Value":"go"})"},
        {[](TView &V) { V.AsyncBroadcast(R"({"Code":"Refresh","x":1})"); }, R"({"Code":"Refresh","x":1})"},
    };
    TView View;
    TCatalogRecorder Recorder;
    View.Add(&Recorder);
    for (const auto &Case : Cases) {
        Recorder.FTexts.clear();
        Case.Send(View);
        EXPECT_TRUE(Recorder.FTexts.empty()) << Case.Text;
        ASSERT_TRUE(WaitUntil([&] { return !Recorder.FTexts.empty(); })) << Case.Text;
        EXPECT_EQ(Recorder.FTexts, TJournal{Case.Text});
    }
    // Unlike the other senders, sp_Finalize arrives at once, without waiting.
    View.sp_Finalize();
    EXPECT_EQ(Recorder.FTexts.back(), R"({"Code":"Finalize"})");
    View.Remove(&Recorder);
    View.sp_Refresh();
    ProcessEventsFor(20);
    // After Remove, a later Refresh never reaches the recorder, so the last text is still
    // Finalize.
    EXPECT_EQ(Recorder.FTexts.back(), R"({"Code":"Finalize"})");
}

// The Refresh posted before Finalize is never delivered, because the hub is inactive when it would
// run. A second Finalize sends nothing.
TEST(HubCore, FinalizeSendsOnceAndSwitchesTheHubOff)
{
    TCore Core;
    TCatalogRecorder Recorder;
    Core.View().Add(&Recorder);
    Core.View().sp_Refresh();
    Core.Finalize();
    Core.Finalize();
    EXPECT_EQ(Recorder.FTexts, TJournal{R"({"Code":"Finalize"})"});
    EXPECT_FALSE(Core.View().Active());
    Core.View().sp_Refresh();
    ProcessEventsFor(50);
    EXPECT_EQ(Recorder.FTexts, TJournal{R"({"Code":"Finalize"})"});
}

// The stop callback runs once and sees zero recorded texts, so the serial link stops before
// Finalize is broadcast. A second Finalize does not call it again.
TEST(HubCore, FinalizeStopsTheSerialLinkBeforeSendingFinalize)
{
    TCore Core;
    TCatalogRecorder Recorder;
    Core.View().Add(&Recorder);
    std::vector<size_t> StopsSeenAfter;
    Core.SetOnStopSerialLink([&] { StopsSeenAfter.push_back(Recorder.FTexts.size()); });
    Core.Finalize();
    Core.Finalize();
    EXPECT_EQ(StopsSeenAfter, std::vector<size_t>{0});
    EXPECT_EQ(Recorder.FTexts, TJournal{R"({"Code":"Finalize"})"});
}

// The shared instance's view is still active, since these tests finalize only their own local
// TCore objects.
TEST(HubCore, ObjIsOneInstance)
{
    EXPECT_EQ(&TCore::Obj(), &TCore::Obj());
    EXPECT_EQ(&TCore::Obj().View(), &TCore::Obj().View());
    EXPECT_TRUE(TCore::Obj().View().Active());
}

} // namespace

#include "HubTest.moc"
