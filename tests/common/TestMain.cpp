#include <QApplication>
#include <gtest/gtest.h>

#include "board/Serial.h"
#include "common/LinkOutput.h"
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
    // What the link tells is gathered from the start, as the program's terminal shows it.
    TakeLinkOutput();
    return RUN_ALL_TESTS();
}
