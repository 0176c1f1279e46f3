/*
 * Shows a short notice that the board's port has closed and hides it again after DisplayMs. The
 * constructor builds the fixed-size label window and registers it with the core's view, which is
 * how rp_PortClosed reaches it; the destructor removes it again. Each report sets the caption and
 * text in the current interface language, starts the timer unless it is already running, and shows
 * the window, which centres itself on FCenter whenever the program shows it.
 */
#include "web/fmMessage.h"

#include <QLabel>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Core.h"
#include "core/MultiLanguage.h"
#include "web/CentreOn.h"

TfmMessage::TfmMessage(QWidget *ACenter)
    : QWidget(ACenter, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FCenter(ACenter), FlbMsg(new QLabel(this)), FTimer(new QTimer(this))
{
    setObjectName("fmMessage");
    setWindowTitle("Message");
    setFixedSize(350, 100);
    // The notice must not take the keyboard from the terminal or the editor.
    setAttribute(Qt::WA_ShowWithoutActivating);
    FlbMsg->setObjectName("lbMsg");
    FlbMsg->setAlignment(Qt::AlignCenter);
    FlbMsg->setWordWrap(true);
    QFont Font = FlbMsg->font();
    Font.setFamilies({"Tahoma", "NanumGothic", "Nanum Gothic", "Sans Serif"});
    Font.setPixelSize(16);
    Font.setBold(true);
    FlbMsg->setFont(Font);
    auto *Layout = new QVBoxLayout(this);
    Layout->addWidget(FlbMsg);
    FTimer->setObjectName("Timer");
    FTimer->setInterval(DisplayMs);
    connect(FTimer, &QTimer::timeout, this, &TfmMessage::TimerTimer);
    // Registration is matched by the removal in the destructor, so the view never keeps a pointer
    // to a destroyed notice.
    TCore::Obj().View().Add(this);
}

TfmMessage::~TfmMessage()
{
    TCore::Obj().View().Remove(this);
}

void TfmMessage::rp_PortClosed(TJsonData &)
{
    // The texts are read at each report, so a language change made while the notice was hidden is
    // shown.
    setWindowTitle(QString::fromStdString(GetLanguageString("MessageCaption")));
    FlbMsg->setText(QString::fromStdString(GetLanguageString("Disconnected")));
    // A notice already showing keeps its end: a second report does not lengthen it.
    if (!FTimer->isActive())
        FTimer->start();
    show();
}

void TfmMessage::TimerTimer()
{
    // The timer is not single-shot, so it is stopped here or it would close the window again every
    // two seconds.
    FTimer->stop();
    close();
}

void TfmMessage::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // Spontaneous shows come from the window system, such as a restore; only the program's own
    // show() re-centres the notice.
    if (!AEvent->spontaneous())
        CentreOn(*this, FCenter);
}
