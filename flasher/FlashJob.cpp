/*
 * Installs one image through the ROM loader. Run reads and checks the image before touching the
 * board, enters the loader and identifies the chip by its magic word. It refuses an image made for
 * another chip, raises the baud rate when it can and attaches the flash. Write then sends the
 * deflated image block by block, checks its MD5 and restarts the board. FCancelled is polled
 * between steps and blocks, and FWriting marks the span in which a failure leaves the flash partly
 * written.
 */
#include "flasher/FlashJob.h"

#include "board/Deflate.h"
#include "board/ResetPulse.h"
#include "flasher/LoaderEntry.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

constexpr std::uint32_t Megabyte = 0x100000;
constexpr int SyncChecks = 3;
const std::string InstallAgain = "; the board needs the install again";

int ScaledTimeout(std::uint64_t ABytes, int AMsPerMb)
{
    // The timeout grows with the data: 0x180000 bytes at 1000 ms per MB add 1500 ms to the command
    // timeout.
    return TRomLoaderClient::CommandTimeoutMs + static_cast<int>(ABytes * AMsPerMb / Megabyte);
}

std::string Hex(std::uint32_t AValue)
{
    static const char Digits[] = "0123456789ABCDEF";
    // Always eight zero-padded upper-case digits: 0x1A gives "0x0000001A".
    std::string Text = "0x";
    for (int Shift = 28; Shift >= 0; Shift -= 4)
        Text.push_back(Digits[(AValue >> Shift) & 0xF]);
    return Text;
}

} // namespace

TFlashJob::TFlashJob(TFlashPort &APort, std::string AImageFile)
    : FPort(APort), FImageFile(std::move(AImageFile)), FClient(APort)
{}

TFlashResult TFlashJob::Failed(TFlashOutcome AOutcome, const std::string &AMessage) const
{
    // A port that can no longer send (the board unplugged) explains every failure after it.
    const std::string Reason = FClient.PortFailed() ? "the connection to the board was lost" : AMessage;
    // A failure while FWriting is set tells the student to install again and is flagged in the
    // result.
    TFlashResult Result{AOutcome, FWriting ? Reason + InstallAgain : Reason, FWriting};
    Result.PortLost = FClient.PortFailed();
    return Result;
}

void TFlashJob::Step(TFlashStep AStep, const std::string &AChip) const
{
    if (OnStep)
        OnStep(AStep, AChip);
}

bool TFlashJob::Connect()
{
    TLoaderEntry Entry(FPort, FClient);
    Entry.OnNeedsBootHeld = OnNeedsBootHeld;
    // The loader entry polls this, so a Cancel can end its waits.
    Entry.Cancelled = [this] { return FCancelled.load(); };
    return Entry.Enter(BootHeldWaitMs) == TLoaderEntry::TResult::Synced;
}

bool TFlashJob::SyncCheck()
{
    // Bytes left over from before a rate change would garble the sync replies.
    FPort.DiscardInput();
    for (int Try = 0; Try < SyncChecks; ++Try)
        if (FClient.Sync())
            return true;
    return false;
}

bool TFlashJob::SpeedUp()
{
    // A bridge that cannot run at the fast rate keeps the ROM's.
    const bool PortCanGoFast = FPort.SetBaudRate(FastBaud);
    // Setting the fast rate above only probes whether the port accepts it. The change command
    // itself must go out at the ROM's rate, which the loader still listens on.
    FPort.SetBaudRate(RomBaud);
    if (!PortCanGoFast)
        return true;
    FClient.ChangeBaudRate(FastBaud);
    FPort.SetBaudRate(FastBaud);
    if (SyncCheck())
        return true;
    // The loader may not have heard the change: it answers at the ROM's rate.
    FPort.SetBaudRate(RomBaud);
    // When neither rate syncs, Connect restarts the chip; on success the job goes on at the ROM's
    // rate.
    if (SyncCheck())
        return true;
    // The chip went to a rate the line does not carry: start it again and stay at the ROM's.
    return Connect();
}

TFlashResult TFlashJob::Run()
{
    std::string Error;
    // The image is checked before the board is reset, so a bad file fails without touching the
    // board.
    const auto Image = TFirmwareImage::Read(FImageFile, Error);
    if (!Image)
        return Failed(TFlashOutcome::BadImage, Error);
    FPort.SetBaudRate(RomBaud);
    Step(TFlashStep::EnteringLoader);
    if (!Connect())
        return FCancelled ? Failed(TFlashOutcome::Cancelled, "the install was cancelled before anything was written")
                          : Failed(TFlashOutcome::NoAnswer, "the board does not answer in its ROM loader");
    const auto Magic = FClient.ReadReg(TChipFamily::ChipMagicAddress);
    if (!Magic)
        return Failed(TFlashOutcome::NoAnswer, "the board stopped answering");
    const auto Chip = TChipFamily::FromMagic(*Magic);
    if (!Chip)
        return Failed(TFlashOutcome::UnknownChip,
                      "the board's chip is not one this program knows (" + Hex(*Magic) + ")");
    Step(TFlashStep::ChipFound, Chip->Name);
    if (!Image->Suits(*Chip, Error)) {
        TFlashResult Refused = Failed(TFlashOutcome::WrongChip, Error);
        Refused.ImageChip = Image->Chip.Name;
        Refused.BoardChip = Chip->Name;
        return Refused;
    }
    // AttachFlash gets the flash size the image was built for, not a size read from the board.
    if (!SpeedUp() || !FClient.AttachFlash(Image->FlashSize))
        return Failed(TFlashOutcome::NoAnswer, "the board stopped answering");
    return Write(*Image);
}

TFlashResult TFlashJob::Write(const TFirmwareImage &AImage)
{
    const std::string &Bytes = AImage.Bytes;
    const std::string Compressed = TDeflate::Compress(Bytes);
    // Blocks rounds up: 1000 compressed bytes in blocks of 256 make 4 blocks, the last holding
    // 232.
    const auto Blocks = static_cast<std::uint32_t>((Compressed.size() + BlockSize - 1) / BlockSize);
    // The ROM erases whole sectors from the offset, as many as the image touches.
    const auto Size = static_cast<std::uint32_t>(Bytes.size());
    // Rounded up to whole sectors: with sectors of 0x1000 bytes, an image of 0x1801 bytes erases
    // 0x2000.
    const std::uint32_t EraseSize = (Size + TRomLoaderClient::FlashSectorSize - 1) / TRomLoaderClient::FlashSectorSize
                                    * TRomLoaderClient::FlashSectorSize;
    const std::uint32_t Offset = AImage.Chip.FlashOffset;
    // A cancel seen here still counts as nothing written, since FWriting is not yet set.
    if (FCancelled)
        return Failed(TFlashOutcome::Cancelled, "the install was cancelled before anything was written");
    FWriting = true;
    Step(TFlashStep::Writing);
    if (!FClient.BeginDeflated(EraseSize, Blocks, BlockSize, Offset, AImage.Chip.BeginTakesEncryptFlag,
                               ScaledTimeout(EraseSize, WriteMsPerMb)))
        return Failed(TFlashOutcome::Interrupted, "the board did not start the write");
    if (OnProgress)
        OnProgress(0, Bytes.size());
    for (std::uint32_t Sequence = 0; Sequence < Blocks; ++Sequence) {
        const std::string Block = Compressed.substr(Sequence * BlockSize, BlockSize);
        // A block inflates to about its share of the image.
        const int Timeout = ScaledTimeout(Block.size() * Bytes.size() / Compressed.size(), WriteMsPerMb);
        bool Written = false;
        // A failed block is sent again with the same sequence number, up to BlockAttempts times.
        for (int Attempt = 0; Attempt < BlockAttempts && !Written; ++Attempt) {
            if (FCancelled)
                return Failed(TFlashOutcome::Cancelled, "the install was cancelled");
            const auto Response = FClient.DeflatedBlock(Block, Sequence, Timeout);
            Written = Response && Response->Succeeded;
        }
        if (!Written)
            return Failed(TFlashOutcome::Interrupted, "the board stopped answering during the write");
        // Progress is estimated in image bytes from the compressed bytes sent, then clamped. A
        // 1000-byte image compressed to 400 bytes in 256-byte blocks reports 640 after block 0,
        // and min(1000, 1280) = 1000 after block 1.
        if (OnProgress)
            OnProgress(std::min(Bytes.size(), (Sequence + 1) * BlockSize * Bytes.size() / Compressed.size()),
                       Bytes.size());
    }
    if (FCancelled)
        return Failed(TFlashOutcome::Cancelled, "the install was cancelled");
    Step(TFlashStep::Verifying);
    const auto Md5 = FClient.FlashMd5(Offset, Size, ScaledTimeout(Size, Md5MsPerMb));
    if (!Md5)
        return Failed(TFlashOutcome::Interrupted, "the board did not tell what it wrote");
    // Qt's toHex gives lowercase hex digits, and the board's answer is compared to that text.
    const std::string Expected =
        QCryptographicHash::hash(QByteArray::fromStdString(Bytes), QCryptographicHash::Md5).toHex().toStdString();
    if (*Md5 != Expected)
        return Failed(TFlashOutcome::VerifyFailed, "the flash does not hold the image that was sent");
    FClient.EndDeflated();
    Step(TFlashStep::Restarting);
    // A port that cannot pulse reset reports PressEn instead, which TFirmwareInstall takes as the
    // sign to wait longer for the prompt.
    if (!TResetPulse::Run(FPort.Lines()))
        Step(TFlashStep::PressEn);
    FWriting = false;
    return {TFlashOutcome::Installed, "MicroPython is installed on the " + AImage.Chip.Name, false};
}
