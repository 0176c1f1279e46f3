#pragma once

#include <QWidget>
#include <map>
#include <string>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class TClassTeacher;
class TStudentCodeDialog;
class TStudentTile;

// The teacher's window of a class: the class code and the address to type, large enough for a
// projector; a tile per student, kept up to date; and what the teacher does for the class: close
// or open joining, a message or starter code to everyone, collect everyone's code into a folder,
// save the class to resume it later, end it. A tile opens the student's code, with a message,
// starter code or removal for that student alone.
class TfmClassroom : public QWidget
{
    Q_OBJECT
public:
    explicit TfmClassroom(TClassTeacher &ATeacher, QWidget *AParent = nullptr);
    ~TfmClassroom() override;

    // The work behind the buttons, once the teacher has said what (the buttons ask first); each
    // tells its outcome on the status line.
    void SendMessageTo(const std::string &AId, const std::string &AText);
    void SendStarterFile(const std::string &AId, const std::string &AFileName);
    void CollectInto(const std::string &AFolder);
    void SaveTo(const std::string &AFileName);
    void SetJoining(bool AJoining);
    // Closes the window without asking, the class being ended elsewhere.
    void End();

    TStudentTile *Tile(const std::string &AId) const;
    TStudentCodeDialog *OpenStudent(const std::string &AId);
    QLabel &lbCode() const { return *FlbCode; }
    QLabel &lbStatus() const { return *FlbStatus; }

    // Where saved classes are kept.
    static std::string SavedClassFolder();
    // Where the class of that name is saved among them.
    static std::string SavedClassFile(const std::string &AClassName);

signals:
    // The teacher ended the class (the End button, or closing the window and saying yes).
    void Ended();

protected:
    void closeEvent(QCloseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void do_CreateLayout();
    void do_StudentJoined(const std::string &AId);
    void do_StudentChanged(const std::string &AId);
    void do_ShowCounts();
    int do_Columns() const;
    void do_PlaceTiles();
    void do_Status(const std::string &AText);
    void do_AskMessage(const std::string &AId);
    void do_AskStarter(const std::string &AId);
    void do_AskRemove(const std::string &AId);
    void do_AskCollect();
    void do_AskSave();
    bool do_AskEnd();

    TClassTeacher &FTeacher;
    QLabel *FlbCode = nullptr;
    QLabel *FlbAddress = nullptr;
    QLabel *FlbCounts = nullptr;
    QLabel *FlbStatus = nullptr;
    QPushButton *FbtJoining = nullptr;
    QScrollArea *FScroll = nullptr;
    QWidget *FTiles = nullptr;
    QGridLayout *FGrid = nullptr;
    std::map<std::string, TStudentTile *> FTileOf;
    std::vector<std::string> FOrder;
    std::map<std::string, TStudentCodeDialog *> FOpened;
    bool FEnded = false;
    int FColumns = 0;
};
