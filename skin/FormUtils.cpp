/*
 * Saves and restores a window's placement in an ini file, in a section named after the window. The
 * logic runs through IFormPlacement, so it works against any implementation, and TWidgetPlacement
 * adapts a real QWidget. A maximized window writes only its Maximized flag, which keeps the last
 * normal geometry saved. Loading applies the geometry, falls back to defaults when the corner lies
 * off every monitor, and then maximizes.
 */
#include "skin/FormUtils.h"

#include "core/Disk.h"
#include "support/ZunaLibBase.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Placement of a real window on the application's screens.
class TWidgetPlacement : public IFormPlacement
{
public:
    explicit TWidgetPlacement(QWidget &AWidget) : FWidget(AWidget) {}

    // The section is the objectName, so windows with the same or an empty name share one section.
    std::string Name() const override { return FWidget.objectName().toStdString(); }
    QRect Geometry() const override { return QRect(FWidget.pos(), FWidget.size()); }
    void SetGeometry(const QRect &AGeometry) override
    {
        FWidget.resize(AGeometry.size());
        FWidget.move(AGeometry.topLeft());
    }
    bool IsMaximized() const override { return FWidget.isMaximized(); }
    void SetMaximized(bool AValue) override
    {
        // Only the maximized bit is toggled; other window-state bits stay as they are.
        FWidget.setWindowState(AValue ? FWidget.windowState() | Qt::WindowMaximized
                                      : FWidget.windowState() & ~Qt::WindowMaximized);
    }
    std::vector<QRect> Monitors() const override
    {
        std::vector<QRect> Result;
        for (const QScreen *Screen : QGuiApplication::screens())
            Result.push_back(Screen->geometry());
        return Result;
    }

private:
    QWidget &FWidget;
};

// QRect::contains counts the last pixel row and column as inside, which is the same rule
// as left <= x < right for integer corners.
bool OnAnyMonitor(const QPoint &ACorner, const std::vector<QRect> &AMonitors)
{
    // An empty monitor list finds no monitor, which makes the load fall back to defaults.
    return std::any_of(AMonitors.begin(), AMonitors.end(),
                       [&](const QRect &AMonitor) { return AMonitor.contains(ACorner); });
}

} // namespace

std::string GetFormPositionFile(const std::string &AFolder)
{
    const std::string Exec = GetExecFileName();
    // Executables on Linux have no extension; then the name keeps its whole text + ".ini".
    std::string Base = AFolder.empty() ? Exec : QFileInfo(QString::fromStdString(Exec)).fileName().toStdString();
    const size_t Slash = Base.find_last_of('/');
    const size_t Dot = Base.find_last_of('.');
    // A dot before the last slash belongs to a folder name, not an extension. For example,
    // "/home/a.b/zuna" becomes "/home/a.b/zuna.ini", and "zuna.exe" becomes "zuna.ini".
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
        Base += ".";
    else
        Base = Base.substr(0, Dot + 1);
    if (AFolder.empty())
        return Base + "ini";
    std::string Folder = AFolder;
    AppendIfMissing(Folder, '/');
    return Folder + Base + "ini";
}

void SaveFormPosition(const std::string &AFolder, const IFormPlacement &AForm)
{
    // ForceDirectories is called only for a non-empty folder. An empty one means the path is the
    // executable's own, with its extension replaced.
    if (!AFolder.empty())
        ForceDirectories(AFolder);
    const std::string File = GetFormPositionFile(AFolder);
    const std::string Section = AForm.Name();
    // Left, Top, Width and Height are left as last saved, so the next load still has a normal
    // geometry to set before maximizing.
    if (AForm.IsMaximized()) {
        WriteIniInt(File, Section, "Maximized", 1);
        return;
    }
    const QRect Geometry = AForm.Geometry();
    WriteIniInt(File, Section, "Maximized", 0);
    WriteIniInt(File, Section, "Left", Geometry.left());
    WriteIniInt(File, Section, "Top", Geometry.top());
    WriteIniInt(File, Section, "Width", Geometry.width());
    WriteIniInt(File, Section, "Height", Geometry.height());
}

void LoadFormPosition(const std::string &AFolder, IFormPlacement &AForm, int ADefaultWidth, int ADefaultHeight)
{
    const std::string File = GetFormPositionFile(AFolder);
    const std::string Section = AForm.Name();
    // Missing keys give 0,0 and the default size.
    QRect Geometry(ReadIniInt(File, Section, "Left", 0), ReadIniInt(File, Section, "Top", 0),
                   ReadIniInt(File, Section, "Width", ADefaultWidth),
                   ReadIniInt(File, Section, "Height", ADefaultHeight));
    // Only the top-left corner is tested. For example, Left 3000 with one 1920x1080 monitor at 0,0
    // is on no monitor, so the window resets to 0,0 at the default size.
    if (!OnAnyMonitor(Geometry.topLeft(), AForm.Monitors()))
        Geometry = QRect(0, 0, ADefaultWidth, ADefaultHeight);
    AForm.SetGeometry(Geometry);
    // Maximizing comes after SetGeometry, so the window already has its normal geometry when it is
    // maximized.
    if (ReadIniInt(File, Section, "Maximized", 0) == 1)
        AForm.SetMaximized(true);
}

void SaveFormPosition(const std::string &AFolder, QWidget &AForm)
{
    // The temporary placement binds to the const reference this overload takes.
    SaveFormPosition(AFolder, TWidgetPlacement(AForm));
}

void LoadFormPosition(const std::string &AFolder, QWidget &AForm, int ADefaultWidth, int ADefaultHeight)
{
    // A named object is needed because the load overload takes a non-const reference, which a
    // temporary cannot bind to.
    TWidgetPlacement Placement(AForm);
    LoadFormPosition(AFolder, Placement, ADefaultWidth, ADefaultHeight);
}
