#pragma once

#include <QDialog>
#include <string>

#include "classroom/StudentView.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// One student opened from their tile: their current code as they have it, with their board and
// last error above it, and what the teacher can do for this student alone.
class TStudentCodeDialog : public QDialog
{
    Q_OBJECT
public:
    TStudentCodeDialog(const std::string &AId, QWidget *AParent = nullptr);

    const std::string &Id() const { return FId; }
    // Shows the student as they are now; the code keeps its scroll place when unchanged.
    void Show(const TStudentView &AView);

    QPlainTextEdit &edCode() const { return *FedCode; }

signals:
    void MessageAsked(const std::string &AId);
    void StarterAsked(const std::string &AId);
    void RemoveAsked(const std::string &AId);

private:
    std::string FId;
    QLabel *FlbState;
    QPlainTextEdit *FedCode;
};
