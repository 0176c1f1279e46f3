#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "SecondStart.h"
#include "app/MainWindow/fmMainOfVemtoCode.h"
#include "blocks/fmBlockCoding.h"
#include "board/UpdateControl.h"
#include "board/VemtoBoard.h"
#include "core/Disk.h"
#include "core/JavaScript.h"
#include "core/MultiLanguage.h"
#include "core/Para.h"
#include "platform/InstanceLock.h"
#include "platform/TerminateSignals.h"
#include "support/DebugTools.h"
#include "support/NamedShareMemory.h"
#include "virtualboard/VirtualPort.h"
#include "web/Classova.h"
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
    // The virtual board is a port among the others, for whoever has no board at hand.
    TVirtualPort::Register();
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
        const TInstanceLock Lock(GetTempFolder(), InstanceName);
        if (Lock.Unchecked())
            DebugOutput("TInstanceLock - " + Lock.UncheckedPath() + " cannot be used; starting without it");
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
            // A session's end or a kill still stops the board link and saves the window's place;
            // the request comes on another thread and closes the window on the event loop.
            const TTerminateSignals TerminateSignals([Window = MainWindow.get()] {
                QMetaObject::invokeMethod(
                    Window, [Window] { Window->close(); }, Qt::QueuedConnection);
            });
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
