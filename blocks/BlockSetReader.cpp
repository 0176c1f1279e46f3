/*
 * Reads a block-set file from disk or the web, refusing anything over MaxFileSize, strips a UTF-8
 * byte-order mark and hands the text to ReadText. ReadText splits the text into object spans and
 * checks each one in file order. It keeps the sound definitions, and each fault becomes one
 * problem phrase naming the block by number and title. Message joins the problems into one text,
 * which says the set failed when the file could not be used or no definition survived.
 */
#include "blocks/BlockSetReader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

#include "blocks/JsonUtils.h"
#include "core/Disk.h"
#include "core/MultiLanguage.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

namespace {

const std::string CUtf8Bom = "\xEF\xBB\xBF";

bool IsWebAddress(const std::string &AName)
{
    const QString Scheme = QUrl(QString::fromStdString(AName)).scheme().toLower();
    // Only http and https count as web addresses; anything else is read as a local path.
    return Scheme == "http" || Scheme == "https";
}

bool HasMember(const TJsonData &AJsonData, const std::string &AName)
{
    // Looks at member names, so a member present with an empty value still counts.
    for (int Index = 0; Index < AJsonData.Count(); ++Index)
        if (AJsonData.Names(Index) == AName)
            return true;
    return false;
}

// A file size as people read it: "3.2 MB".
std::string SizeText(std::int64_t ABytes)
{
    // 1,572,864 bytes gives "1.5 MB": binary megabytes with one decimal.
    return QString::number(static_cast<double>(ABytes) / (1024.0 * 1024.0), 'f', 1).toStdString() + " MB";
}

// The line and column (both from 1, columns in characters) of a byte offset in AText.
std::pair<int, int> LineAndColumn(const std::string &AText, std::size_t AOffset)
{
    int Line = 1;
    int Column = 1;
    for (std::size_t At = 0; At < AOffset && At < AText.size(); ++At) {
        const auto Byte = static_cast<unsigned char>(AText[At]);
        if (Byte == '\n') {
            ++Line;
            Column = 1;
        } else if ((Byte & 0xC0) != 0x80) {
            ++Column;
        }
    }
    return {Line, Column};
}

// The title of a definition that cannot be read as a whole, when its "Title" can be.
std::string TitleIn(const std::string &ARawObject)
{
    // Matches the first "Title" string with its escapes kept, so an escaped quote does not end it.
    static const QRegularExpression Title(R"re("Title"\s*:\s*"((?:[^"\\]|\\.)*)")re");
    const QRegularExpressionMatch Match = Title.match(QString::fromStdString(ARawObject));
    if (!Match.hasMatch())
        return "";
    // The captured text is wrapped in a small JSON object so that the JSON reader undoes its
    // escapes.
    return TJsonData("{\"t\":\"" + Match.captured(1).toStdString() + "\"}").Values("t");
}

} // namespace

int TBlockSetReader::KindOf(const TJsonData &AJsonData)
{
    // Checking Values first keeps a missing or empty Type away from Integers.
    if (!AJsonData.HasObject() || AJsonData.Values("Type").empty())
        return -1;
    try {
        // A number outside 0..4, such as 5 or -3, gives -1 like a Type that Integers throws on.
        const int Type = AJsonData.Integers("Type");
        return Type >= 0 && Type <= 4 ? Type : -1;
    } catch (const std::exception &) {
        return -1;
    }
}

bool TBlockSetReader::ReadFile(const std::string &AFileName)
{
    FDefinitions.clear();
    FProblems.clear();
    // Stays set until the text is read, so every early return reports the set as failed.
    FFailed = true;
    std::string Text;
    if (IsWebAddress(AFileName)) {
        try {
            Text = ReadContent(AFileName);
        } catch (const std::exception &E) {
            DebugOutput("TBlockSetReader.ReadFile - " + std::string(E.what()));
            FProblems.push_back(FillPlaces(GetLanguageString("BlockSetNoFile"), {AFileName}));
            return false;
        }
        // A download can only be measured once it has been read in full.
        if (static_cast<std::int64_t>(Text.size()) > MaxFileSize) {
            FProblems.push_back(
                FillPlaces(GetLanguageString("BlockSetTooLarge"), {SizeText(static_cast<std::int64_t>(Text.size()))}));
            // Too large still answers true: the file exists, and FFailed stays set, so the message
            // says it failed.
            return true;
        }
    } else {
        QFile File(QString::fromStdString(AFileName));
        if (!File.exists()) {
            FProblems.push_back(FillPlaces(GetLanguageString("BlockSetNoFile"), {AFileName}));
            return false;
        }
        // The size decides before a byte is read, so a huge file costs neither time nor memory.
        if (File.size() > MaxFileSize) {
            FProblems.push_back(FillPlaces(GetLanguageString("BlockSetTooLarge"), {SizeText(File.size())}));
            return true;
        }
        if (!File.open(QIODevice::ReadOnly)) {
            DebugOutput("TBlockSetReader.ReadFile - " + File.errorString().toStdString() + " (" + AFileName + ")");
            FProblems.push_back(FillPlaces(GetLanguageString("BlockSetUnreadable"), {AFileName}));
            return true;
        }
        // A file that grew since its size was asked is still read no further than the limit.
        const QByteArray Bytes = File.read(MaxFileSize + 1);
        // With the limit at 1,048,576 the read asks for 1,048,577 bytes; getting them all means
        // the file is over the limit.
        if (Bytes.size() > MaxFileSize) {
            FProblems.push_back(FillPlaces(GetLanguageString("BlockSetTooLarge"), {SizeText(Bytes.size())}));
            return true;
        }
        Text = Bytes.toStdString();
    }
    // A leading byte-order mark would otherwise stand before the first object.
    if (Text.compare(0, CUtf8Bom.size(), CUtf8Bom) == 0)
        Text.erase(0, CUtf8Bom.size());
    ReadText(Text);
    return true;
}

void TBlockSetReader::ReadText(const std::string &AText)
{
    // Cleared again, since ReadText can also be called on its own.
    FDefinitions.clear();
    FProblems.clear();
    std::vector<std::string> Objects;
    std::vector<TphpArrayToStringList::TSpan> Spans;
    TphpArrayToStringList Splitter;
    Splitter.StringToStringList(AText, Objects, Spans);
    for (std::size_t Index = 0; Index < Objects.size(); ++Index)
        do_CheckObject(static_cast<int>(Index) + 1, AText, Spans[Index].First, Spans[Index].Last, Objects[Index]);
    // Text left open at the end is reported as one more block, numbered after the complete ones,
    // with its title when one can be found.
    if (const std::optional<std::size_t> Start = Splitter.Unfinished())
        do_AddBlockProblem(static_cast<int>(Objects.size()) + 1, TitleIn(AText.substr(*Start)),
                           GetLanguageString("BlockCutOff"));
    // An empty set is reported only when nothing else was said about it.
    if (Objects.empty() && FProblems.empty())
        FProblems.push_back(GetLanguageString("BlockSetEmpty"));
    // The text was read but a set with no usable block still counts as failed.
    FFailed = FDefinitions.empty();
}

void TBlockSetReader::do_CheckObject(int ANumber, const std::string &AText, std::size_t AFirst, std::size_t ALast,
                                     const std::string &AObject)
{
    // Raw is the object's exact text in the file, used for the error position and the title.
    const std::string Raw = AText.substr(AFirst, ALast - AFirst + 1);
    TJsonData Definition(AObject);
    if (!Definition.HasObject()) {
        QJsonParseError Error{};
        // Parsed again only to learn where it breaks; the document itself is thrown away.
        QJsonDocument::fromJson(QByteArray::fromStdString(Raw), &Error);
        // The reader's offset lies just past the character it could not take; that character is named.
        const std::size_t At = AFirst
                               + (Error.error == QJsonParseError::NoError || Error.offset <= 0
                                      ? 0
                                      : static_cast<std::size_t>(Error.offset - 1));
        // If Raw starts at byte 120 and the parser reports offset 8, the error is placed at byte
        // 127.
        const auto [Line, Column] = LineAndColumn(AText, At);
        do_AddBlockProblem(
            ANumber, TitleIn(Raw),
            FillPlaces(GetLanguageString("BlockJsonError"), {std::to_string(Line), std::to_string(Column)}));
        return;
    }
    const std::string Title = Definition.Values("Title");
    if (!HasMember(Definition, "Type")) {
        do_AddBlockProblem(ANumber, Title, GetLanguageString("BlockNoType"));
        return;
    }
    // Type is present but names no kind, so its text goes into the phrase.
    const int Kind = KindOf(Definition);
    if (Kind < 0) {
        do_AddBlockProblem(ANumber, Title,
                           FillPlaces(GetLanguageString("BlockUnknownType"), {Definition.Values("Type")}));
        return;
    }
    // A missing or blank title is noted but the block is still kept.
    if (!HasMember(Definition, "Title") || Trim(Title).empty())
        do_AddBlockProblem(ANumber, Title, GetLanguageString("BlockNoTitle"));
    // A condition or a loop without its header line would make the whole program fail.
    const bool NeedsHeader = Kind >= 2;
    // Kinds 2 and up are dropped when Codes is missing or blank.
    if (NeedsHeader && Trim(Definition.Values("Codes")).empty()) {
        do_AddBlockProblem(ANumber, Title, GetLanguageString("BlockNoCodesLeftOut"));
        return;
    }
    // Only kinds 0 and 1 can get here without Codes; they are kept and just noted.
    if (!HasMember(Definition, "Codes"))
        do_AddBlockProblem(ANumber, Title, GetLanguageString("BlockNoCodes"));
    FDefinitions.push_back(std::move(Definition));
}

void TBlockSetReader::do_AddBlockProblem(int ANumber, const std::string &ATitle, const std::string &AProblem)
{
    // A blank title leaves only the number; otherwise the block is named by number and title.
    const std::string Block =
        Trim(ATitle).empty() ? FillPlaces(GetLanguageString("BlockNumbered"), {std::to_string(ANumber)})
                             : FillPlaces(GetLanguageString("BlockNumberedTitled"), {std::to_string(ANumber), ATitle});
    FProblems.push_back(Block + ": " + AProblem);
}

std::string TBlockSetReader::Message(const std::string &ASetName) const
{
    if (FProblems.empty())
        return "";
    std::string Problems;
    for (const std::string &Problem : FProblems)
        Problems += (Problems.empty() ? "" : "; ") + Problem;
    if (FFailed)
        return FillPlaces(GetLanguageString("BlockSetFailed"), {ASetName, Problems});
    return FillPlaces(GetLanguageString("BlockSetProblems"), {ASetName, Problems});
}
