#pragma once

#include "core/JsonData.h"

#include <QObject>

#include <string>

class QWidget;
class TFlashDialog;

// Where an install of MicroPython starts in the main window: the terminal's "/flash [IMAGE]"
// and the hub's "FlashFirmware" from a page open the install dialog, the port chosen being the
// link's own, else the one a connect last failed on, else the board's found by its USB bridge.
// A page names an image of the firmware folder only, by its file name; the student at the
// terminal may name any file. Nothing is written until the student presses Install.
class TMainFlash : public QObject
{
    Q_OBJECT
public:
    explicit TMainFlash(QWidget &AWindow);
    ~TMainFlash() override;

    Q_INVOKABLE void rp_FlashFirmware(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ConnectFailed(TJsonData &AJsonData);

    // Opens the dialog with AImage chosen (a path, or a file name of the firmware folder).
    void Open(const std::string &AImage);
    // The dialog, once opened.
    TFlashDialog *Dialog() const { return FDialog; }

private:
    std::string do_Port() const;

    QWidget &FWindow;
    TFlashDialog *FDialog = nullptr;
    std::string FFailedPort;
};
