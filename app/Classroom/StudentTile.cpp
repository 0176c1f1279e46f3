/*
 * A fixed-size clickable tile summing up one student from a TStudentView: the name with an online
 * mark, the board with whether a program runs, the last error with an explanation, and the last
 * output lines. BoardLine and ErrorLine are static, so the code dialog builds the same lines. The
 * tile's border and background follow online state and error. A left-button release emits Opened
 * with the tile's id, and the owner opens that student.
 */
#include "app/Classroom/StudentTile.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <map>
#include <vector>

#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "skin/SkinPainter.h"
#include "virtualboard/VirtualBoard.h"

namespace {

// What each Python error usually means, in the interface language: the lessons' own words.
std::string Explanation(const std::string &AErrorName)
{
    // The table is rebuilt only when the interface language changes; each line splits at its first
    // '=', so "NameError=text" gives the key NameError, lines without '=' are skipped and a later
    // duplicate key wins.
    static std::string Language;
    static std::map<std::string, std::string> Explained;
    if (Language != GetLanguage("English")) {
        Language = GetLanguage("English");
        Explained.clear();
        std::vector<std::string> Lines;
        ReadLanguageSection(Language, "PythonErrors", Lines);
        for (const std::string &Line : Lines) {
            const auto Equals = Line.find('=');
            if (Equals != std::string::npos)
                Explained[Line.substr(0, Equals)] = Line.substr(Equals + 1);
        }
    }
    const auto Found = Explained.find(AErrorName);
    // An unknown error name gives an empty text, and ErrorLine then adds no second line.
    return Found == Explained.end() ? std::string() : Found->second;
}

QLabel *NewLine(QWidget *AParent, const char *AName)
{
    auto *Label = new QLabel(AParent);
    Label->setObjectName(AName);
    // Plain text keeps names and output typed by students from being read as rich text.
    Label->setTextFormat(Qt::PlainText);
    Label->setWordWrap(true);
    return Label;
}

} // namespace

TStudentTile::TStudentTile(const std::string &AId, QWidget *AParent) : QFrame(AParent), FId(AId)
{
    setObjectName("StudentTile");
    setFixedSize(TileWidth, TileHeight);
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    auto *Lines = new QVBoxLayout(this);
    Lines->setContentsMargins(8, 6, 8, 6);
    Lines->setSpacing(3);
    FlbName = NewLine(this, "lbName");
    QFont Bold = FlbName->font();
    Bold.setBold(true);
    Bold.setPointSize(Bold.pointSize() + 2);
    FlbName->setFont(Bold);
    FlbName->setWordWrap(false);
    FlbBoard = NewLine(this, "lbBoard");
    FlbError = NewLine(this, "lbError");
    FlbOutput = NewLine(this, "lbOutput");
    FlbOutput->setFont(TSkinPainter::CodeFont(9));
    FlbOutput->setWordWrap(false);
    for (QLabel *Label : {FlbName, FlbBoard, FlbError, FlbOutput})
        Lines->addWidget(Label);
    Lines->addStretch(1);
}

std::string TStudentTile::BoardLine(const TStudentView &AView)
{
    // A student with no board connected gets only the no-board text.
    if (!AView.BoardConnected)
        return GetLanguageString("ClassNoBoard");
    // The board counts as virtual when flagged or when its port is a virtual one; otherwise its
    // port name is shown, followed by the type and, if known, the version.
    std::string Line = AView.BoardVirtual || TVirtualBoard::IsVirtualPort(AView.BoardPort)
                           ? GetLanguageString("ClassVirtualBoard")
                           : AView.BoardPort;
    if (!AView.BoardType.empty())
        Line += " · " + AView.BoardType + (AView.BoardVersion.empty() ? "" : " " + AView.BoardVersion);
    return Line;
}

std::string TStudentTile::ErrorLine(const TStudentView &AView)
{
    if (!AView.HasError)
        return GetLanguageString("ClassNoError");
    // A positive line number selects the ClassErrorAt text with line, name and message; 0 or less
    // selects ClassErrorNoLine without the line.
    std::string Line = AView.ErrorLine > 0
                           ? FillPlaces(GetLanguageString("ClassErrorAt"),
                                        {std::to_string(AView.ErrorLine), AView.ErrorName, AView.ErrorMessage})
                           : FillPlaces(GetLanguageString("ClassErrorNoLine"), {AView.ErrorName, AView.ErrorMessage});
    const std::string Explained = Explanation(AView.ErrorName);
    return Explained.empty() ? Line : Line + "\n" + Explained;
}

void TStudentTile::Show(const TStudentView &AView)
{
    const QString Dot = AView.Online ? QStringLiteral("● ") : QStringLiteral("○ ");
    QString Name = Dot + QString::fromStdString(AView.Name);
    if (!AView.Online)
        Name += " (" + QString::fromStdString(GetLanguageString("ClassOffline")) + ")";
    FlbName->setText(Name);
    FlbBoard->setText(QString::fromStdString(BoardLine(AView) + " · "
                                             + GetLanguageString(AView.Running ? "ClassRunning" : "ClassNotRunning")));
    FlbError->setText(QString::fromStdString(ErrorLine(AView)));
    FlbError->setStyleSheet(AView.HasError ? "color: #b3261e;" : "color: #5f6368;");
    QStringList Output;
    const auto Shown = std::min<std::size_t>(AView.Output.size(), ShownOutputLines);
    for (auto Line = AView.Output.end() - static_cast<std::ptrdiff_t>(Shown); Line != AView.Output.end(); ++Line)
        Output << QString::fromStdString(*Line);
    FlbOutput->setText(Output.join('\n'));
    FlbOutput->setVisible(!Output.isEmpty());
    // Offline decides the border before an error does, so an offline student with an error still
    // gets the offline border.
    const char *Border = !AView.Online ? "#b0b0b0" : AView.HasError ? "#b3261e" : "#1f6f43";
    setStyleSheet(QString("TStudentTile { background: %1; border: 2px solid %2; border-radius: 6px; }")
                      .arg(AView.Online ? "white" : "#ececec", Border));
}

QString TStudentTile::Text() const
{
    // All four labels are joined even when the output label is hidden, so no output leaves an
    // empty last line.
    return QStringList{FlbName->text(), FlbBoard->text(), FlbError->text(), FlbOutput->text()}.join('\n');
}

void TStudentTile::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton)
        emit Opened(FId);
    // The base handler runs for every button, not only the left one.
    QFrame::mouseReleaseEvent(AEvent);
}
