#include <QApplication>
#include <gtest/gtest.h>

#include "board/Serial.h"
#include "common/LinkOutput.h"
#include "core/MultiLanguage.h"
#include "virtualboard/VirtualPort.h"

// Every test executable runs inside a QApplication so that hub delivery, timers and widgets work.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Tests run side by side: each test process, with the programs it starts, has shared texts
    // of its own.
    qputenv("VEMTO_SHARE_SCOPE", QByteArray::number(QCoreApplication::applicationPid()));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The virtual board is a port among the others, as in the program.
    TVirtualPort::Register();
    // Most tests stand a bare pseudo-terminal in for the board, which answers no prompt: an
    // open port counts as a board there. Tests of connecting ask for the wait themselves.
    TSerial::SetAnswerWait(0);
    // The interface texts are the program's own, read from its folder once, as the program reads
    // them at its start; tests that want another folder point the program there themselves.
    const QByteArray ProgramDir = qgetenv("VEMTO_PROGRAM_DIR");
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR);
    LoadLanguageStrings();
    if (ProgramDir.isNull())
        qunsetenv("VEMTO_PROGRAM_DIR");
    else
        qputenv("VEMTO_PROGRAM_DIR", ProgramDir);
    // What the link tells is gathered from the start, as the program's terminal shows it.
    TakeLinkOutput();
    return RUN_ALL_TESTS();
}
