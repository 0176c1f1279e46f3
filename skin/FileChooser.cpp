/*
 * Every question the program asks the user, whether a file to open or save, a line of text or a
 * yes/no, is routed through Ask. Ask uses the installed answerer if there is one and otherwise
 * calls ShowDialog, which picks Qt's input box, question box or file dialog by kind. The four
 * public helpers only fill in a TRequest. LastFolder is state shared by the file dialogs: each
 * accepted file sets it, and the next dialog opens there. QtFilter turns the "|"-separated filter
 * into Qt's own form for the file dialog.
 */
#include "skin/FileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <mutex>

namespace {

// The mutex guards only Answerer. Ask copies it under the lock and calls the copy after releasing
// it, so an answerer can call SetAnswerer without deadlocking on this non-recursive mutex.
std::mutex AnswererLock;
TFileChooser::TAnswerer Answerer;
// The folder of the last file chosen; GUI thread only.
QString LastFolder;

// The folder of the last file chosen, else the user's documents or, without one, home.
QString StartFolder()
{
    // A folder deleted since the last choice is skipped instead of being handed to the dialog.
    if (!LastFolder.isEmpty() && QDir(LastFolder).exists())
        return LastFolder;
    const QString Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(Documents).exists() ? Documents : QDir::homePath();
}

std::optional<std::string> ShowFileDialog(const TFileChooser::TRequest &ARequest)
{
    // Only a save accepts a name that does not exist yet; an Open request, the other kind
    // ShowDialog sends here, needs an existing file.
    const bool Saving = ARequest.Kind == TFileChooser::TKind::Save;
    QFileDialog Dialog(ARequest.Owner, QString::fromStdString(ARequest.Caption), StartFolder());
    Dialog.setAcceptMode(Saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    Dialog.setFileMode(Saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    Dialog.setNameFilter(QString::fromStdString(TFileChooser::QtFilter(ARequest.Filter)));
    // One leading dot is dropped, so ".py" becomes "py"; an empty DefaultExt leaves no default
    // suffix.
    std::string Suffix = ARequest.DefaultExt;
    if (!Suffix.empty() && Suffix.front() == '.')
        Suffix.erase(0, 1);
    Dialog.setDefaultSuffix(QString::fromStdString(Suffix));
    // With no Text, the dialog offers no file name.
    if (!ARequest.Text.empty())
        Dialog.selectFile(QString::fromStdString(ARequest.Text));
    // Cancelling or accepting with nothing selected both give no answer.
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString Chosen = Dialog.selectedFiles().first();
    // The folder is remembered only on acceptance, so a cancelled dialog keeps the earlier start
    // folder.
    LastFolder = QFileInfo(Chosen).absolutePath();
    return Chosen.toStdString();
}

std::optional<std::string> ShowInputBox(const TFileChooser::TRequest &ARequest)
{
    QInputDialog Box(ARequest.Owner);
    Box.setWindowTitle(QString::fromStdString(ARequest.Caption));
    Box.setLabelText(QString::fromStdString(ARequest.Prompt));
    // The prompt may quote a name a page gave: text, never markup.
    for (QLabel *Label : Box.findChildren<QLabel *>())
        Label->setTextFormat(Qt::PlainText);
    Box.setTextValue(QString::fromStdString(ARequest.Text));
    // An accepted empty field gives "" and a cancel gives none, so the caller can tell the two
    // apart.
    if (Box.exec() != QDialog::Accepted)
        return std::nullopt;
    return Box.textValue().toStdString();
}

std::optional<std::string> ShowQuestion(const TFileChooser::TRequest &ARequest)
{
    QMessageBox Box(QMessageBox::Question, QString::fromStdString(ARequest.Caption),
                    QString::fromStdString(ARequest.Prompt), QMessageBox::Yes | QMessageBox::No, ARequest.Owner);
    Box.setTextFormat(Qt::PlainText);
    // Only Yes gives a value. No, or closing the box, gives none, so Confirm is true just for Yes.
    return Box.exec() == QMessageBox::Yes ? std::optional<std::string>("yes") : std::nullopt;
}

} // namespace

std::optional<std::string> TFileChooser::OpenFileName(QWidget *AOwner, const std::string &AFilter,
                                                      const std::string &ADefaultExt)
{
    return Ask({TKind::Open, AOwner, "", AFilter, ADefaultExt, "", ""});
}

std::optional<std::string> TFileChooser::SaveFileName(QWidget *AOwner, const std::string &AFilter,
                                                      const std::string &ADefaultExt, const std::string &AFileName)
{
    // AFileName travels as Text, which ShowFileDialog preselects.
    return Ask({TKind::Save, AOwner, "", AFilter, ADefaultExt, "", AFileName});
}

std::optional<std::string> TFileChooser::InputText(QWidget *AOwner, const std::string &ACaption,
                                                   const std::string &APrompt, const std::string &AText)
{
    return Ask({TKind::Text, AOwner, ACaption, "", "", APrompt, AText});
}

bool TFileChooser::Confirm(QWidget *AOwner, const std::string &ACaption, const std::string &APrompt)
{
    // Any answer counts as yes, including an empty string from an installed answerer.
    return Ask({TKind::Confirm, AOwner, ACaption, "", "", APrompt, ""}).has_value();
}

std::optional<std::string> TFileChooser::Ask(const TRequest &ARequest)
{
    TAnswerer Current;
    {
        std::lock_guard<std::mutex> Guard(AnswererLock);
        Current = Answerer;
    }
    return Current ? Current(ARequest) : ShowDialog(ARequest);
}

TFileChooser::TAnswerer TFileChooser::SetAnswerer(TAnswerer AAnswerer)
{
    std::lock_guard<std::mutex> Guard(AnswererLock);
    // After the swap, AAnswerer holds the answerer that was in force, and that is what is
    // returned.
    std::swap(Answerer, AAnswerer);
    return AAnswerer;
}

std::string TFileChooser::QtFilter(const std::string &AFilter)
{
    // Example: "Python|*.py;*.pyw|All|" gives "Python (*.py *.pyw);;All (*)". A trailing
    // description with no pattern, as in "A|*.a|B", drops "B", and an empty filter gives "".
    const QStringList Items = QString::fromStdString(AFilter).split('|');
    QStringList Result;
    for (qsizetype At = 0; At + 1 < Items.size(); At += 2) {
        // Semicolons become spaces because Qt separates the patterns of one filter by spaces.
        const QString Patterns = Items[At + 1].trimmed().replace(';', ' ');
        Result << Items[At] + " (" + (Patterns.isEmpty() ? "*" : Patterns) + ")";
    }
    return Result.join(";;").toStdString();
}

std::optional<std::string> TFileChooser::ShowDialog(const TRequest &ARequest)
{
    switch (ARequest.Kind) {
    case TKind::Text:
        return ShowInputBox(ARequest);
    case TKind::Confirm:
        return ShowQuestion(ARequest);
    // Covers Open and Save, which ShowFileDialog tells apart.
    default:
        return ShowFileDialog(ARequest);
    }
}
