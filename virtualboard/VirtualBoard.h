#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "core/JsonData.h"

class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class TVirtualBoardChannel;
class TVirtualBoardFiles;
class TVirtualBoardGuard;
class TVirtualBoardServer;

// A MicroPython board inside the program, for students without one at hand: the MicroPython VM
// runs in a hidden page of the program's own browser and speaks like an ESP32 at its serial
// port. The serial port named PortName opens it, so the whole board link works with it as it
// does with a real board. Its files are kept in the user's folder; its output pins drive the
// simulation's picture and its input pins read the picture's button. Used from the GUI thread
// except where said.
class TVirtualBoard : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *PortName = "virtual";
    // The ESP32's BOOT button, which the picture shows; the board holds the pin high.
    static constexpr int ButtonPin = 0;

    using TReceive = std::function<void(const std::string &ABytes)>;
    using TFailure = std::function<void(const std::string &AReason)>;

    TVirtualBoard();
    ~TVirtualBoard() override;

    static TVirtualBoard &Obj();
    static bool IsVirtualPort(const std::string &APort);

    // The folder of the board's files; the user's own unless set (for tests).
    void SetFilesFolder(const std::string &AFolder);
    std::string FilesFolder() const;
    // The folder of the page; the program folder's unless set.
    void SetPageFolder(const std::string &AFolder);

    // Powers the board on: AReceive gets what it prints, AFailure why it stopped working (the
    // VM could not start, or its page went). Throws std::runtime_error when it cannot start.
    void Open(TReceive AReceive, TFailure AFailure);
    // Powers it off; what it saved stays.
    void Close();
    bool IsOpen() const { return FPage != nullptr; }
    // Bytes for the board; any thread.
    void Write(const std::string &ABytes);
    // The program has taken ACount bytes of what the board printed; any thread.
    void Taken(int ACount);
    // Off and on again, as its EN button does. Without main.py, as when a board's button is
    // held while it starts: a main.py that never ends and ignores Ctrl-C is left out.
    void Restart(bool AWithoutMain);

    // The picture's button: pressed pulls the pin low.
    Q_INVOKABLE void rp_VirtualButton(TJsonData &AJsonData);

private:
    void do_InstallLibrary();
    void do_Write(const std::string &ABytes);
    void do_Output(const QByteArray &ABytes);
    void do_Fail(const std::string &AReason);
    void do_PinChanged(int APin, int ALevel);

    std::string FFilesFolder;
    std::string FPageFolder;
    std::unique_ptr<TVirtualBoardServer> FServer;
    std::unique_ptr<TVirtualBoardFiles> FFiles;
    std::unique_ptr<TVirtualBoardGuard> FGuard;
    std::unique_ptr<QWebEngineProfile> FProfile;
    std::unique_ptr<QWebEnginePage> FPage;
    std::unique_ptr<QWebChannel> FWebChannel;
    std::unique_ptr<TVirtualBoardChannel> FChannel;
    TReceive FReceive;
    TFailure FFailure;
    // Bytes written before the page listens; they follow once it does.
    std::string FWaiting;
    bool FListening = false;
    // The end of a character cut at the end of a piece of output waits for its rest.
    QByteArray FCharacterStart;
};
