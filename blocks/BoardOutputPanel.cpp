#include "blocks/BoardOutputPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include "board/Serial.h"
#include "core/MultiLanguage.h"
#include "terminal/CodeMemo.h"
#include "terminal/frTerminal.h"

namespace {

// The terminal belongs to the main window, which is built above this part of the program; it
// is found among the application's windows.
TfrTerminal *FindTerminal()
{
    for (QWidget *Window : QApplication::topLevelWidgets()) {
        if (auto *Terminal = qobject_cast<TfrTerminal *>(Window))
            return Terminal;
        if (auto *Terminal = Window->findChild<TfrTerminal *>())
            return Terminal;
    }
    return nullptr;
}

QString PlainText(QTextCursor ACursor)
{
    return ACursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

} // namespace

TBoardOutputPanel::TBoardOutputPanel(QWidget *AParent)
    : QWidget(AParent), FMemo(new TCodeMemo(this)), FedInput(new QLineEdit(this))
{
    setObjectName("BoardOutput");
    FMemo->setObjectName("Output");
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    FedInput->setObjectName("edInput");
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(FMemo, 1);
    Layout->addWidget(FedInput);
    connect(FedInput, &QLineEdit::returnPressed, this, &TBoardOutputPanel::do_Enter);
    // The output follows its end until the student scrolls up to read, and again once the
    // student is back at the end.
    connect(FMemo->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int AValue) {
        if (!FCopying)
            FFollowEnd = AValue == FMemo->verticalScrollBar()->maximum();
    });
    connect(FMemo->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int AMaximum) {
        if (!FFollowEnd)
            return;
        const QScopedValueRollback Copying(FCopying, true);
        FMemo->verticalScrollBar()->setValue(AMaximum);
    });
}

TBoardOutputPanel::~TBoardOutputPanel() = default;

void TBoardOutputPanel::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    FedInput->setPlaceholderText(QString::fromStdString(GetLanguageString("BlockInputHint")));
    Attach();
}

void TBoardOutputPanel::Attach()
{
    if (FTerminal)
        return;
    FTerminal = FindTerminal();
    if (!FTerminal)
        return;
    const auto *Source = FTerminal->findChild<TCodeMemo *>("Memo");
    if (!Source)
        return;
    FMemo->setFont(Source->font());
    FMemo->setPalette(Source->palette());
    FMemo->setTabStopDistance(Source->tabStopDistance());
    FSource = Source->document();
    connect(FSource, &QTextDocument::contentsChange, this, &TBoardOutputPanel::do_Copy);
    do_CopyAll();
}

QString TBoardOutputPanel::Text() const
{
    return FMemo->toPlainText();
}

// The terminal's edit made again here; should the two ever differ, the whole text is copied.
void TBoardOutputPanel::do_Copy(int APosition, int ARemoved, int AAdded)
{
    if (!FSource)
        return;
    const QScopedValueRollback Copying(FCopying, true);
    QTextDocument &Target = *FMemo->document();
    const int Expected = Target.characterCount() - ARemoved + AAdded;
    if (APosition + ARemoved < Target.characterCount() && Expected == FSource->characterCount()) {
        QTextCursor From(FSource);
        From.setPosition(APosition);
        From.setPosition(APosition + AAdded, QTextCursor::KeepAnchor);
        QTextCursor To(&Target);
        To.setPosition(APosition);
        To.setPosition(APosition + ARemoved, QTextCursor::KeepAnchor);
        To.insertText(PlainText(From));
    }
    if (Target.characterCount() != FSource->characterCount())
        do_CopyAll();
    if (FFollowEnd)
        FMemo->MoveCaretToEnd();
}

void TBoardOutputPanel::do_CopyAll()
{
    const QScopedValueRollback Copying(FCopying, true);
    FMemo->setPlainText(FSource ? FSource->toPlainText() : QString());
    FMemo->MoveCaretToEnd();
}

// The line goes to the board as the terminal sends a typed line; without a board it stays
// in the box, and a note says why.
void TBoardOutputPanel::do_Enter()
{
    if (!TSerial::Obj().Connected()) {
        QToolTip::showText(FedInput->mapToGlobal(QPoint(0, -FedInput->height())),
                           QString::fromStdString(GetLanguageString("BlockNoBoard")), FedInput);
        return;
    }
    TSerial::Obj().WriteLn(FedInput->text().toStdString());
    FedInput->clear();
}
