#include "app/MainWindow/MainPageCommands.h"

#include <QOperatingSystemVersion>
#include <QPlainTextEdit>
#include <optional>
#include <string>

#include "app/MainWindow/MainBoxes.h"
#include "app/MainWindow/UDPDestination.h"
#include "app/MainWindow/UserState.h"
#include "app/MainWindow/fmMainOfVemtoCode.h"
#include "blocks/fmVemtoBlock.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "core/Sys.h"
#include "skin/ShellOpen.h"
#include "support/DebugTools.h"
#include "support/NamedShareMemory.h"
#include "support/ZunaLibBase.h"
#include "terminal/frTerminal.h"
#include "web/Classova.h"
#include "web/HelperPrograms.h"
#include "web/UDPSocket.h"
#include "web/frWeb.h"

namespace {

// The question, the terminal and the code are the student's: no other user of the computer may
// read them in the temporary folder.
void SaveWhenNotBlank(const std::string &AFileName, const std::string &AText)
{
    if (!Trim(AText).empty())
        SavePrivateText(AFileName, AText);
}

} // namespace

TMainPageCommands::TMainPageCommands(TfmMainOfVemtoCode &AWindow)
    : FWindow(AWindow), FUDPSocket(std::make_unique<TUDPSocket>()), FTickSource(&TMainBoardCommands::SystemTick)
{
    setObjectName("PageCommands");
    TCore::Obj().View().Add(this);
}

TMainPageCommands::~TMainPageCommands()
{
    TCore::Obj().View().Remove(this);
}

void TMainPageCommands::rp_SetAccount(TJsonData &AJsonData)
{
    FWindow.UserState().SetAccount(AJsonData.Values("Account"));
}

void TMainPageCommands::SetTickSource(TMainBoardCommands::TTickSource ASource)
{
    FTickSource = ASource ? std::move(ASource) : TMainBoardCommands::TTickSource(&TMainBoardCommands::SystemTick);
}

// A page may talk to a device of the classroom, not flood the network: past UDPPerSecond
// datagrams in a second, the rest of that second's are dropped, said once a second.
void TMainPageCommands::rp_UDP(TJsonData &AJsonData)
{
    const std::optional<std::string> Destination = AllowedUDPDestination(AJsonData.Values("IP"));
    if (!Destination) {
        DebugOutput("rp_UDP - refused, not an address the settings allow: " + AJsonData.Values("IP"));
        return;
    }
    if (!FUDPLimit.Take(FTickSource())) {
        if (FUDPLimit.Dropped() == 1)
            DebugOutput("rp_UDP - dropped, pages send at most " + std::to_string(UDPPerSecond) + " datagrams a second");
        return;
    }
    if (!FUDPSocket->Active())
        FUDPSocket->Start(true);
    FUDPSocket->SendTo(*Destination, AJsonData.Integers("Port"), AJsonData.Values("Text"));
}

void TMainPageCommands::rp_Help(TJsonData &AJsonData)
{
    const std::string Id = RandomText(64);
    const std::string Base = GetTempFolder() + Id;
    SaveWhenNotBlank(Base + ".question", ReplaceAll(AJsonData.Values("question"), "{div}", "/"));
    if (auto *Memo = FWindow.frTerminal().findChild<QPlainTextEdit *>())
        SaveWhenNotBlank(Base + ".terminal", Memo->toPlainText().toStdString());
    SaveWhenNotBlank(Base + ".editor", TNamedShareMemory::Read("editor.text"));
    StartCallStudent(Id, AJsonData.Values("screen_shot"));
}

void TMainPageCommands::rp_Download(TJsonData &AJsonData)
{
    StartDownloader(AJsonData.Values("url"));
}

void TMainPageCommands::rp_InstallDriver(TJsonData &)
{
#ifdef Q_OS_WIN
    const std::string System = QOperatingSystemVersion::current().majorVersion() < 10 ? "win7" : "win10";
    const std::string Installer = IsWindows64() ? "CP210xVCPInstaller_x64.exe" : "CP210xVCPInstaller_x86.exe";
    ShellOpen(GetExecPath() + "driver\\" + System + "\\" + Installer);
#else
    // The bridges' drivers (cp210x, ch341) come with the system's kernel.
    TMainBoxes::ShowInformation(GetLanguageString("DriverBuiltIn"));
#endif
    TCore::Obj().Option().SetIsDriverInstalled(true);
}

void TMainPageCommands::rp_OpenDriverFolder(TJsonData &)
{
    ShellOpen(GetExecPath() + "driver");
}

void TMainPageCommands::rp_GoHome(TJsonData &)
{
    FWindow.frWeb().GoHome();
}

void TMainPageCommands::rp_GoBack(TJsonData &)
{
    FWindow.frWeb().ContextMenuCommand(TfrWeb::BackCommand);
}

void TMainPageCommands::rp_GoLevel(TJsonData &AJsonData)
{
    FWindow.frWeb().GoLevel(AJsonData.Values("Level"));
}

void TMainPageCommands::rp_LoadURL(TJsonData &AJsonData)
{
    FWindow.frWeb().GoURL(AJsonData.Values("URL"));
}

void TMainPageCommands::rp_Logout(TJsonData &)
{
    TClassova::Obj().Logout();
    TMainBoxes::ShowInformation(GetLanguageString("Logout"));
    FWindow.frWeb().GoLogin();
}

// The program's own messages carry their text in Msg; a board's message event (a printed
// "### System.Line.Message: ..." line) carries it in Value.
void TMainPageCommands::rp_SystemMessage(TJsonData &AJsonData)
{
    const std::string Text = AJsonData.Values("Msg");
    TMainBoxes::ShowNotice(Text.empty() ? AJsonData.Values("Value") : Text);
}

void TMainPageCommands::rp_SystemMainJS(TJsonData &AJsonData)
{
    FWindow.frWeb().RunJS(AJsonData.Values("Value"));
}

// The lesson page's own calls; the calls for every page reach it through its browser frame.
void TMainPageCommands::rp_BoardCall(TJsonData &AJsonData)
{
    if (AJsonData.Values("Pages") == "Lesson")
        FWindow.frWeb().RunBoardCall(AJsonData);
}

void TMainPageCommands::rp_VemtoBlock(TJsonData &)
{
    ShowVemtoBlock();
}
