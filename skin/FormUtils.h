#pragma once

#include <QRect>
#include <string>
#include <vector>

class QWidget;

// What window placement needs from a window and its desktop, so it works without a window.
class IFormPlacement
{
public:
    virtual ~IFormPlacement() = default;
    virtual std::string Name() const = 0;
    virtual QRect Geometry() const = 0;
    virtual void SetGeometry(const QRect &AGeometry) = 0;
    virtual bool IsMaximized() const = 0;
    virtual void SetMaximized(bool AValue) = 0;
    virtual std::vector<QRect> Monitors() const = 0;
};

// The window position file in AFolder: the executable's file name with extension "ini".
std::string GetFormPositionFile(const std::string &AFolder);

void SaveFormPosition(const std::string &AFolder, const IFormPlacement &AForm);
// Restores the saved placement; a corner on no monitor gives 0,0 and the default size.
void LoadFormPosition(const std::string &AFolder, IFormPlacement &AForm, int ADefaultWidth, int ADefaultHeight);

// The same for a real window, named by its objectName, on the application's screens.
void SaveFormPosition(const std::string &AFolder, QWidget &AForm);
void LoadFormPosition(const std::string &AFolder, QWidget &AForm, int ADefaultWidth, int ADefaultHeight);
