#include <gtest/gtest.h>

#include <QFile>
#include <string>

#include "BoardLibraryFolder.h"
#include "board/Serial.h"
#include "board/UpdateControl.h"
#include "common/BoardSimulator.h"
#include "common/Wait.h"
#include "core/Globals.h"

namespace {

// The board side of the library exchange as the program ships it.
std::string ShippedBoardUpdater()
{
  QFile File(VEMTO_SOURCE_DIR "/content/common/py/Toru/v1.9.4/update.py");
  File.open(QIODevice::ReadOnly);
  return File.readAll().toStdString();
}

// A simulated board connected through the program's own link, whose output goes to the parser.
class SerialLineParserOnBoard : public ::testing::Test {
protected:
  void Connect(TBoardSimulator::TOptions AOptions)
  {
    FBoard = std::make_unique<TBoardSimulator>(std::move(AOptions));
    ASSERT_TRUE(FBoard->Start()) << FBoard->ErrorText();
    TSerial::Obj().Connect(FBoard->PortName());
    ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
  }

  void TearDown() override { TSerial::Obj().Close(); }

  TBoardLibraryFolder FLibrary;
  std::unique_ptr<TBoardSimulator> FBoard;
};

TEST_F(SerialLineParserOnBoard, ARebootRequestRestartsTheBoardWhoseBannerSetsTheBoard)
{
  FLibrary.AddLibrary("Toru", "v1.9.4");
  Connect({});
  SetBoardType("Kiva");
  SetBoardVersion("");
  TSerial::Obj().WriteLn("print('### System.' + 'Reboot')");
  EXPECT_TRUE(WaitUntil([] { return GetBoardType() == "Toru" && GetBoardVersion() == "v1.9.4"; }, 30000))
      << GetBoardType() << " " << GetBoardVersion();
  EXPECT_EQ(TSerial::Obj().GetText().find("MicroPython v"), std::string::npos);
}

TEST_F(SerialLineParserOnBoard, TheUpdaterRewritesOnlyOutdatedBoardFiles)
{
  FLibrary.UseBoard("Toru", "v1.9.4");
  const std::string Updater = ShippedBoardUpdater();
  ASSERT_FALSE(Updater.empty());
  FLibrary.WriteFile("Toru", "v1.9.4", "update.py", Updater);
  FLibrary.WriteFile("Toru", "v1.9.4", "versions.json",
                     R"({"vemto.py": {"Version": "1.2"}, "tools.py": {"Version": "2.0"}})");
  FLibrary.WriteFile("Toru", "v1.9.4", "vemto.py", "# Version: 1.2\nif True:\n\tprint('it''s \"new\"')\n");
  FLibrary.WriteFile("Toru", "v1.9.4", "tools.py", "# Version: 2.0\nreplaced = True\n");
  TBoardSimulator::TOptions Board;
  Board.FlashFiles = {{"vemto.py", "# Version: 1.1\nold = True\n"}, {"tools.py", "# Version: 2.0\nkept = True\n"}};
  Connect(Board);

  TUpdateControl::Obj().Update();
  const std::string Updated = "# Version: 1.2\nif True:\n    print('it''s \"new\"')\n";
  EXPECT_TRUE(WaitUntil([this, &Updated] { return FBoard->ReadFlashFile("vemto.py") == Updated; }, 60000))
      << FBoard->ReadFlashFile("vemto.py");
  EXPECT_EQ(FBoard->ReadFlashFile("tools.py"), "# Version: 2.0\nkept = True\n");
  std::string Shown;
  EXPECT_TRUE(WaitUntil([&Shown] {
    Shown += TSerial::Obj().GetText();
    return Shown.ends_with(">>> ");
  }));
  EXPECT_EQ(Shown.find("Traceback"), std::string::npos) << Shown;
  // The exchange's own lines stay out of the terminal; only their echoes show.
  EXPECT_EQ(Shown.find("\n### "), std::string::npos) << Shown;
}

}
