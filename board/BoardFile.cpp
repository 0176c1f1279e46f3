#include "board/BoardFile.h"

#include "board/BoardCode.h"
#include "support/ZunaLibBase.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace {

// Reads the file in pieces; "t" asks for text records, which only firmware that refuses bad
// UTF-8 can tell apart from binary pieces. A character cut at a piece's end waits for the next.
const char *const ReadFunction = R"PY(def _vemto_read(n, t):
    import ubinascii
    try:
        str(b'\xff', 'utf-8')
        t = False
    except:
        pass
    f = open(n, 'rb')
    r = b''
    z = 0
    c = 0
    while True:
        d = f.read(%SIZE%)
        b = r + d
        if not b:
            break
        r = b''
        s = None
        if t:
            for k in range(min(4, len(b) + 1) if d else 1):
                try:
                    s = str(b[:len(b) - k], 'utf-8')
                    r = b[len(b) - k:]
                    b = b[:len(b) - k]
                    break
                except:
                    pass
        if not b:
            continue
        if s is None:
            print('B' + str(ubinascii.b2a_base64(b), 'ascii').strip())
        else:
            print('T' + s.replace('\\', '\\\\').replace('\r', '\\r').replace('\n', '\\n').replace('\x00', '\\0').replace('\x04', '\\4').replace('\x08', '\\b'))
        z += len(b)
        c += sum(b)
    f.close()
    print('E%d %d' % (z, c))
)PY";

} // namespace

std::optional<std::string> TBoardFile::Unescape(const std::string &ARecord)
{
    std::string Text;
    for (std::size_t At = 0; At < ARecord.size(); ++At) {
        if (ARecord[At] != '\\') {
            Text += ARecord[At];
            continue;
        }
        if (++At == ARecord.size())
            return std::nullopt;
        switch (ARecord[At]) {
        case '\\': Text += '\\'; break;
        case 'r': Text += '\r'; break;
        case 'n': Text += '\n'; break;
        case '0': Text += '\0'; break;
        case '4': Text += '\x04'; break;
        case 'b': Text += '\b'; break;
        default: return std::nullopt;
        }
    }
    return Text;
}

namespace {

bool ParseNumber(const std::string &AText, std::uint64_t &ANumber)
{
    const auto [End, Error] = std::from_chars(AText.data(), AText.data() + AText.size(), ANumber);
    return Error == std::errc() && End == AText.data() + AText.size() && !AText.empty();
}

} // namespace

std::vector<std::string> TBoardFile::SavePrograms(const std::string &AFilename, const std::string &AData)
{
    const std::string Temporary = TBoardCode::PythonString(TBoardCode::TemporaryName(AFilename));
    std::vector<std::string> Programs{"print(" + TBoardCode::PythonString("### System.Start.Upload: " + AFilename, '"')
                                      + ")\n_vemto_file = open(" + Temporary + ", 'wb')\n"};
    for (std::size_t Start = 0, End = 0; Start < AData.size(); Start = End) {
        End = std::min(Start + PieceSize, AData.size());
        // A piece ends on a whole character, so that it stays text where the file is text.
        for (int Back = 0; Back < 3 && End < AData.size() && End > Start + 1
                           && (static_cast<unsigned char>(AData[End]) & 0xC0) == 0x80;
             ++Back)
            --End;
        const std::string Write = "_vemto_file.write(" + TBoardCode::DataLiteral(AData.substr(Start, End - Start), false) + ")\n";
        if (Start == 0)
            Programs.back() += Write;
        else
            Programs.push_back(Write);
    }
    Programs.back() += "_vemto_file.close()\ndel _vemto_file\n" + TBoardCode::ReplaceFile(AFilename)
                       + "print(\"### System.End.Upload\")\n";
    return Programs;
}

std::string TBoardFile::ReadProgram(const std::string &AFilename, bool AAsText)
{
    std::string Function = ReadFunction;
    Function.replace(Function.find("%SIZE%"), 6, std::to_string(ReadSize));
    return Function + "_vemto_read(" + TBoardCode::PythonString(AFilename) + ", " + (AAsText ? "True" : "False")
           + ")\ndel _vemto_read\n";
}

std::optional<std::string> TBoardFile::Decode(const std::string &AOutput)
{
    std::string Data;
    for (std::string Line : SplitLines(AOutput)) {
        std::erase(Line, '\r');
        if (Line.empty())
            continue;
        const std::string Rest = Line.substr(1);
        if (Line[0] == 'T') {
            const std::optional<std::string> Text = Unescape(Rest);
            if (!Text)
                return std::nullopt;
            Data += *Text;
        } else if (Line[0] == 'B') {
            const auto Result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(Rest),
                                                               QByteArray::AbortOnBase64DecodingErrors);
            if (!Result)
                return std::nullopt;
            Data += Result.decoded.toStdString();
        } else if (Line[0] == 'E') {
            const std::size_t Blank = Rest.find(' ');
            std::uint64_t Length = 0, Sum = 0, Counted = 0;
            if (Blank == std::string::npos || !ParseNumber(Rest.substr(0, Blank), Length)
                || !ParseNumber(Rest.substr(Blank + 1), Sum))
                return std::nullopt;
            for (const char Char : Data)
                Counted += static_cast<unsigned char>(Char);
            if (Length != Data.size() || Sum != Counted)
                return std::nullopt;
            return Data;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}
