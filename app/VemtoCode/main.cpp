#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "SecondStart.h"
#include "blocks/fmBlockCoding.h"
#include "board/UpdateControl.h"
#include "board/VemtoBoard.h"
#include "core/Disk.h"
#include "core/MultiLanguage.h"
#include "core/Para.h"
#include "core/fmMainOfVemtoCode.h"
#include "support/DebugTools.h"
#include "support/NamedShareMemory.h"
#include "web/Classova.h"
#include "web/JavaScript.h"
#include "web/WebRuntime.h"
#include "web/fmEditor.h"
#include "web/fmMessage.h"
#include "web/fmSVG.h"
#include "web/fmSimulation.h"
#include "web/fmWeb.h"

namespace {

constexpr const char *InstanceName = "VemtoCode_1_8";

// The GUI application whose last-chance handler logs what escaped every other handler.
class TApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *AReceiver, QEvent *AEvent) override
    {
        try {
            return QApplication::notify(AReceiver, AEvent);
        } catch (const std::exception &E) {
            TfmMainOfVemtoCode::ApplicationEventsException(E);
        } catch (...) {
            TfmMainOfVemtoCode::ApplicationEventsException(std::runtime_error("unknown error"));
        }
        return false;
    }
};

// One running program per user session: the first start holds the lock until it ends, and
// the system lets it go even when the process dies.
class TInstanceLock
{
public:
    TInstanceLock()
    {
#ifdef Q_OS_WIN
        FHandle = CreateMutexW(nullptr, TRUE, L"VemtoCode_1_8");
        if (FHandle && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(FHandle);
            FHandle = nullptr;
        }
#else
        const std::string Name = GetTempFolder() + InstanceName + "-" + std::to_string(getuid());
        FHandle = open(Name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        struct stat Info {};
        if (FHandle < 0 || fstat(FHandle, &Info) != 0 || Info.st_uid != getuid()) {
            // A lock file that is not this user's own (another user's in the shared temporary
            // folder, or none at all) must not keep the program from starting.
            DebugOutput("TInstanceLock - " + Name + " cannot be used; starting without it");
            if (FHandle >= 0)
                close(FHandle);
            FHandle = -1;
            FUnchecked = true;
        } else if (flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
            close(FHandle);
            FHandle = -1;
        }
#endif
    }
    ~TInstanceLock()
    {
#ifdef Q_OS_WIN
        if (FHandle)
            CloseHandle(FHandle);
#else
        if (FHandle >= 0)
            close(FHandle);
#endif
    }
    TInstanceLock(const TInstanceLock &) = delete;
    TInstanceLock &operator=(const TInstanceLock &) = delete;

#ifdef Q_OS_WIN
    bool Owned() const { return FHandle != nullptr; }

private:
    HANDLE FHandle = nullptr;
#else
    bool Owned() const { return FHandle >= 0 || FUnchecked; }

private:
    int FHandle = -1;
    bool FUnchecked = false;
#endif
};

#ifndef Q_OS_WIN
int CloseRequestPipe[2] = {-1, -1};

void OnTerminateSignal(int)
{
    const char Byte = 1;
    [[maybe_unused]] const ssize_t Written = write(CloseRequestPipe[1], &Byte, 1);
}

// SIGTERM and SIGINT ask the main window to close, so that a session's end or a kill still
// stops the board link and saves the window's place.
void RouteTerminateSignals(QWidget &AWindow)
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, CloseRequestPipe) != 0)
        return;
    auto *Notifier = new QSocketNotifier(CloseRequestPipe[0], QSocketNotifier::Read, &AWindow);
    QObject::connect(Notifier, &QSocketNotifier::activated, &AWindow, [&AWindow] {
        char Byte;
        [[maybe_unused]] const ssize_t Count = read(CloseRequestPipe[0], &Byte, 1);
        AWindow.close();
    });
    struct sigaction Action {};
    Action.sa_handler = &OnTerminateSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &Action, nullptr);
    sigaction(SIGINT, &Action, nullptr);
}
#endif

// The program's modules, each once, in the order the rest of the system relies on; none of
// them reads the settings file.
void StartModules(int AArgc, char **AArgv)
{
    DebugOutput("VemtoCode - start");
    TPara::Obj().Assign(std::vector<std::string>(AArgv + (AArgc > 0 ? 1 : 0), AArgv + AArgc));
    TUpdateControl::Obj();
    TClassova::Obj();
    LoadLanguageStrings();
    TJavaScript::Obj();
    TVemtoBoard::Obj();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("VemtoCODE %s\n", VEMTO_VERSION);
        return 0;
    }
    StartModules(argc, argv);
    // The home page shows which version the student runs.
    TNamedShareMemory::Write("program.version", VEMTO_VERSION);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TApplication Application(argc, argv);
    Application.setApplicationName("VemtoCODE");
    Application.setDesktopFileName("vemtocode");
    int Result = 0;
    {
        // Taken before the browser runtime touches its folders, so a second start leaves the
        // first one's profile alone.
        TInstanceLock Lock;
        if (Lock.Owned()) {
            TWebRuntime::Initialize();
            auto MainWindow = std::make_unique<TfmMainOfVemtoCode>();
            // Showing starts the home page, whose browser process starts while the other
            // windows are made; they hear their first message from the event loop.
            MainWindow->show();
            auto BlockCodingWindow = std::make_unique<TfmBlockCoding>();
            // The secondary windows, hidden until a message shows them; their browsers are made
            // when they are first shown.
            TfmSimulation Simulation(MainWindow.get());
            TfmMessage Message(MainWindow.get());
            TfmWeb Web;
            TfmEditor Editor;
            TfmSVG ImageEditor;
#ifndef Q_OS_WIN
            RouteTerminateSignals(*MainWindow);
#endif
            TSecondStart SecondStart(*MainWindow);
            Result = Application.exec();
        } else if (TSecondStart::AskTheRunningProgram()) {
            DebugOutput("VemtoCode - already running; its window was asked to the front");
        } else {
            DebugOutput("VemtoCode - already running, and it did not answer");
        }
    }
    FlushDebugOutput();
    return Result;
}
