/*
 * Turns the page's calls into the handlers given to SetHandlers, and a call whose handler is not
 * set does nothing. Output and file data arrive as text whose characters are byte values and are
 * turned back into bytes before a handler sees them. The flash properties pass on the files
 * class's constants.
 */
#include "virtualboard/VirtualBoardChannel.h"

#include "support/DebugTools.h"
#include "virtualboard/VirtualBoardFiles.h"

int TVirtualBoardChannel::flashBytes() const
{
    return int(TVirtualBoardFiles::FlashBytes);
}

int TVirtualBoardChannel::flashBlock() const
{
    return int(TVirtualBoardFiles::FlashBlock);
}

QString TVirtualBoardChannel::ToText(const QByteArray &ABytes)
{
    return QString::fromLatin1(ABytes);
}

bool TVirtualBoardChannel::ToBytes(const QString &AText, QByteArray &ABytes)
{
    // Any character above 0xFF fails the whole text before toLatin1, which would otherwise replace
    // it with '?' and pass it on as a byte.
    for (const QChar Char : AText)
        if (Char.unicode() > 0xFF)
            return false;
    ABytes = AText.toLatin1();
    return true;
}

void TVirtualBoardChannel::output(const QString &AData)
{
    QByteArray Bytes;
    if (!ToBytes(AData, Bytes)) {
        DebugOutput("TVirtualBoardChannel.output - not bytes; ignored");
        return;
    }
    if (FHandlers.Output)
        FHandlers.Output(Bytes);
}

void TVirtualBoardChannel::fileWritten(const QString &AName, const QString &AData)
{
    QByteArray Bytes;
    if (!ToBytes(AData, Bytes)) {
        DebugOutput("TVirtualBoardChannel.fileWritten - not bytes; ignored: " + AName.toStdString());
        return;
    }
    if (FHandlers.FileWritten)
        FHandlers.FileWritten(AName, Bytes);
}

void TVirtualBoardChannel::folderMade(const QString &AName)
{
    if (FHandlers.FolderMade)
        FHandlers.FolderMade(AName);
}

void TVirtualBoardChannel::fileGone(const QString &AName)
{
    if (FHandlers.FileGone)
        FHandlers.FileGone(AName);
}

void TVirtualBoardChannel::pinChanged(int APin, int ALevel)
{
    if (FHandlers.PinChanged)
        FHandlers.PinChanged(APin, ALevel);
}

void TVirtualBoardChannel::failed(const QString &AReason)
{
    // Logged even when no handler is set.
    DebugOutput("TVirtualBoardChannel.failed - " + AReason.toStdString());
    if (FHandlers.Failed)
        FHandlers.Failed(AReason);
}

QVariantMap TVirtualBoardChannel::files()
{
    // Without a handler the page gets an empty map, as for a board with no files.
    return FHandlers.Files ? FHandlers.Files() : QVariantMap();
}
