#pragma once

#include "flasher/FlashProgress.h"
#include "flasher/FlashResult.h"

#include <QDialog>
#include <QElapsedTimer>

#include <memory>
#include <string>
#include <thread>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TFirmwareInstall;

// The install of MicroPython as the student sees it: the image (the firmware folder's, by chip,
// or a file chosen) and the board's port, then, once Install is pressed, the link's port let go,
// the install on a thread of its own with its step, percent and time left, the BOOT button
// explained when the board needs it held, Cancel at any point, and the board connected again
// through the link once MicroPython answers. Never modal: the window goes on meanwhile.
class TFlashDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFlashDialog(QWidget *AParent);
    ~TFlashDialog() override;

    // Fills the lists again, the given image and port chosen (an image not in the folder is
    // added as a file).
    void Prepare(const std::string &AImage, const std::string &APort);
    bool Running() const { return FWorker.joinable(); }
    // Cancels a running install and waits for its thread.
    void Stop();

    // What the student reads: the step, the progress and the last message.
    QString StepText() const;
    QString ProgressText() const;
    QString MessageText() const;
    QPushButton &InstallButton() const { return *FInstall; }
    QPushButton &CancelButton() const { return *FCancel; }
    QComboBox &ImageBox() const { return *FImage; }
    QComboBox &PortBox() const { return *FPort; }

    // The outcome's sentence for the student; AWritten: the image was written and verified.
    static std::string OutcomeText(const TFlashResult &AResult, const std::string &AChip, bool AWritten);

signals:
    // The install ended; Installed only once the board answered and the link connected it.
    void Finished(TFlashOutcome AOutcome);

protected:
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void do_ChooseFile();
    void do_Install();
    void do_Cancel();
    void do_Step(TFlashStep AStep, const std::string &AChip);
    void do_Progress(std::size_t ADone, std::size_t ATotal);
    void do_Finished(const TFlashResult &AResult, const std::string &APortError);
    void do_Tell(const std::string &AText, bool AProblem);
    void do_AddImage(const std::string &APath, const std::string &ACaption);
    void do_SetRunning(bool ARunning);

    QLabel *FIntro = nullptr;
    QComboBox *FImage = nullptr;
    QPushButton *FOtherFile = nullptr;
    QComboBox *FPort = nullptr;
    QLabel *FStep = nullptr;
    QProgressBar *FBar = nullptr;
    QLabel *FProgress = nullptr;
    QLabel *FMessage = nullptr;
    QPushButton *FInstall = nullptr;
    QPushButton *FCancel = nullptr;
    std::thread FWorker;
    std::unique_ptr<TFirmwareInstall> FInstallJob;
    std::string FPortName;
    std::string FChip;
    bool FWritten = false;
    TFlashProgress FFlashProgress;
    QElapsedTimer FClock;
};
