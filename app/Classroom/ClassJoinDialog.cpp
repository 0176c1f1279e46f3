/*
 * A form for the class code, the student's name and the teacher's address, prefilled from the
 * constructor's arguments, with a problem label that stays hidden until ShowProblem. Code passes
 * the typed text through TClassCode::Normalized, while Name and Address trim it. accept refuses to
 * close while the normalized code or the trimmed name is empty, showing the problem and focusing
 * the field at fault. The owner reads the three values after the accepted signal and can call
 * ShowProblem itself to report a failed join.
 */
#include "app/Classroom/ClassJoinDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "classroom/ClassCode.h"
#include "classroom/ClassLimits.h"
#include "core/MultiLanguage.h"

namespace {

QString Word(const char *AKey)
{
    return QString::fromStdString(GetLanguageString(AKey));
}

} // namespace

TClassJoinDialog::TClassJoinDialog(const std::string &ACode, const std::string &AName, const std::string &AAddress,
                                   QWidget *AParent)
    : QDialog(AParent)
{
    setObjectName("ClassJoinDialog");
    setWindowTitle(Word("ClassJoinTitle"));
    auto *Form = new QFormLayout(this);
    FedCode = new QLineEdit(QString::fromStdString(ACode), this);
    FedCode->setObjectName("edClassCode");
    FedCode->setPlaceholderText("ABC-DEF-GHJ");
    QFont CodeFont("DejaVu Sans Mono");
    CodeFont.setPointSize(16);
    FedCode->setFont(CodeFont);
    FedName = new QLineEdit(QString::fromStdString(AName), this);
    FedName->setObjectName("edStudentName");
    // The name is capped at TClassLimits::MaxName characters while typing, so no later check is
    // needed for length.
    FedName->setMaxLength(TClassLimits::MaxName);
    FedAddress = new QLineEdit(QString::fromStdString(AAddress), this);
    FedAddress->setObjectName("edTeacherAddress");
    FedAddress->setPlaceholderText("192.168.0.10:40000");
    FlbProblem = new QLabel(this);
    FlbProblem->setObjectName("lbJoinProblem");
    FlbProblem->setWordWrap(true);
    FlbProblem->setStyleSheet("color: #b3261e;");
    FlbProblem->hide();
    Form->addRow(Word("ClassJoinCode"), FedCode);
    Form->addRow(Word("ClassJoinName"), FedName);
    Form->addRow(Word("ClassJoinAddress"), FedAddress);
    Form->addRow(FlbProblem);
    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(Word("ClassJoinButton"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &TClassJoinDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TClassJoinDialog::reject);
    Form->addRow(Buttons);
    (ACode.empty() ? FedCode : FedName->text().isEmpty() ? FedName : FedCode)->setFocus();
    // Width is fixed at 480 while the height follows the form's own size hint.
    resize(480, sizeHint().height());
}

std::string TClassJoinDialog::Code() const
{
    // An entry that normalizes to an empty string counts as no code in accept.
    return TClassCode::Normalized(FedCode->text().toStdString());
}

std::string TClassJoinDialog::Name() const
{
    return FedName->text().trimmed().toStdString();
}

std::string TClassJoinDialog::Address() const
{
    return FedAddress->text().trimmed().toStdString();
}

void TClassJoinDialog::ShowProblem(const std::string &AText)
{
    FlbProblem->setText(QString::fromStdString(AText));
    FlbProblem->show();
    // ShowProblem always moves focus to the address; accept moves it again afterwards to the field
    // it blames.
    FedAddress->setFocus();
}

void TClassJoinDialog::accept()
{
    // The code is checked before the name, so with both empty only ClassBadCode is shown; the two
    // values are read again for the focus below.
    const char *Problem = Code().empty() ? "ClassBadCode" : Name().empty() ? "ClassBadName" : nullptr;
    if (Problem) {
        ShowProblem(GetLanguageString(Problem));
        (Code().empty() ? FedCode : FedName)->setFocus();
        return;
    }
    // Only here does the dialog close as accepted and emit accepted to the owner.
    QDialog::accept();
}
