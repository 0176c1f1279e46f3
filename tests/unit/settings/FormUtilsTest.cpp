/*
 * Tests saving and restoring window placement in an INI file named after the executable.
 * TRecordingPlacement implements IFormPlacement with plain fields and a fixed monitor list, so
 * SaveFormPosition and LoadFormPosition can be driven and read back without a window. Loading
 * falls back to the given default size at 0,0 when nothing is saved or the saved top-left corner
 * is on no monitor. The last test repeats the round trip with a real QWidget.
 */
#include "SettingsFixture.h"

#include "core/Disk.h"
#include "skin/FormUtils.h"

#include <QFileInfo>
#include <QWidget>

namespace {

// A window that is only numbers: what placement sets on it is what a test reads back.
class TRecordingPlacement : public IFormPlacement
{
public:
    TRecordingPlacement(std::string AName, std::vector<QRect> AMonitors)
        : FName(std::move(AName)), FMonitors(std::move(AMonitors))
    {}
    std::string Name() const override { return FName; }
    QRect Geometry() const override { return FGeometry; }
    void SetGeometry(const QRect &AGeometry) override { FGeometry = AGeometry; }
    bool IsMaximized() const override { return FMaximized; }
    void SetMaximized(bool AValue) override { FMaximized = AValue; }
    std::vector<QRect> Monitors() const override { return FMonitors; }

    // Public so a test can set the geometry to save and read back what loading set.
    QRect FGeometry;
    bool FMaximized = false;

private:
    std::string FName;
    std::vector<QRect> FMonitors;
};

// Right starts where Left ends, at x = 1920, and is only 1024 high. Above reaches left of Left and
// lies wholly above it.
const QRect Left(0, 0, 1920, 1080);
const QRect Right(1920, 0, 1280, 1024);
const QRect Above(-200, -1200, 1600, 1200);

} // namespace

using TFormUtilsTest = TSettingsFixture;

TEST_F(TFormUtilsTest, PositionFileIsNamedAfterTheExecutable)
{
    const QFileInfo Exec(QString::fromStdString(GetExecFileName()));
    ASSERT_FALSE(Exec.fileName().contains('.'));
    EXPECT_EQ(GetFormPositionFile(DataDir()), DataDir() + Exec.fileName().toStdString() + ".ini");
    // With an empty folder, the file is the executable's full path plus ".ini".
    EXPECT_EQ(GetFormPositionFile(""), GetExecFileName() + ".ini");
}

TEST_F(TFormUtilsTest, SavedPlacementComesBackWhenTheCornerIsOnAnyMonitor)
{
    struct TCase {
        QRect Saved;
        std::vector<QRect> Monitors;
        QRect Expected;
    };
    const QRect Default(0, 0, 800, 600);
    // Only the top-left corner is checked. (1919,1079) is Left's last pixel and is kept, while
    // (1920,10) and (-5,10) fall outside Left. (2000,1030) is below Right's 1024 rows, and
    // (-100,-600) lies on Above. The size is not checked against the monitor, so 640x480 at
    // (2000,100) is kept.
    const TCase Cases[] = {
        {QRect(100, 50, 640, 480), {Left}, QRect(100, 50, 640, 480)},
        {QRect(1919, 1079, 300, 200), {Left}, QRect(1919, 1079, 300, 200)},
        {QRect(1920, 10, 300, 200), {Left}, Default},
        {QRect(-5, 10, 300, 200), {Left}, Default},
        {QRect(2000, 100, 640, 480), {Left, Right}, QRect(2000, 100, 640, 480)},
        {QRect(100, 100, 640, 480), {Left, Right}, QRect(100, 100, 640, 480)},
        {QRect(2000, 1030, 640, 480), {Left, Right}, Default},
        {QRect(2000, 1000, 640, 480), {Left}, Default},
        {QRect(-100, -600, 640, 480), {Left, Right, Above}, QRect(-100, -600, 640, 480)},
        {QRect(5000, 5000, 640, 480), {Left, Right, Above}, Default},
    };
    for (const TCase &Case : Cases) {
        TRecordingPlacement Saved("fmMainOfVemtoCode", Case.Monitors);
        Saved.FGeometry = Case.Saved;
        SaveFormPosition(GetSettingsFolder(), Saved);
        TRecordingPlacement Loaded("fmMainOfVemtoCode", Case.Monitors);
        LoadFormPosition(GetSettingsFolder(), Loaded, 800, 600);
        EXPECT_EQ(Loaded.FGeometry, Case.Expected) << Case.Saved.x() << "," << Case.Saved.y();
        EXPECT_FALSE(Loaded.FMaximized);
    }
}

TEST_F(TFormUtilsTest, MaximizedWindowsAndUnsavedWindows)
{
    const std::string Folder = DataDir() + "new/VemtoIT/";
    TRecordingPlacement Main("fmMainOfVemtoCode", {Left});
    Main.FGeometry = QRect(300, 200, 500, 400);
    SaveFormPosition(Folder, Main);
    Main.FMaximized = true;
    // Saving while maximized changes only the flag. Width still reads 500 from the first save, not
    // 1920.
    Main.FGeometry = QRect(0, 0, 1920, 1080);
    SaveFormPosition(Folder, Main);
    const std::string File = GetFormPositionFile(Folder);
    // Section and key are matched ignoring case.
    EXPECT_EQ(ReadIniInt(File, "FMMAINOFVEMTOCODE", "maximized", -1), 1);
    EXPECT_EQ(ReadIniInt(File, "fmMainOfVemtoCode", "Width", -1), 500);

    TRecordingPlacement Loaded("fmMainOfVemtoCode", {Left});
    LoadFormPosition(Folder, Loaded, 800, 600);
    EXPECT_TRUE(Loaded.FMaximized);
    // Loading gives back both the earlier normal geometry and the maximized flag.
    EXPECT_EQ(Loaded.FGeometry, QRect(300, 200, 500, 400));

    TRecordingPlacement Editor("fmEditor", {Left});
    // fmEditor was never saved, so it gets the default 1024x768 at 0,0 and is not maximized.
    LoadFormPosition(Folder, Editor, 1024, 768);
    EXPECT_EQ(Editor.FGeometry, QRect(0, 0, 1024, 768));
    EXPECT_FALSE(Editor.FMaximized);
}

TEST_F(TFormUtilsTest, ARealWindowKeepsItsPlacement)
{
    QWidget Window;
    Window.setObjectName("fmWeb");
    Window.resize(420, 310);
    Window.move(30, 40);
    SaveFormPosition(GetSettingsFolder(), Window);
    QWidget Restored;
    Restored.setObjectName("fmWeb");
    // The second widget carries the same object name, fmWeb, as the one saved, and its size and
    // position must come back as saved.
    LoadFormPosition(GetSettingsFolder(), Restored, 800, 600);
    EXPECT_EQ(Restored.size(), QSize(420, 310));
    EXPECT_EQ(Restored.pos(), QPoint(30, 40));
}
