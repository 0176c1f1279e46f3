#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <map>
#include <memory>
#include <string>

#include "app/MainWindow/MainBoxes.h"
#include "app/MainWindow/fmMainOfVemtoCode.h"
#include "common/BoardSimulator.h"
#include "core/Sys.h"
#include "skin/ShellOpen.h"
#include "terminal/frTerminal.h"

// A main window showing its home page from the built program folder, in fresh temporary and
// data folders, beside a simulated board; the tests drive the board only through page script.
class PageToBoardFixture : public ::testing::Test
{
protected:
    static constexpr int TimeOutMs = 30000;

    void SetUp() override;
    void TearDown() override;

    // The files on the board's flash when it powers on.
    virtual std::map<std::string, std::string> BoardFiles() const { return {}; }

    // Runs AScript in the window's page and answers its value (invalid for undefined or when
    // no answer came).
    QVariant Page(const QString &AScript);
    // The page connects the window to the board: App.run_cmd with the port's "/" written as "\".
    void ConnectFromPage();
    // The page reboots the board and waits until its banner has named the board library.
    void RebootFromPage();
    // Waits until the window shows a page of the program folder, loaded and ready for App calls.
    void WaitForPage();
    // The page types a line that prints AMarker and waits for it: whatever the page sent before
    // has been handled by the board once it shows.
    void ExpectAlive(const std::string &AMarker);

    std::string TerminalText() const;
    bool WaitForTerminal(const std::string &AText, int ATimeOutMs = TimeOutMs);

    // The library file as the built program ships it.
    static std::string LibraryFile(const std::string &AName);
    // AText as a script string literal.
    static QString JsString(const std::string &AText);

    TfmMainOfVemtoCode &Window() { return *FWindow; }
    TBoardSimulator &Board() { return *FBoard; }

private:
    QTemporaryDir FTemp;
    QTemporaryDir FData;
    std::map<std::string, QByteArray> FOldEnvironment;
    // The country and language chosen before the test, which a test may change.
    std::string FOldCountry;
    std::string FOldLanguage;
    TShellOpenHandler FOldShellOpen;
    std::unique_ptr<TBoardSimulator> FBoard;
    std::unique_ptr<TfmMainOfVemtoCode> FWindow;
};
