/*
 * A strip widget with a bold state line, a larger message line under it and one button beside
 * them. ShowState sets the tone's style sheet, the state text and what the button does,
 * ShowMessage fills the message line, and Clear empties both lines and hides the strip. The
 * button's action depends on the FInClass flag left by the last ShowState: while in class it emits
 * LeaveClicked for the owner, otherwise it only clears the banner. The message line is hidden
 * whenever it holds no text.
 */
#include "app/Classroom/ClassBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/MultiLanguage.h"

namespace {

// Maps a tone to the banner's style sheet; the Joined sheet also styles the message label by its
// object name lbClassMessage, so renaming that label loses its colour.
const char *ToneStyle(TClassBanner::TTone ATone)
{
    switch (ATone) {
    case TClassBanner::TTone::Joined:
        return "TClassBanner { background: #1f6f43; } QLabel { color: white; } QLabel#lbClassMessage { color: #ffe58a; "
               "}";
    case TClassBanner::TTone::Problem:
        return "TClassBanner { background: #9a2a1f; } QLabel { color: white; }";
    // Busy leaves the switch and takes the shared sheet below, which also serves any value outside
    // the enum.
    case TClassBanner::TTone::Busy:
        break;
    }
    return "TClassBanner { background: #8a6a10; } QLabel { color: white; }";
}

} // namespace

TClassBanner::TClassBanner(QWidget *AParent) : QFrame(AParent)
{
    setObjectName("ClassBanner");
    auto *Row = new QHBoxLayout(this);
    Row->setContentsMargins(10, 4, 6, 4);
    auto *Texts = new QVBoxLayout;
    Texts->setSpacing(2);
    FlbState = new QLabel(this);
    FlbState->setObjectName("lbClassState");
    FlbState->setWordWrap(true);
    FlbState->setTextFormat(Qt::PlainText);
    QFont Bold = FlbState->font();
    Bold.setBold(true);
    FlbState->setFont(Bold);
    FlbMessage = new QLabel(this);
    FlbMessage->setObjectName("lbClassMessage");
    FlbMessage->setWordWrap(true);
    FlbMessage->setTextFormat(Qt::PlainText);
    FlbMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont Larger = FlbMessage->font();
    Larger.setPointSize(Larger.pointSize() + 2);
    Larger.setBold(true);
    FlbMessage->setFont(Larger);
    Texts->addWidget(FlbState);
    Texts->addWidget(FlbMessage);
    Row->addLayout(Texts, 1);
    FbtLeave = new QPushButton(this);
    FbtLeave->setObjectName("btLeaveClass");
    // FInClass is read at click time, so each ShowState changes what this same button does.
    connect(FbtLeave, &QPushButton::clicked, this, [this] {
        if (FInClass)
            emit LeaveClicked();
        else
            Clear();
    });
    Row->addWidget(FbtLeave, 0, Qt::AlignVCenter);
    // Starting cleared keeps the banner hidden until the first ShowState, with FInClass still
    // false.
    Clear();
}

void TClassBanner::ShowState(const std::string &AText, TTone ATone, bool AInClass)
{
    setStyleSheet(ToneStyle(ATone));
    FlbState->setText(QString::fromStdString(AText));
    FInClass = AInClass;
    FbtLeave->setText(QString::fromStdString(GetLanguageString(AInClass ? "ClassLeave" : "ClassDismiss")));
    // Out of class the teacher's message is dropped; in class it stays, and the next line shows
    // its label only if it holds text.
    if (!AInClass)
        FlbMessage->clear();
    FlbMessage->setVisible(!FlbMessage->text().isEmpty());
    show();
}

void TClassBanner::ShowMessage(const std::string &AText)
{
    // Only the label is shown here; if Clear hid the whole banner, it stays hidden until a
    // ShowState.
    FlbMessage->setText(QString::fromStdString(FillPlaces(GetLanguageString("ClassMessageFrom"), {AText})));
    FlbMessage->show();
}

void TClassBanner::Clear()
{
    FlbState->clear();
    FlbMessage->clear();
    hide();
}
