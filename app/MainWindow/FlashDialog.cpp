/*
 * Writes a firmware image to a board over a serial port. Prepare fills the image list from the
 * default firmware folder and the port list from the board's ports, selecting the ones given.
 * do_Install checks the image, frees the serial link and runs a TFirmwareInstall on a worker
 * thread. The job's step, progress and boot-button callbacks are posted back to the dialog's event
 * loop. do_Finished joins the worker, drops the job, reconnects the link after success and reports
 * the outcome on the dialog, to the serial link and through Finished. Cancelling or closing during
 * a run only asks the job to stop.
 */
#include "app/MainWindow/FlashDialog.h"

#include "board/Serial.h"
#include "board/VemtoBoard.h"
#include "core/MultiLanguage.h"
#include "flasher/FirmwareFolder.h"
#include "flasher/FirmwareImage.h"
#include "flasher/FirmwareInstall.h"
#include "flasher/SerialFlashPort.h"
#include "skin/FileChooser.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace {

QString Text(const std::string &AKey)
{
    return QString::fromStdString(GetLanguageString(AKey));
}

} // namespace

TFlashDialog::TFlashDialog(QWidget *AParent) : QDialog(AParent)
{
    setObjectName("FlashDialog");
    setWindowTitle(Text("FlashTitle"));
    setMinimumWidth(560);
    auto *Layout = new QVBoxLayout(this);
    FIntro = new QLabel(Text("FlashIntro"), this);
    FIntro->setWordWrap(true);
    Layout->addWidget(FIntro);
    auto *Form = new QFormLayout;
    auto *ImageRow = new QHBoxLayout;
    FImage = new QComboBox(this);
    FImage->setObjectName("FlashImage");
    FImage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FOtherFile = new QPushButton(Text("FlashOtherFile"), this);
    ImageRow->addWidget(FImage);
    ImageRow->addWidget(FOtherFile);
    Form->addRow(Text("FlashImage"), ImageRow);
    FPort = new QComboBox(this);
    FPort->setObjectName("FlashPort");
    FPort->setEditable(true);
    Form->addRow(Text("FlashPort"), FPort);
    Layout->addLayout(Form);
    FStep = new QLabel(this);
    FStep->setWordWrap(true);
    Layout->addWidget(FStep);
    FBar = new QProgressBar(this);
    // The bar runs from 0 to 100, matching the percentage given by the progress tracker.
    FBar->setRange(0, 100);
    FBar->setValue(0);
    Layout->addWidget(FBar);
    FProgress = new QLabel(this);
    Layout->addWidget(FProgress);
    FMessage = new QLabel(this);
    FMessage->setWordWrap(true);
    FMessage->setMinimumHeight(48);
    Layout->addWidget(FMessage);
    auto *Buttons = new QDialogButtonBox(this);
    FInstall = Buttons->addButton(Text("FlashInstall"), QDialogButtonBox::AcceptRole);
    FCancel = Buttons->addButton(Text("FlashClose"), QDialogButtonBox::RejectRole);
    Layout->addWidget(Buttons);
    connect(FOtherFile, &QPushButton::clicked, this, &TFlashDialog::do_ChooseFile);
    connect(FInstall, &QPushButton::clicked, this, &TFlashDialog::do_Install);
    connect(FCancel, &QPushButton::clicked, this, &TFlashDialog::do_Cancel);
    // The clock starts with the dialog; do_Progress passes its elapsed time to the tracker to
    // estimate the seconds left.
    FClock.start();
}

TFlashDialog::~TFlashDialog()
{
    Stop();
}

void TFlashDialog::Stop()
{
    // The job is cancelled before the join, so the destructor does not wait for a whole install
    // while the worker still refers to this dialog.
    if (FInstallJob)
        FInstallJob->Cancel();
    if (FWorker.joinable())
        FWorker.join();
}

QString TFlashDialog::StepText() const
{
    return FStep->text();
}

QString TFlashDialog::ProgressText() const
{
    return FProgress->text();
}

QString TFlashDialog::MessageText() const
{
    return FMessage->text();
}

void TFlashDialog::do_AddImage(const std::string &APath, const std::string &ACaption)
{
    // The caption is what the user sees; the path is kept as item data, which do_Install reads.
    FImage->addItem(QString::fromStdString(ACaption), QString::fromStdString(APath));
}

void TFlashDialog::Prepare(const std::string &AImage, const std::string &APort)
{
    // Does nothing during a run, so the lists cannot change under a running install.
    if (Running())
        return;
    FImage->clear();
    const std::string Folder = TFirmwareFolder::Default();
    for (const TFirmwareFolder::TEntry &Entry : TFirmwareFolder::List(Folder))
        do_AddImage(Entry.Path, Entry.Chip.empty() ? FillPlaces(GetLanguageString("FlashEntryProblem"), {Entry.Name})
                                                   : Entry.Name + " (" + Entry.Chip + ")");
    bool Missing = false;
    // A listed image is selected. An unlisted one that exists on disk is appended and selected.
    // Anything else counts as missing and is reported in red.
    if (!AImage.empty()) {
        const int At = FImage->findData(QString::fromStdString(AImage));
        Missing = At < 0 && !std::filesystem::is_regular_file(AImage);
        if (At >= 0) {
            FImage->setCurrentIndex(At);
        } else if (!Missing) {
            do_AddImage(AImage, std::filesystem::path(AImage).filename().string());
            FImage->setCurrentIndex(FImage->count() - 1);
        }
    }
    FPort->clear();
    for (const TBoardState::TPort &Port : TVemtoBoard::Obj().Ports())
        FPort->addItem(QString::fromStdString(Port.Name));
    // An unknown port name is added so setCurrentText can select it; an empty name leaves the port
    // box empty.
    if (!APort.empty() && FPort->findText(QString::fromStdString(APort)) < 0)
        FPort->addItem(QString::fromStdString(APort));
    FPort->setCurrentText(QString::fromStdString(APort));
    FStep->clear();
    FProgress->clear();
    FBar->setValue(0);
    // Only one message is shown: a missing image comes first, then an empty firmware folder, and
    // otherwise the message is cleared.
    if (Missing)
        do_Tell(FillPlaces(GetLanguageString("FileNotOpened"), {AImage}), true);
    else if (FImage->count() == 0)
        do_Tell(FillPlaces(GetLanguageString("FlashNoImages"), {Folder}), false);
    else
        do_Tell("", false);
}

void TFlashDialog::do_ChooseFile()
{
    const std::optional<std::string> File =
        TFileChooser::OpenFileName(this, GetLanguageString("FlashFileFilter") + "|*.bin", ".bin");
    if (!File)
        return;
    // The chosen file is appended and selected even if it is already in the list.
    do_AddImage(*File, std::filesystem::path(*File).filename().string());
    FImage->setCurrentIndex(FImage->count() - 1);
    do_Tell("", false);
}

void TFlashDialog::do_Tell(const std::string &AText, bool AProblem)
{
    // Problems are shown in a fixed colour; other messages clear the style.
    FMessage->setStyleSheet(AProblem ? "color: #B00000;" : "");
    FMessage->setText(QString::fromStdString(AText));
}

void TFlashDialog::do_SetRunning(bool ARunning)
{
    FInstall->setEnabled(!ARunning);
    FOtherFile->setEnabled(!ARunning);
    FImage->setEnabled(!ARunning);
    FPort->setEnabled(!ARunning);
    // Cancel stays enabled in both states; only its caption changes between cancelling the run and
    // closing the dialog.
    FCancel->setEnabled(true);
    FCancel->setText(Text(ARunning ? "FlashCancel" : "FlashClose"));
}

void TFlashDialog::do_Install()
{
    if (Running())
        return;
    const std::string Path = FImage->currentData().toString().toStdString();
    // The port name is kept for reconnecting after the install and for the port error text.
    FPortName = FPort->currentText().trimmed().toStdString();
    if (Path.empty())
        return do_Tell(GetLanguageString("FlashChooseImage"), true);
    if (FPortName.empty())
        return do_Tell(GetLanguageString("FlashChoosePort"), true);
    std::string Bytes;
    std::string Error;
    // The image is read and checked on the dialog's thread before the port is freed, so a bad
    // image leaves the serial link as it was.
    if (!TFirmwareFolder::ReadFile(Path, Bytes, Error) || !TFirmwareImage::Read(Bytes, Error))
        return do_Tell(FillPlaces(GetLanguageString("FlashBadImage"), {Error}), true);
    // The link lets the port go; it connects the board again once MicroPython answers.
    if (TSerial::Obj().Connected() || !TSerial::Obj().Port().empty())
        TSerial::Obj().Close();
    FChip.clear();
    FWritten = false;
    FBar->setValue(0);
    FProgress->clear();
    // All run state is reset, so progress and outcome text do not carry over from an earlier
    // install.
    FFlashProgress = {};
    do_Tell("", false);
    do_SetRunning(true);
    // The port is shared with the worker lambda, which keeps it alive while the job, built on a
    // reference to it, runs.
    auto Port = std::make_shared<TSerialFlashPort>(QString::fromStdString(FPortName));
    FInstallJob = std::make_unique<TFirmwareInstall>(*Port, std::move(Bytes));
    // What the worker tells reaches the dialog through its event loop.
    auto Post = [this](std::function<void()> AAction) {
        QMetaObject::invokeMethod(this, std::move(AAction), Qt::QueuedConnection);
    };
    // Each callback copies its arguments into the posted action, so nothing on the worker's stack
    // is used after it returns.
    FInstallJob->OnStep = [Post, this](TFlashStep AStep, std::string AChip) {
        Post([this, AStep, AChip] { do_Step(AStep, AChip); });
    };
    FInstallJob->OnProgress = [Post, this](std::size_t ADone, std::size_t ATotal) {
        Post([this, ADone, ATotal] { do_Progress(ADone, ATotal); });
    };
    FInstallJob->OnNeedsBootHeld = [Post, this] {
        Post([this] { do_Tell(GetLanguageString("FlashHoldBoot"), false); });
    };
    // If the port does not open, the job never runs; the default result goes to do_Finished
    // together with the port's error.
    FWorker = std::thread([this, Port, Post] {
        std::string OpenError;
        TFlashResult Result;
        if (Port->Open(OpenError))
            Result = FInstallJob->Run();
        Post([this, Result, OpenError] { do_Finished(Result, OpenError); });
    });
}

void TFlashDialog::do_Cancel()
{
    if (!Running()) {
        close();
        return;
    }
    // The cancel button is disabled after one request. The run still ends through do_Finished,
    // which turns the buttons back on.
    FInstallJob->Cancel();
    FCancel->setEnabled(false);
    FStep->setText(Text("FlashCancelling"));
}

void TFlashDialog::closeEvent(QCloseEvent *AEvent)
{
    // Closing asks the install to stop; the dialog goes once it has.
    if (Running()) {
        do_Cancel();
        AEvent->ignore();
        return;
    }
    QDialog::closeEvent(AEvent);
}

void TFlashDialog::do_Step(TFlashStep AStep, const std::string &AChip)
{
    switch (AStep) {
    case TFlashStep::EnteringLoader:
        FStep->setText(Text("FlashStepEntering"));
        break;
    case TFlashStep::ChipFound:
        // The chip found is kept for the success text.
        FChip = AChip;
        FStep->setText(QString::fromStdString(FillPlaces(GetLanguageString("FlashStepChip"), {AChip})));
        break;
    case TFlashStep::Writing:
        do_Tell("", false);
        FStep->setText(Text("FlashStepWriting"));
        break;
    case TFlashStep::Verifying:
        FStep->setText(Text("FlashStepVerifying"));
        break;
    case TFlashStep::Restarting:
        FStep->setText(Text("FlashStepRestarting"));
        break;
    case TFlashStep::PressEn:
        FStep->setText(Text("FlashStepPressEn"));
        break;
    case TFlashStep::AwaitingPrompt:
        // Reaching this step marks the image as written, which changes the cancelled text. A shown
        // press-EN instruction is kept, since the user still has to act on it.
        FWritten = true;
        if (FStep->text() != Text("FlashStepPressEn"))
            FStep->setText(Text("FlashStepPrompt"));
        break;
    }
}

void TFlashDialog::do_Progress(std::size_t ADone, std::size_t ATotal)
{
    FFlashProgress.Report(ADone, ATotal, FClock.elapsed());
    const int Percent = FFlashProgress.Percent();
    const int Left = FFlashProgress.SecondsLeft();
    FBar->setValue(Percent);
    // A negative number of seconds left means no estimate yet, and only the percentage is shown.
    FProgress->setText(QString::fromStdString(
        Left < 0
            ? FillPlaces(GetLanguageString("FlashProgress"), {std::to_string(Percent)})
            : FillPlaces(GetLanguageString("FlashProgressLeft"), {std::to_string(Percent), std::to_string(Left)})));
}

std::string TFlashDialog::OutcomeText(const TFlashResult &AResult, const std::string &AChip, bool AWritten)
{
    // A lost port that requires a new install takes precedence over every outcome.
    if (AResult.PortLost && AResult.NeedsInstallAgain)
        return GetLanguageString("FlashPortLostWriting");
    switch (AResult.Outcome) {
    case TFlashOutcome::Installed:
        return FillPlaces(GetLanguageString("FlashDone"), {AChip});
    case TFlashOutcome::BadImage:
        return FillPlaces(GetLanguageString("FlashBadImage"), {AResult.Message});
    case TFlashOutcome::WrongChip:
        // The board's chip is passed for two placeholders of the language string.
        return FillPlaces(GetLanguageString("FlashWrongChip"),
                          {AResult.ImageChip, AResult.BoardChip, AResult.BoardChip});
    case TFlashOutcome::UnknownChip:
        return GetLanguageString("FlashUnknownChip");
    case TFlashOutcome::NoAnswer:
        return GetLanguageString(AResult.PortLost ? "FlashPortLost" : "FlashNoLoader");
    case TFlashOutcome::Interrupted:
        return GetLanguageString("FlashCut");
    case TFlashOutcome::VerifyFailed:
        return GetLanguageString("FlashVerifyFailed");
    case TFlashOutcome::NoPrompt:
        return GetLanguageString("FlashNoPrompt");
    case TFlashOutcome::Cancelled:
        break;
    }
    // A cancelled run either names the need to install again, or says whether cancelling came
    // before or after the image was written.
    if (AResult.NeedsInstallAgain)
        return GetLanguageString("FlashCancelled");
    return GetLanguageString(AWritten ? "FlashCancelledAfterWrite" : "FlashCancelledBeforeWrite");
}

void TFlashDialog::do_Finished(const TFlashResult &AResult, const std::string &APortError)
{
    // The worker posts this call as its last action, so the join only waits for the thread to end.
    if (FWorker.joinable())
        FWorker.join();
    FInstallJob.reset();
    do_SetRunning(false);
    TFlashOutcome Outcome = AResult.Outcome;
    // A port that failed to open replaces the outcome text with the port's name and its error.
    std::string Sentence = APortError.empty()
                               ? OutcomeText(AResult, FChip, FWritten)
                               : FillPlaces(GetLanguageString("FlashPortFailed"), {FPortName, APortError});
    if (Outcome == TFlashOutcome::Installed) {
        FStep->setText(Text("FlashStepConnecting"));
        TSerial::Obj().Connect(FPortName);
        // A failed reconnect after a good install turns the outcome into NoPrompt, so the message
        // is shown as a problem and listeners of Finished see the failure.
        if (!TSerial::Obj().Connected()) {
            Outcome = TFlashOutcome::NoPrompt;
            Sentence = FillPlaces(GetLanguageString("FlashDoneNotConnected"), {TSerial::Obj().LastError()});
        }
    }
    FStep->clear();
    do_Tell(Sentence, Outcome != TFlashOutcome::Installed);
    TSerial::Obj().Notice(Sentence);
    emit Finished(Outcome);
}
