/*
 * A dialog for one student id, deleted when closed, holding a selectable state label and a
 * read-only code view. Show refills both from a TStudentView, using TStudentTile's board and error
 * lines so the tile and the dialog say the same. Its three action buttons only emit a signal
 * carrying the id; the owner decides what each one does.
 */
#include "app/Classroom/StudentCodeDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Classroom/StudentTile.h"
#include "core/MultiLanguage.h"
#include "skin/SkinPainter.h"

namespace {

QString Text(const char *AKey)
{
    return QString::fromStdString(GetLanguageString(AKey));
}

} // namespace

TStudentCodeDialog::TStudentCodeDialog(const std::string &AId, QWidget *AParent) : QDialog(AParent), FId(AId)
{
    setObjectName("StudentCodeDialog");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 560);
    auto *Lines = new QVBoxLayout(this);
    FlbState = new QLabel(this);
    FlbState->setObjectName("lbStudentState");
    FlbState->setTextFormat(Qt::PlainText);
    FlbState->setWordWrap(true);
    FlbState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Lines->addWidget(FlbState);
    FedCode = new QPlainTextEdit(this);
    FedCode->setObjectName("edStudentCode");
    FedCode->setReadOnly(true);
    FedCode->setFont(TSkinPainter::CodeFont(13));
    FedCode->setLineWrapMode(QPlainTextEdit::NoWrap);
    Lines->addWidget(FedCode, 1);
    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Each row pairs a language key with the signal its button emits; the loop below adds one
    // action button per row.
    const std::pair<const char *, void (TStudentCodeDialog::*)(const std::string &)> Actions[] = {
        {"ClassMessageOne", &TStudentCodeDialog::MessageAsked},
        {"ClassStarterOne", &TStudentCodeDialog::StarterAsked},
        {"ClassRemove", &TStudentCodeDialog::RemoveAsked},
    };
    for (const auto &[Key, Signal] : Actions) {
        QPushButton *Button = Buttons->addButton(Text(Key), QDialogButtonBox::ActionRole);
        // Signal is captured by value, so each button emits its own row's signal through the
        // member pointer, with FId.
        connect(Button, &QPushButton::clicked, this, [this, Signal = Signal] { emit(this->*Signal)(FId); });
    }
    // The Close button gives rejected, and closing deletes the dialog because of WA_DeleteOnClose.
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    Lines->addWidget(Buttons);
}

void TStudentCodeDialog::Show(const TStudentView &AView)
{
    setWindowTitle(QString::fromStdString(FillPlaces(GetLanguageString("ClassCodeOf"), {AView.Name})));
    // The state has the name, marked when offline, then the board line and the error line, each on
    // its own line, and the code's name last when there is one.
    std::string State = AView.Name + (AView.Online ? "" : " (" + GetLanguageString("ClassOffline") + ")") + "\n"
                        + TStudentTile::BoardLine(AView) + "\n" + TStudentTile::ErrorLine(AView);
    if (!AView.CodeName.empty())
        State += "\n" + AView.CodeName;
    FlbState->setText(QString::fromStdString(State));
    const QString Code =
        AView.Code.empty() && AView.CodeName.empty() ? Text("ClassNoCode") : QString::fromStdString(AView.Code);
    // Text is replaced only when it differs, so repeated Show calls with the same code keep the
    // scroll place and selection.
    if (FedCode->toPlainText() != Code)
        FedCode->setPlainText(Code);
}
