#pragma once

#include <QFrame>
#include <string>

class QLabel;
class QPushButton;

// The strip above the lesson that a student sees for as long as their computer is in a class:
// what the class sees of their work (or that it is being found again), the teacher's last message,
// and the button that leaves the class. Hidden while the student is in no class.
class TClassBanner : public QFrame
{
    Q_OBJECT
public:
    enum class TTone { Busy, Joined, Problem };

    explicit TClassBanner(QWidget *AParent = nullptr);

    // Shows the banner with AText; its button leaves the class while AInClass, and otherwise only
    // puts the banner away.
    void ShowState(const std::string &AText, TTone ATone, bool AInClass);
    // The teacher's message under the state, until the next one.
    void ShowMessage(const std::string &AText);
    void Clear();

    QLabel &lbState() const { return *FlbState; }
    QLabel &lbMessage() const { return *FlbMessage; }
    QPushButton &btLeave() const { return *FbtLeave; }

signals:
    void LeaveClicked();

private:
    QLabel *FlbState;
    QLabel *FlbMessage;
    QPushButton *FbtLeave;
    bool FInClass = false;
};
