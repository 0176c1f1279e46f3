#include "app/MainWindow/MainBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>
#include <deque>
#include <mutex>

namespace {

std::mutex BoxLock;
TMainBoxes::TBoxHandler BoxHandler;

bool ShowStandardBox(const TMainBoxes::TBox &ABox)
{
    QMessageBox Box(ABox.Confirmation ? QMessageBox::Question : QMessageBox::Information,
                    QApplication::applicationName(), QString::fromStdString(ABox.Text),
                    ABox.Confirmation ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    Box.setTextFormat(Qt::PlainText);
    if (ABox.HasPosition)
        Box.move(ABox.Position);
    return Box.exec() != QMessageBox::No;
}

bool do_ShowBox(const TMainBoxes::TBox &ABox)
{
    TMainBoxes::TBoxHandler Handler;
    {
        std::lock_guard<std::mutex> Guard(BoxLock);
        Handler = BoxHandler;
    }
    return Handler ? Handler(ABox) : ShowStandardBox(ABox);
}

// GUI thread only: whether a box is open, and the information waiting for it to close.
bool BoxOpen = false;
std::deque<std::string> WaitingInformation;
// The open notice, if any.
QPointer<QMessageBox> Notice;

} // namespace

TMainBoxes::TBoxHandler TMainBoxes::SetBoxHandler(TBoxHandler AHandler)
{
    std::lock_guard<std::mutex> Guard(BoxLock);
    std::swap(BoxHandler, AHandler);
    return AHandler;
}

// A box opened from inside another box's loop would nest one more modal loop for every
// message, without bound when a board program repeats its message; so information waits for
// the open box to close, once per text, and a confirmation asked for meanwhile is not given.
bool TMainBoxes::Show(const TBox &ABox)
{
    if (BoxOpen) {
        if (!ABox.Confirmation
            && std::find(WaitingInformation.begin(), WaitingInformation.end(), ABox.Text) == WaitingInformation.end())
            WaitingInformation.push_back(ABox.Text);
        return false;
    }
    struct TOpenBox {
        TOpenBox() { BoxOpen = true; }
        ~TOpenBox()
        {
            BoxOpen = false;
            WaitingInformation.clear();
        }
    } Open;
    const bool Answer = do_ShowBox(ABox);
    while (!WaitingInformation.empty()) {
        const std::string Text = WaitingInformation.front();
        WaitingInformation.pop_front();
        do_ShowBox({false, Text, false, {}});
    }
    return Answer;
}

void TMainBoxes::ShowInformation(const std::string &AText)
{
    Show({false, AText, false, {}});
}

void TMainBoxes::ShowNotice(const std::string &AText)
{
    TBoxHandler Handler;
    {
        std::lock_guard<std::mutex> Guard(BoxLock);
        Handler = BoxHandler;
    }
    if (Handler) {
        Handler({false, AText, false, {}});
        return;
    }
    if (!Notice) {
        Notice = new QMessageBox(QMessageBox::Information, QApplication::applicationName(), QString(), QMessageBox::Ok,
                                 QApplication::activeWindow());
        Notice->setObjectName("BoardNotice");
        Notice->setTextFormat(Qt::PlainText);
        Notice->setWindowModality(Qt::NonModal);
        Notice->setAttribute(Qt::WA_DeleteOnClose);
        Notice->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    Notice->setText(QString::fromStdString(AText));
    Notice->show();
}
