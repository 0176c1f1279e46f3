#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// What the virtual board's page may reach in the program, and nothing more: it hands over the
// VM's output, the changes to the board's files, its pins' levels and a failure, and it hears
// the bytes typed to the board. Bytes travel as text whose characters are the byte values.
class TVirtualBoardChannel : public QObject
{
    Q_OBJECT
    // The board's flash: its size and the block every file takes whole.
    Q_PROPERTY(int flashBytes READ flashBytes CONSTANT)
    Q_PROPERTY(int flashBlock READ flashBlock CONSTANT)

public:
    using QObject::QObject;

    int flashBytes() const;
    int flashBlock() const;

    // Why the page's messages go wrong are logged, not raised: the page is no trusted caller.
    struct THandlers {
        std::function<void(const QByteArray &)> Output;
        std::function<void(const QString &, const QByteArray &)> FileWritten;
        std::function<void(const QString &)> FolderMade;
        std::function<void(const QString &)> FileGone;
        std::function<void(int, int)> PinChanged;
        std::function<void(const QString &)> Failed;
        std::function<QVariantMap()> Files;
    };
    void SetHandlers(THandlers AHandlers) { FHandlers = std::move(AHandlers); }

    // Text of bytes, one character per byte.
    static QString ToText(const QByteArray &ABytes);
    // False when a character is beyond one byte, which no byte of the page becomes.
    static bool ToBytes(const QString &AText, QByteArray &ABytes);

public slots:
    void output(const QString &AData);
    void fileWritten(const QString &AName, const QString &AData);
    void folderMade(const QString &AName);
    void fileGone(const QString &AName);
    void pinChanged(int APin, int ALevel);
    void failed(const QString &AReason);
    // The board's files as it starts: name to bytes; folders end with "/".
    QVariantMap files();

signals:
    void input(const QString &AData);
    // The program has taken this many bytes of the output; the VM may print as many again.
    void taken(int ACount);
    // A level the picture puts on a pin (0 or 1), or -1 where it puts none.
    void pinLevel(int APin, int ALevel);
    // Power off and on: the VM starts afresh, leaving main.py out when asked.
    void reset(bool withoutMain);

private:
    THandlers FHandlers;
};
