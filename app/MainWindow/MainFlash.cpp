/*
 * Registers with the core's view so the hub's FlashFirmware and ConnectFailed commands reach this
 * object, remembers the port a connect last failed on, and opens one install dialog that is
 * created on first use and reused after that.
 */
#include "app/MainWindow/MainFlash.h"

#include "app/MainWindow/FlashDialog.h"
#include "board/Serial.h"
#include "board/VemtoBoard.h"
#include "core/Core.h"
#include "flasher/FirmwareFolder.h"

#include <QWidget>

#include <filesystem>

TMainFlash::TMainFlash(QWidget &AWindow) : FWindow(AWindow)
{
    setObjectName("MainFlash");
    TCore::Obj().View().Add(this);
}

TMainFlash::~TMainFlash()
{
    TCore::Obj().View().Remove(this);
    if (FDialog)
        FDialog->Stop();
}

void TMainFlash::rp_FlashFirmware(TJsonData &AJsonData)
{
    // A page's name stays inside the firmware folder.
    const std::string Name = AJsonData.Values("Image");
    // A name with a slash or backslash, or a dot entry, could reach outside the firmware folder;
    // such a name, like an empty one, opens the dialog with no image chosen.
    const bool PlainName = Name.find_first_of("/\\") == std::string::npos && Name != "." && Name != "..";
    Open(PlainName && !Name.empty() ? TFirmwareFolder::Default() + Name : std::string());
}

void TMainFlash::rp_ConnectFailed(TJsonData &AJsonData)
{
    FFailedPort = AJsonData.Values("Port");
}

std::string TMainFlash::do_Port() const
{
    if (!TSerial::Obj().Port().empty())
        return TSerial::Obj().Port();
    if (!FFailedPort.empty())
        return FFailedPort;
    return TVemtoBoard::Obj().GetPort();
}

void TMainFlash::Open(const std::string &AImage)
{
    if (!FDialog)
        FDialog = new TFlashDialog(&FWindow);
    // A bare name is first looked for in the firmware folder.
    std::string Image = AImage;
    // The terminal passes any path here; only a bare name that is a regular file in the firmware
    // folder is swapped for that file's path.
    const std::string InFolder = TFirmwareFolder::Default() + AImage;
    if (!AImage.empty() && AImage.find_first_of("/\\") == std::string::npos
        && std::filesystem::is_regular_file(InFolder))
        Image = InFolder;
    FDialog->Prepare(Image, do_Port());
    FDialog->show();
    FDialog->raise();
    FDialog->activateWindow();
}
