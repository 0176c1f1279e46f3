/*
 * Reads a file for the code editor, reporting a missing, oversized or non-text file instead of
 * text.
 */
#include "web/EditorFile.h"

#include <QFile>
#include <QStringDecoder>

#include "support/DebugTools.h"

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Text a student can edit: valid UTF-8 without zero bytes, which only binary files hold.
bool IsText(const QByteArray &ABytes)
{
    // A zero byte marks the file as not text even when it is valid UTF-8.
    if (ABytes.contains('\0'))
        return false;
    // Stateless decoding of the whole buffer in one call makes an incomplete sequence at its end
    // count as an error.
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString Decoded = Decoder.decode(ABytes);
    return !Decoder.hasError();
}

} // namespace

TEditorFile::TResult TEditorFile::Read(const std::string &AFileName)
{
    QFile File(QString::fromStdString(AFileName));
    if (!File.open(QIODevice::ReadOnly)) {
        DebugOutput("TEditorFile.Read - " + File.errorString().toStdString() + " (" + AFileName + ")");
        return {"", TProblem::Missing};
    }
    // The size is checked before reading, so an oversized file is never loaded.
    if (File.size() > MaxSize)
        return {"", TProblem::TooLarge};
    QByteArray Bytes = File.readAll();
    if (File.error() != QFileDevice::NoError) {
        DebugOutput("TEditorFile.Read - " + File.errorString().toStdString() + " (" + AFileName + ")");
        return {"", TProblem::Missing};
    }
    // The mark is dropped before the text check, so a marked file is judged only by its content.
    if (Bytes.startsWith(Utf8Bom))
        Bytes.remove(0, Utf8Bom.size());
    if (!IsText(Bytes))
        return {"", TProblem::NotText};
    return {Bytes.toStdString(), TProblem::None};
}
