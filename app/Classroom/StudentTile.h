#pragma once

#include <QFrame>
#include <string>

#include "classroom/StudentView.h"

class QLabel;

// One student on the teacher's screen: name and whether online, the board connected, whether a
// program runs, the last error with its line and what it usually means, and the last lines of
// output. A click opens the student's code.
class TStudentTile : public QFrame
{
    Q_OBJECT
public:
    static constexpr int TileWidth = 226;
    static constexpr int TileHeight = 180;
    static constexpr int ShownOutputLines = 3;

    explicit TStudentTile(const std::string &AId, QWidget *AParent = nullptr);

    const std::string &Id() const { return FId; }
    void Show(const TStudentView &AView);

    // The tile's lines as shown, for tests and the window's search.
    QString Text() const;

    // The board line of a view: type and version, virtual board or port, or no board.
    static std::string BoardLine(const TStudentView &AView);
    // The last error with its line, and its plain-words explanation on the next line.
    static std::string ErrorLine(const TStudentView &AView);

signals:
    void Opened(const std::string &AId);

protected:
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    std::string FId;
    QLabel *FlbName;
    QLabel *FlbBoard;
    QLabel *FlbError;
    QLabel *FlbOutput;
};
