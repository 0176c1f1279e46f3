#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

class QLineEdit;
class QTextDocument;
class TCodeMemo;
class TfrTerminal;

// The board's output beside the blocks: a copy of the main window's terminal that follows it
// edit by edit (with the terminal's colours), and an input line whose text goes to the board
// as the terminal's would, for the answers to input(). Without a terminal (no main window) it
// stays empty.
class TBoardOutputPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DefaultHeight = 170;

    explicit TBoardOutputPanel(QWidget *AParent = nullptr);
    ~TBoardOutputPanel() override;

    // Finds the main window's terminal and follows it, when it does not already.
    void Attach();
    // The text shown, as the terminal shows it.
    QString Text() const;
    QLineEdit &edInput() const { return *FedInput; }

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void do_Copy(int APosition, int ARemoved, int AAdded);
    void do_CopyAll();
    void do_Enter();

    TCodeMemo *FMemo = nullptr;
    QLineEdit *FedInput = nullptr;
    QPointer<TfrTerminal> FTerminal;
    QPointer<QTextDocument> FSource;
    bool FFollowEnd = true;
    // Set while the copy itself moves the text, so that only the student's scrolling counts.
    bool FCopying = false;
};
