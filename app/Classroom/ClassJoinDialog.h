#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;

// Asks a student for what joining a class takes: the code on the teacher's screen, their name
// (remembered from the last class), and, only where the class is not found by itself, the
// teacher's address. The code and the name are checked before the dialog closes.
class TClassJoinDialog : public QDialog
{
    Q_OBJECT
public:
    TClassJoinDialog(const std::string &ACode, const std::string &AName, const std::string &AAddress,
                     QWidget *AParent = nullptr);

    // The code as typed, normalized ("ABCDEFGHJ"), the name trimmed, the address as typed.
    std::string Code() const;
    std::string Name() const;
    std::string Address() const;

    QLineEdit &edCode() const { return *FedCode; }
    QLineEdit &edName() const { return *FedName; }
    QLineEdit &edAddress() const { return *FedAddress; }
    QLabel &lbProblem() const { return *FlbProblem; }

    // Says under the fields what went wrong with the last try.
    void ShowProblem(const std::string &AText);

    // Accepts when code and name are good; otherwise says what is wrong and stays open.
    void accept() override;

private:
    QLineEdit *FedCode;
    QLineEdit *FedName;
    QLineEdit *FedAddress;
    QLabel *FlbProblem;
};
