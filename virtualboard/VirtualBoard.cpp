/*
 * Runs the virtual board as one QObject that the serial link drives. Open checks its
 * preconditions, starts the loopback server that serves the page and prepares the board's files.
 * It then builds a profile, a page and a web channel whose handlers turn the page's messages into
 * received output, file changes, pin broadcasts and failures. Bytes for the board pass through
 * Write and do_Write, which hold them in FWaiting until the page has asked for its files. Output
 * passes through do_Output, which holds back an unfinished UTF-8 character until its rest arrives.
 * Close tears the page down and stops the server, and IsOpen is true only between the two.
 */
#include "virtualboard/VirtualBoard.h"

#include <QFile>
#include <QGuiApplication>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <stdexcept>

#include "board/BoardEventCall.h"
#include "core/BrowserSwitches.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/View.h"
#include "support/DebugTools.h"
#include "virtualboard/VirtualBoardChannel.h"
#include "virtualboard/VirtualBoardFiles.h"
#include "virtualboard/VirtualBoardGuard.h"
#include "virtualboard/VirtualBoardServer.h"

namespace {

// Bytes at the end of ABytes that begin a UTF-8 character whose rest has not come yet.
qsizetype CutCharacterLength(const QByteArray &ABytes)
{
    // Walks back over at most three trailing bytes, skipping continuation bytes (10xxxxxx), until
    // it meets a lead byte; three is enough, since a finished four-byte character ends with three
    // continuation bytes.
    for (qsizetype Back = 1; Back <= 3 && Back <= ABytes.size(); ++Back) {
        const auto Byte = static_cast<unsigned char>(ABytes[ABytes.size() - Back]);
        if ((Byte & 0xC0) == 0x80)
            continue;
        const int Length = Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : Byte >= 0xC0 ? 2 : 1;
        // The lead byte's length says how many bytes its character needs, and fewer have come when
        // it exceeds Back. With E2 82 at the end, Back reaches 2 at E2 and Length is 3, so both
        // bytes are held back; with E2 82 AC, Back is 3, equal to Length, and nothing is held.
        return Length > Back ? Back : 0;
    }
    // Three trailing continuation bytes with no lead byte among them: nothing is held back.
    return 0;
}

} // namespace

TVirtualBoard::TVirtualBoard() = default;

TVirtualBoard::~TVirtualBoard()
{
    Close();
}

TVirtualBoard &TVirtualBoard::Obj()
{
    // Never destroyed: the link closes it while the application still exists.
    static TVirtualBoard *Instance = new TVirtualBoard;
    return *Instance;
}

bool TVirtualBoard::IsVirtualPort(const std::string &APort)
{
    return APort == PortName;
}

void TVirtualBoard::SetFilesFolder(const std::string &AFolder)
{
    FFilesFolder = AFolder;
}

std::string TVirtualBoard::FilesFolder() const
{
    return FFilesFolder.empty() ? TVirtualBoardFiles::UserFolder() : FFilesFolder;
}

void TVirtualBoard::SetPageFolder(const std::string &AFolder)
{
    FPageFolder = AFolder;
}

void TVirtualBoard::Open(TReceive AReceive, TFailure AFailure)
{
    // Every check that throws comes before FReceive, FFailure and the page are set, so a failed
    // Open leaves IsOpen false.
    if (IsOpen())
        throw std::runtime_error("the virtual board is in use");
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw std::runtime_error("the virtual board runs only in the desktop program");
    const std::string PageFolder = FPageFolder.empty() ? GetExecPath() + "common/virtualboard/" : FPageFolder;
    if (!FileExists(PageFolder + "index.html"))
        throw std::runtime_error("the virtual board's files are missing from the program folder");
    // The server is kept across Close and Open and rebuilt only when the page folder changes.
    // Start listens on any free loopback port, which can differ from the last one, so the guard is
    // made afresh with the current origin.
    if (!FServer || FServer->Folder() != PageFolder)
        FServer = std::make_unique<TVirtualBoardServer>(PageFolder);
    if (!FServer->Start())
        throw std::runtime_error("the virtual board found no free local port");
    FGuard = std::make_unique<TVirtualBoardGuard>(FServer->Origin());
    // Read before the files object is built, because its constructor creates the folder; asked
    // afterwards it would never be true. The library goes only into a new folder, so files a
    // student deleted stay deleted.
    const bool FirstStart = !DirectoryExists(FilesFolder());
    FFiles = std::make_unique<TVirtualBoardFiles>(FilesFolder());
    if (FirstStart)
        do_InstallLibrary();
    FReceive = std::move(AReceive);
    FFailure = std::move(AFailure);
    // State from an earlier session is dropped: bytes still waiting, the listening flag and a cut
    // character.
    FWaiting.clear();
    FListening = false;
    FCharacterStart.clear();

    // A profile of its own keeps the page apart from the program's other pages: no App
    // functions, no stored data, and no request beyond the loopback server.
    RestrictBrowserNetwork();
    FProfile = std::make_unique<QWebEngineProfile>();
    FProfile->setUrlRequestInterceptor(FGuard.get());
    FPage = std::make_unique<QWebEnginePage>(FProfile.get());
    // A page no view shows counts as hidden, and a hidden page's timers are slowed down; its
    // timer is what sends the board's output on while a program computes.
    FPage->setVisible(true);
    FChannel = std::make_unique<TVirtualBoardChannel>();
    // A file change that the files object refuses, for a bad name or a full flash, is only logged
    // and not reported back to the page.
    FChannel->SetHandlers({
        .Output = [this](const QByteArray &ABytes) { do_Output(ABytes); },
        .FileWritten =
            [this](const QString &AName, const QByteArray &AData) {
                if (!FFiles->Write(AName, AData))
                    DebugOutput("TVirtualBoard - cannot keep the file " + AName.toStdString());
            },
        .FolderMade =
            [this](const QString &AName) {
                if (!FFiles->MakeFolder(AName))
                    DebugOutput("TVirtualBoard - cannot keep the folder " + AName.toStdString());
            },
        .FileGone =
            [this](const QString &AName) {
                if (!FFiles->Remove(AName))
                    DebugOutput("TVirtualBoard - cannot remove " + AName.toStdString());
            },
        .PinChanged = [this](int APin, int ALevel) { do_PinChanged(APin, ALevel); },
        .Failed = [this](const QString &AReason) { do_Fail(AReason.toStdString()); },
        .Files =
            [this] {
                // The page asks for the files as its VM starts, which is also the sign that it now
                // hears input.
                QVariantMap Files;
                for (const auto &[Name, Data] : FFiles->Load())
                    Files.insert(Name, TVirtualBoardChannel::ToText(Data));
                // The page listens from now on: what was typed meanwhile follows.
                FListening = true;
                // Queued, so the flush runs from the event loop after this call has returned;
                // do_Write with no bytes sends only what FWaiting holds.
                QMetaObject::invokeMethod(
                    this, [this] { do_Write({}); }, Qt::QueuedConnection);
                return Files;
            },
    });
    FWebChannel = std::make_unique<QWebChannel>();
    FWebChannel->registerObject("board", FChannel.get());
    FPage->setWebChannel(FWebChannel.get());
    // A crashed page and a page that failed to load both reach AFailure through do_Fail.
    connect(
        FPage.get(), &QWebEnginePage::renderProcessTerminated, this,
        [this](QWebEnginePage::RenderProcessTerminationStatus, int) { do_Fail("the virtual board's page stopped"); });
    connect(FPage.get(), &QWebEnginePage::loadFinished, this, [this](bool AOk) {
        if (!AOk)
            do_Fail("the virtual board's page did not load");
    });
    TCore::Obj().View().Add(this);
    // Loading comes last, after the channel and its handlers are in place, so no message of the
    // page can arrive before they exist.
    FPage->load(QUrl(QString::fromStdString(FServer->Origin() + "index.html")));
}

// A new virtual board comes with the board library, as the class's boards do.
void TVirtualBoard::do_InstallLibrary()
{
    // Copies each file that versions.json names by its keys into the board's files through Write,
    // so name checks and the flash limit apply. A file that cannot be read or kept is logged, and
    // the rest still go in.
    const std::string Folder = GetExecPath() + "common/py/Toru/v1.9.4/";
    TJsonData Versions;
    Versions.LoadFromFile(Folder + "versions.json");
    for (int Index = 0; Index < Versions.Count(); ++Index) {
        const std::string Name = Versions.Names(Index);
        QFile File(QString::fromStdString(Folder + Name));
        if (!File.open(QIODevice::ReadOnly) || !FFiles->Write(QString::fromStdString(Name), File.readAll()))
            DebugOutput("TVirtualBoard - cannot install the library file " + Name);
    }
}

void TVirtualBoard::Close()
{
    if (!IsOpen())
        return;
    TCore::Obj().View().Remove(this);
    // The page goes before the web channel, the channel object and the profile it was made with,
    // so nothing of the page outlives what it uses. Resetting FPage is what makes IsOpen false.
    // The server only stops listening and is kept for the next Open.
    FPage.reset();
    FWebChannel.reset();
    FChannel.reset();
    FProfile.reset();
    FServer->close();
    FReceive = nullptr;
    FFailure = nullptr;
    FWaiting.clear();
    FListening = false;
}

void TVirtualBoard::Write(const std::string &ABytes)
{
    // Callable from any thread: the bytes are captured by value, and do_Write runs on the board
    // object's thread from its event loop.
    QMetaObject::invokeMethod(
        this, [this, ABytes] { do_Write(ABytes); }, Qt::QueuedConnection);
}

void TVirtualBoard::do_Write(const std::string &ABytes)
{
    if (!IsOpen())
        return;
    // Bytes always join FWaiting first and stay there until the page listens. An empty FWaiting
    // sends nothing.
    FWaiting += ABytes;
    if (!FListening || FWaiting.empty())
        return;
    emit FChannel->input(TVirtualBoardChannel::ToText(QByteArray::fromStdString(FWaiting)));
    FWaiting.clear();
}

void TVirtualBoard::Taken(int ACount)
{
    QMetaObject::invokeMethod(
        this,
        [this, ACount] {
            // A count of zero or less is dropped, and a count that arrives after Close is ignored.
            if (IsOpen() && ACount > 0)
                emit FChannel->taken(ACount);
        },
        Qt::QueuedConnection);
}

void TVirtualBoard::Restart(bool AWithoutMain)
{
    // Unlike Write and Taken, this emits directly, so it must be called on the board's own thread.
    if (IsOpen())
        emit FChannel->reset(AWithoutMain);
}

void TVirtualBoard::do_Output(const QByteArray &ABytes)
{
    // A piece ending in C3 sends everything before it and keeps C3. The next piece A9 0A becomes
    // C3 A9 0A, nothing is cut, and all three bytes go to FReceive. A piece that is only an
    // unfinished start sends nothing.
    QByteArray Bytes = FCharacterStart + ABytes;
    const qsizetype Cut = CutCharacterLength(Bytes);
    FCharacterStart = Bytes.right(Cut);
    Bytes.chop(Cut);
    // The bytes held back count as taken once they go out with their rest.
    if (FReceive && !Bytes.isEmpty())
        FReceive(Bytes.toStdString());
}

void TVirtualBoard::do_Fail(const std::string &AReason)
{
    if (FFailure)
        FFailure(AReason);
}

void TVirtualBoard::do_PinChanged(int APin, int ALevel)
{
    // The pin event is written as call text and parsed like any board event call. Any level other
    // than zero counts as 1, and when parsing gives nothing no message is sent.
    const std::optional<TBoardEventCall> Call =
        TBoardEventCall::Parse("VemtoSim.pin(" + std::to_string(APin) + ", " + std::to_string(ALevel ? 1 : 0) + ")");
    if (!Call)
        return;
    // The parsed call goes to every page as a BoardCall message, sent asynchronously.
    TJsonData Message;
    Message.SetValues("Code", "BoardCall");
    Message.SetValues("Pages", "All");
    Message.SetValues("Function", Call->Function());
    Message.SetValues("Arguments", Call->Arguments());
    TCore::Obj().View().AsyncBroadcast(Message.Text());
}

void TVirtualBoard::rp_VirtualButton(TJsonData &AJsonData)
{
    // "1" in Pressed pulls the pin low (0); any other value sets it high (1).
    if (IsOpen())
        emit FChannel->pinLevel(ButtonPin, AJsonData.Values("Pressed") == "1" ? 0 : 1);
}
