/*
 * The teacher's class window: a header with the class name, code and the addresses students can
 * type, a row of class-wide action buttons, a count line, a status line and a scrolling grid of
 * student tiles. It follows the teacher object's signals. A join makes a tile once and appends its
 * id to FOrder. A change refreshes the tile and any open code dialog. A removed view drops the
 * tile and lays the grid out again. Each action asks through a dialog, calls the teacher and
 * reports on the status line. Closing asks first unless End already set FEnded, then emits Ended.
 */
#include "app/Classroom/fmClassroom.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Classroom/StudentCodeDialog.h"
#include "app/Classroom/StudentTile.h"
#include "classroom/ClassCode.h"
#include "classroom/ClassLimits.h"
#include "classroom/ClassTeacher.h"
#include "classroom/ClassText.h"
#include "classroom/LocalNetwork.h"
#include "core/Disk.h"
#include "core/MultiLanguage.h"
#include "web/EditorFile.h"

namespace {

QString Text(const std::string &AText)
{
    return QString::fromStdString(AText);
}

// Looks the key up in the language strings and turns the result into a QString, for fixed
// captions.
QString Word(const char *AKey)
{
    return Text(GetLanguageString(AKey));
}

// The addresses a student may type when the class is not found: this computer's own on the
// school network, each with the class's port.
std::string AddressText(quint16 APort)
{
    std::string Text;
    // Gives an empty text when the network list has no addresses; several are joined with three
    // spaces, as in A:5000   B:5000 for two addresses and port 5000.
    for (const QHostAddress &Address : TLocalNetwork::TeacherAddresses()) {
        // IPv6 hosts go in brackets so the port's colon stays apart from the colons inside the
        // address, giving for example [fe80::1]:5000.
        const QString Host =
            Address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + Address.toString() + "]" : Address.toString();
        Text += (Text.empty() ? "" : "   ") + Host.toStdString() + ":" + std::to_string(APort);
    }
    return Text;
}

} // namespace

TfmClassroom::TfmClassroom(TClassTeacher &ATeacher, QWidget *AParent) : QWidget(AParent, Qt::Window), FTeacher(ATeacher)
{
    setObjectName("fmClassroom");
    // The layout is built before the signals are connected, because every handler writes into the
    // tiles, labels and grid it creates.
    do_CreateLayout();
    connect(&FTeacher, &TClassTeacher::StudentJoined, this,
            [this](const QString &AId) { do_StudentJoined(AId.toStdString()); });
    connect(&FTeacher, &TClassTeacher::StudentChanged, this,
            [this](const QString &AId) { do_StudentChanged(AId.toStdString()); });
    // A leaving student goes through do_StudentChanged, which removes the tile only when the
    // teacher's view is marked Removed and otherwise just refreshes it.
    connect(&FTeacher, &TClassTeacher::StudentLeft, this,
            [this](const QString &AId) { do_StudentChanged(AId.toStdString()); });
    connect(&FTeacher, &TClassTeacher::Collected, this, [this](const QString &AFolder, int ACame, int AAsked) {
        do_Status(FillPlaces(GetLanguageString("ClassCollected"),
                             {std::to_string(ACame), std::to_string(AAsked), AFolder.toStdString()}));
    });
    // Students already in the class when the window opens get their tiles here; do_StudentJoined
    // skips ids that already have a tile, so a later join signal for the same id cannot add a
    // second one.
    for (const TStudentView &View : FTeacher.Students())
        do_StudentJoined(View.Id);
    do_ShowCounts();
}

TfmClassroom::~TfmClassroom() = default;

// Makes the folder on every call, so a save dialog can be opened inside it even the first time.
std::string TfmClassroom::SavedClassFolder()
{
    const std::string Folder = GetSettingsFolder() + "Classroom/";
    ForceDirectories(Folder);
    return Folder;
}

std::string TfmClassroom::SavedClassFile(const std::string &AClassName)
{
    // The class name is made into a file name by TClassText::SafeFileName and gets the .vclass
    // extension inside the saved-classes folder.
    return SavedClassFolder() + TClassText::SafeFileName(AClassName, "class") + ".vclass";
}

void TfmClassroom::do_CreateLayout()
{
    setWindowTitle(Text(FillPlaces(GetLanguageString("ClassTitle"), {FTeacher.ClassName()})));
    resize(1000, 720);
    auto *Lines = new QVBoxLayout(this);

    auto *Head = new QHBoxLayout;
    auto *Name = new QLabel(Text(FTeacher.ClassName()), this);
    Name->setObjectName("lbClassName");
    // Plain text, so a class name containing markup is shown as typed.
    Name->setTextFormat(Qt::PlainText);
    QFont NameFont = Name->font();
    NameFont.setPointSize(22);
    NameFont.setBold(true);
    Name->setFont(NameFont);
    Head->addWidget(Name);
    Head->addSpacing(24);
    auto *CodeCaption = new QLabel(Word("ClassCodeLabel"), this);
    QFont CaptionFont = CodeCaption->font();
    CaptionFont.setPointSize(16);
    CodeCaption->setFont(CaptionFont);
    Head->addWidget(CodeCaption);
    // The code is drawn in a 40-point bold monospaced font and can be selected with the mouse, so
    // it can be read from a projector or copied.
    FlbCode = new QLabel(Text(TClassCode::Shown(FTeacher.Code())), this);
    FlbCode->setObjectName("lbClassCode");
    FlbCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont CodeFont("DejaVu Sans Mono");
    CodeFont.setPointSize(40);
    CodeFont.setBold(true);
    FlbCode->setFont(CodeFont);
    Head->addWidget(FlbCode);
    Head->addStretch(1);
    Lines->addLayout(Head);

    FlbAddress =
        new QLabel(Text(FillPlaces(GetLanguageString("ClassAddressLabel"), {AddressText(FTeacher.TcpPort())})), this);
    FlbAddress->setObjectName("lbClassAddress");
    FlbAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont AddressFont = FlbAddress->font();
    AddressFont.setPointSize(13);
    FlbAddress->setFont(AddressFont);
    FlbAddress->setWordWrap(true);
    Lines->addWidget(FlbAddress);

    auto *Buttons = new QHBoxLayout;
    QFont ButtonFont = font();
    ButtonFont.setPointSize(ButtonFont.pointSize() + 2);
    FbtJoining = new QPushButton(this);
    FbtJoining->setFont(ButtonFont);
    FbtJoining->setObjectName("btJoining");
    // The toggle reads the teacher's current state on each click instead of keeping its own flag,
    // so the button cannot drift from the teacher.
    connect(FbtJoining, &QPushButton::clicked, this, [this] { SetJoining(!FTeacher.Joining()); });
    Buttons->addWidget(FbtJoining);
    // Each key is both the language key of the caption and, with "bt" in front, the button's
    // object name (ClassCollect gives btClassCollect). An empty id asks for a message or starter
    // code for the whole class. End only calls close(), so closeEvent still asks before ending.
    const std::pair<const char *, std::function<void()>> Actions[] = {
        {"ClassMessageAll", [this] { do_AskMessage(""); }},
        {"ClassStarterAll", [this] { do_AskStarter(""); }},
        {"ClassCollect", [this] { do_AskCollect(); }},
        {"ClassSave", [this] { do_AskSave(); }},
        {"ClassEnd", [this] { close(); }},
    };
    for (const auto &[Key, Action] : Actions) {
        auto *Button = new QPushButton(Word(Key), this);
        Button->setObjectName(QString("bt") + Key);
        Button->setFont(ButtonFont);
        connect(Button, &QPushButton::clicked, this, Action);
        Buttons->addWidget(Button);
    }
    Buttons->addStretch(1);
    Lines->addLayout(Buttons);

    FlbCounts = new QLabel(this);
    FlbCounts->setObjectName("lbCounts");
    FlbCounts->setFont(ButtonFont);
    Lines->addWidget(FlbCounts);
    FlbStatus = new QLabel(this);
    FlbStatus->setObjectName("lbStatus");
    FlbStatus->setTextFormat(Qt::PlainText);
    FlbStatus->setWordWrap(true);
    FlbStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FlbStatus->setStyleSheet("color: #1f4e8a;");
    FlbStatus->setFont(ButtonFont);
    Lines->addWidget(FlbStatus);

    FScroll = new QScrollArea(this);
    // A resizable scroll area lets the grid grow taller than the window while its width follows
    // the viewport, which do_Columns measures.
    FScroll->setWidgetResizable(true);
    FTiles = new QWidget(FScroll);
    FGrid = new QGridLayout(FTiles);
    FGrid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    FGrid->setSpacing(8);
    FScroll->setWidget(FTiles);
    Lines->addWidget(FScroll, 1);
    // Called last because it sets the joining button's caption and may write the status line, both
    // created above. It also passes the current state back to the teacher.
    SetJoining(FTeacher.Joining());
}

void TfmClassroom::SetJoining(bool AJoining)
{
    // The teacher is told first; the button then names the opposite action. Only closing writes
    // the status line, so opening leaves the previous message in place.
    FTeacher.SetJoining(AJoining);
    FbtJoining->setText(Word(AJoining ? "ClassCloseJoining" : "ClassOpenJoining"));
    if (!AJoining)
        do_Status(GetLanguageString("ClassJoiningClosed"));
}

void TfmClassroom::do_StudentJoined(const std::string &AId)
{
    // New ids are appended to FOrder, so tiles keep the order in which students joined, and the
    // grid is laid out again. A repeated join for a known id only refreshes its tile.
    if (!FTileOf.contains(AId)) {
        auto *Tile = new TStudentTile(AId, FTiles);
        connect(Tile, &TStudentTile::Opened, this, [this](const std::string &AOpened) { OpenStudent(AOpened); });
        FTileOf[AId] = Tile;
        FOrder.push_back(AId);
        do_PlaceTiles();
    }
    // Runs for new tiles too, so a tile shows the student's current view as soon as it is made.
    do_StudentChanged(AId);
}

void TfmClassroom::do_StudentChanged(const std::string &AId)
{
    const TStudentView *View = FTeacher.Student(AId);
    const auto Tile = FTileOf.find(AId);
    // Ids the teacher no longer knows, or that have no tile (for example one already removed), are
    // ignored.
    if (!View || Tile == FTileOf.end())
        return;
    if (View->Removed) {
        // The id leaves FOrder and the map before do_PlaceTiles runs, because that method looks up
        // every FOrder id with at(). The tile is hidden at once and deleted later from the event
        // loop.
        FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), AId), FOrder.end());
        FGrid->removeWidget(Tile->second);
        Tile->second->hide();
        Tile->second->deleteLater();
        FTileOf.erase(Tile);
        do_PlaceTiles();
    } else {
        Tile->second->Show(*View);
    }
    // An open code dialog gets the same view, including a Removed one.
    if (const auto Opened = FOpened.find(AId); Opened != FOpened.end())
        Opened->second->Show(*View);
    do_ShowCounts();
}

void TfmClassroom::do_ShowCounts()
{
    // Removed views are left out of both counts, and an online student counts only while not
    // removed. When none are shown, the no-students text replaces the numbers.
    const std::vector<TStudentView> Students = FTeacher.Students();
    const auto Shown =
        std::count_if(Students.begin(), Students.end(), [](const TStudentView &V) { return !V.Removed; });
    const auto Online =
        std::count_if(Students.begin(), Students.end(), [](const TStudentView &V) { return V.Online && !V.Removed; });
    FlbCounts->setText(Shown == 0 ? Word("ClassNoStudents")
                                  : Text(FillPlaces(GetLanguageString("ClassStudents"),
                                                    {std::to_string(Shown), std::to_string(Online)})));
}

// As many tiles side by side as the window is wide.
int TfmClassroom::do_Columns() const
{
    // The 8 subtracted and the grid spacing leave room between tiles. A 1000-pixel viewport gives
    // (1000 - 8) / (226 + 8) = 4 columns. A viewport narrower than one tile still gives 1.
    return std::max(1, (FScroll->viewport()->width() - 8) / (TStudentTile::TileWidth + FGrid->spacing()));
}

void TfmClassroom::do_PlaceTiles()
{
    // The column count is kept so resizeEvent can tell whether a new layout is needed.
    FColumns = do_Columns();
    // Every tile is taken out first, so no tile keeps its old cell when positions shift after a
    // removal or a column change.
    for (const auto &[Id, Tile] : FTileOf)
        FGrid->removeWidget(Tile);
    for (std::size_t Index = 0; Index < FOrder.size(); ++Index)
        FGrid->addWidget(FTileOf.at(FOrder[Index]), static_cast<int>(Index) / FColumns,
                         static_cast<int>(Index) % FColumns);
}

void TfmClassroom::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // Resizes that keep the same column count do not move any tile.
    if (do_Columns() != FColumns)
        do_PlaceTiles();
}

void TfmClassroom::do_Status(const std::string &AText)
{
    FlbStatus->setText(Text(AText));
}

TStudentTile *TfmClassroom::Tile(const std::string &AId) const
{
    const auto Found = FTileOf.find(AId);
    // Gives nullptr for an id without a tile, including one removed from the class.
    return Found == FTileOf.end() ? nullptr : Found->second;
}

TStudentCodeDialog *TfmClassroom::OpenStudent(const std::string &AId)
{
    // Students unknown to the teacher open nothing and give nullptr.
    const TStudentView *View = FTeacher.Student(AId);
    if (!View)
        return nullptr;
    // There is at most one dialog per student; opening again reuses it and brings it forward with
    // the newest view.
    TStudentCodeDialog *Dialog = FOpened.contains(AId) ? FOpened.at(AId) : nullptr;
    if (!Dialog) {
        Dialog = new TStudentCodeDialog(AId, this);
        FOpened[AId] = Dialog;
        // The entry is erased when the dialog is destroyed, so FOpened never holds a deleted
        // dialog. The id is captured by value because the caller's string may be gone by then.
        connect(Dialog, &QObject::destroyed, this, [this, AId] { FOpened.erase(AId); });
        // The dialog's requests reach the same ask methods as the class-wide buttons, here with
        // this student's id.
        connect(Dialog, &TStudentCodeDialog::MessageAsked, this, &TfmClassroom::do_AskMessage);
        connect(Dialog, &TStudentCodeDialog::StarterAsked, this, &TfmClassroom::do_AskStarter);
        connect(Dialog, &TStudentCodeDialog::RemoveAsked, this, &TfmClassroom::do_AskRemove);
    }
    Dialog->Show(*View);
    Dialog->show();
    Dialog->raise();
    return Dialog;
}

void TfmClassroom::SendMessageTo(const std::string &AId, const std::string &AText)
{
    const int Sent = FTeacher.SendMessage(AId, AText);
    // The teacher's count chooses the text: below zero means too long, zero means nobody got it,
    // and a positive number is reported as the number of students reached.
    do_Status(Sent < 0    ? GetLanguageString("ClassTooLong")
              : Sent == 0 ? GetLanguageString("ClassNotSent")
                          : FillPlaces(GetLanguageString("ClassSentTo"), {std::to_string(Sent)}));
}

void TfmClassroom::SendStarterFile(const std::string &AId, const std::string &AFileName)
{
    const TEditorFile::TResult File = TEditorFile::Read(AFileName);
    // An unreadable file is reported by name and nothing is sent.
    if (File.Problem != TEditorFile::TProblem::None) {
        do_Status(FillPlaces(GetLanguageString("ClassStarterUnreadable"), {AFileName}));
        return;
    }
    // Files over TClassLimits::MaxFile are refused before anything is sent.
    if (File.Text.size() > static_cast<std::size_t>(TClassLimits::MaxFile)) {
        do_Status(GetLanguageString("ClassStarterTooLarge"));
        return;
    }
    const int Sent =
        FTeacher.SendStarter(AId, QFileInfo(QString::fromStdString(AFileName)).fileName().toStdString(), File.Text);
    do_Status(Sent < 0    ? GetLanguageString("ClassStarterTooLarge")
              : Sent == 0 ? GetLanguageString("ClassNotSent")
                          : FillPlaces(GetLanguageString("ClassSentTo"), {std::to_string(Sent)}));
}

void TfmClassroom::CollectInto(const std::string &AFolder)
{
    const std::vector<TStudentView> Students = FTeacher.Students();
    // The status line shows how many online students are being asked. The outcome arrives through
    // the teacher's Collected signal, connected in the constructor.
    const auto Online =
        std::count_if(Students.begin(), Students.end(), [](const TStudentView &V) { return V.Online && !V.Removed; });
    do_Status(FillPlaces(GetLanguageString("ClassCollecting"), {std::to_string(Online)}));
    FTeacher.Collect(AFolder);
}

void TfmClassroom::SaveTo(const std::string &AFileName)
{
    // The same file name is reported whether saving worked or failed.
    do_Status(FillPlaces(GetLanguageString(FTeacher.Save(AFileName) ? "ClassSaved" : "ClassSaveFailed"), {AFileName}));
}

void TfmClassroom::do_AskMessage(const std::string &AId)
{
    // An empty id, or an id the teacher does not know, gets the class-wide prompt; a known student
    // gets a prompt that names them.
    const TStudentView *View = AId.empty() ? nullptr : FTeacher.Student(AId);
    const std::string Ask =
        View ? FillPlaces(GetLanguageString("ClassMessageOneAsk"), {View->Name}) : GetLanguageString("ClassMessageAsk");
    bool Given = false;
    const QString Message = QInputDialog::getMultiLineText(this, windowTitle(), Text(Ask), {}, &Given);
    // Cancelled or blank messages are dropped. A message is sent as typed, without trimming.
    if (Given && !Message.trimmed().isEmpty())
        SendMessageTo(AId, Message.toStdString());
}

void TfmClassroom::do_AskStarter(const std::string &AId)
{
    // The filter offers Python files first and all files second. A cancelled dialog gives an empty
    // name and sends nothing.
    const QString File = QFileDialog::getOpenFileName(this, Word("ClassChooseStarter"), {}, "Python (*.py);;* (*)");
    if (!File.isEmpty())
        SendStarterFile(AId, File.toStdString());
}

void TfmClassroom::do_AskRemove(const std::string &AId)
{
    const TStudentView *View = FTeacher.Student(AId);
    if (!View)
        return;
    if (QMessageBox::question(this, windowTitle(), Text(FillPlaces(GetLanguageString("ClassRemoveAsk"), {View->Name})))
        != QMessageBox::Yes)
        return;
    // The student's open code dialog is closed before the teacher removes them.
    if (const auto Opened = FOpened.find(AId); Opened != FOpened.end())
        Opened->second->close();
    FTeacher.Remove(AId);
}

void TfmClassroom::do_AskCollect()
{
    const QString Folder = QFileDialog::getExistingDirectory(
        this, Word("ClassChooseFolder"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (!Folder.isEmpty())
        CollectInto(Folder.toStdString());
}

void TfmClassroom::do_AskSave()
{
    const QString File = QFileDialog::getSaveFileName(
        this, Word("ClassSave"), Text(SavedClassFile(FTeacher.ClassName())), "VemtoCODE (*.vclass)");
    if (!File.isEmpty())
        SaveTo(File.toStdString());
}

void TfmClassroom::End()
{
    // FEnded is set before closing, so closeEvent skips the question.
    FEnded = true;
    for (auto &[Id, Dialog] : FOpened)
        Dialog->close();
    close();
}

bool TfmClassroom::do_AskEnd()
{
    return QMessageBox::question(this, windowTitle(), Word("ClassEndAsk")) == QMessageBox::Yes;
}

void TfmClassroom::closeEvent(QCloseEvent *AEvent)
{
    // A close is ignored only when the class has not been ended and the teacher says no. Both the
    // End path and a confirmed close emit Ended, and FEnded is set so a later close does not ask
    // again.
    if (!FEnded && !do_AskEnd()) {
        AEvent->ignore();
        return;
    }
    FEnded = true;
    AEvent->accept();
    emit Ended();
}
