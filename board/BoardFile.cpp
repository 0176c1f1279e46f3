#include "board/BoardFile.h"

#include "board/BoardCode.h"
#include "board/Deflate.h"
#include "support/ZunaLibBase.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace {

// Reads the file in pieces; "t" asks for text records, which only firmware that refuses bad
// UTF-8 can tell apart from binary pieces. A character cut at a piece's end waits for the next.
// Firmware that can deflate sends pieces of CompressedReadSize bytes, each deflated where that
// is shorter in base64 than the piece itself, else in base64 as it is.
const char *const ReadFunction = R"PY(def _vemto_read(n, t):
    import ubinascii
    try:
        str(b'\xff', 'utf-8')
        t = False
    except:
        pass
    try:
        import deflate, io
        deflate.DeflateIO(io.BytesIO(), deflate.ZLIB, %WBITS%).write(b'')
        q = True
    except:
        q = False
    f = open(n, 'rb')
    r = b''
    z = 0
    c = 0
    while True:
        d = f.read(%ZSIZE% if q else %SIZE%)
        if q and d:
            o = io.BytesIO()
            w = deflate.DeflateIO(o, deflate.ZLIB, %WBITS%)
            w.write(d)
            w.close()
            p = o.getvalue()
            if 4 * len(p) < 3 * len(d):
                print('Z' + str(ubinascii.b2a_base64(p), 'ascii').strip())
            else:
                print('B' + str(ubinascii.b2a_base64(d), 'ascii').strip())
            z += len(d)
            c += sum(d)
            continue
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
        case '\\':
            Text += '\\';
            break;
        case 'r':
            Text += '\r';
            break;
        case 'n':
            Text += '\n';
            break;
        case '0':
            Text += '\0';
            break;
        case '4':
            Text += '\x04';
            break;
        case 'b':
            Text += '\b';
            break;
        default:
            return std::nullopt;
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

std::string TBoardFile::InflaterProbe()
{
    return "for _vemto_m in ('deflate', 'uzlib', 'zlib'):\n"
           " try:\n"
           "  __import__(_vemto_m)\n"
           "  print(_vemto_m)\n"
           "  break\n"
           " except ImportError:\n"
           "  pass\n"
           "del _vemto_m\n";
}

TBoardFile::TInflater TBoardFile::InflaterFrom(const std::string &AOutput)
{
    const std::string Name = Trim(AOutput);
    if (Name == "deflate")
        return ifDeflate;
    if (Name == "uzlib")
        return ifUzlib;
    if (Name == "zlib")
        return ifZlib;
    return ifNone;
}

namespace {

// Board code that makes _vemto_inflate() give the data of a zlib stream.
std::string DefineInflate(TBoardFile::TInflater AInflater)
{
    switch (AInflater) {
    case TBoardFile::ifDeflate:
        return "def _vemto_inflate(d):\n"
               "    import deflate, io\n"
               "    return deflate.DeflateIO(io.BytesIO(d), deflate.ZLIB).read()\n";
    case TBoardFile::ifUzlib:
        return "from uzlib import decompress as _vemto_inflate\n";
    case TBoardFile::ifZlib:
        return "from zlib import decompress as _vemto_inflate\n";
    default:
        return {};
    }
}

// A piece of the files as the board gets it: deflated where that makes the program shorter,
// else its raw bytes.
std::string PieceLiteral(const std::string &APiece, bool ACompress)
{
    std::string Literal = TBoardCode::RawBytesLiteral(APiece);
    if (ACompress) {
        std::string Inflated = "_vemto_inflate(" + TBoardCode::RawBytesLiteral(TDeflate::Compress(APiece)) + ")";
        if (Inflated.size() < Literal.size())
            Literal = std::move(Inflated);
    }
    return Literal;
}

// _vemto_end(f, n) closes a file written under its temporary name, gives it its name and says
// so with the marker; _vemto_save(n, d) writes a whole file in one go between the markers.
std::string SaveFunctions()
{
    return "def _vemto_end(f, n):\n f.close()\n" + TBoardCode::ReplaceFile("n + '.tmp'", "n", " ")
           + " print(\"### System.End.Upload\")\n"
             "def _vemto_save(n, d):\n print(\"### System.Start.Upload: \" + n)\n f = open(n + '.tmp', 'wb')\n"
             " f.write(d)\n _vemto_end(f, n)\n";
}

// The part [AFrom, ATo) of the piece held in _vemto_d, of ASize bytes.
std::string Slice(std::size_t AFrom, std::size_t ATo, std::size_t ASize)
{
    if (AFrom == 0 && ATo == ASize)
        return "_vemto_d";
    return "_vemto_d[" + (AFrom == 0 ? std::string() : std::to_string(AFrom)) + ":"
           + (ATo == ASize ? std::string() : std::to_string(ATo)) + "]";
}

} // namespace

// The files go one after the other as one stream of bytes, cut into pieces of PieceSize, so
// that small files share a piece and deflate together. Each piece is held in _vemto_d while
// the files it holds are written from it: a file within one piece in one call, a larger one
// opened in its first piece and ended in its last.
std::vector<std::string> TBoardFile::SavePrograms(const TFiles &AFiles, TInflater AInflater)
{
    const std::string Define = DefineInflate(AInflater);
    std::string Stream;
    for (const auto &[Name, Data] : AFiles)
        Stream += Data;
    std::vector<std::string> Statements{Define + SaveFunctions()};
    std::size_t FileStart = 0;
    // The piece held in _vemto_d: where it starts in the stream and where it ends.
    std::size_t PieceStart = 0, PieceEnd = 0;
    bool Opened = false;
    for (const auto &[Name, Data] : AFiles) {
        const std::string Literal = TBoardCode::PythonString(Name);
        const std::size_t FileEnd = FileStart + Data.size();
        if (Data.empty())
            Statements.push_back("_vemto_save(" + Literal + ", b'')\n");
        for (std::size_t At = FileStart; At < FileEnd;) {
            if (At >= PieceEnd) {
                PieceStart = At;
                PieceEnd = std::min(At + PieceSize, Stream.size());
                Statements.push_back("_vemto_d = "
                                     + PieceLiteral(Stream.substr(PieceStart, PieceEnd - PieceStart), !Define.empty())
                                     + "\n");
            }
            const std::size_t To = std::min(FileEnd, PieceEnd);
            const std::string Part = Slice(At - PieceStart, To - PieceStart, PieceEnd - PieceStart);
            if (At == FileStart && To == FileEnd) {
                Statements.push_back("_vemto_save(" + Literal + ", " + Part + ")\n");
            } else {
                std::string Statement;
                if (At == FileStart)
                    Statement = "print(" + TBoardCode::PythonString("### System.Start.Upload: " + Name, '"')
                                + ")\n_vemto_file = open(" + TBoardCode::PythonString(TBoardCode::TemporaryName(Name))
                                + ", 'wb')\n";
                Statement += "_vemto_file.write(" + Part + ")\n";
                if (To == FileEnd)
                    Statement += "_vemto_end(_vemto_file, " + Literal + ")\n";
                Statements.push_back(Statement);
                Opened = true;
            }
            At = To;
        }
        FileStart = FileEnd;
    }
    Statements.push_back(std::string("del _vemto_end, _vemto_save") + (Opened ? ", _vemto_file" : "")
                         + (Stream.empty() ? "" : ", _vemto_d") + (Define.empty() ? "" : ", _vemto_inflate") + "\n");
    std::vector<std::string> Programs{std::string()};
    for (const std::string &Statement : Statements) {
        if (!Programs.back().empty() && Programs.back().size() + Statement.size() > ProgramSize)
            Programs.emplace_back();
        Programs.back() += Statement;
    }
    return Programs;
}

std::string TBoardFile::ReadProgram(const std::string &AFilename, bool AAsText)
{
    std::string Function = ReadFunction;
    const auto Fill = [&](const std::string &AName, std::size_t AValue) {
        for (auto At = Function.find(AName); At != std::string::npos; At = Function.find(AName))
            Function.replace(At, AName.size(), std::to_string(AValue));
    };
    Fill("%SIZE%", ReadSize);
    Fill("%ZSIZE%", CompressedReadSize);
    Fill("%WBITS%", TDeflate::WindowBits);
    return Function + "_vemto_read(" + TBoardCode::PythonString(AFilename) + ", " + (AAsText ? "True" : "False")
           + ")\ndel _vemto_read\n";
}

std::optional<std::string> TBoardFile::Decode(const std::string &AOutput, TDecodeProblem *AProblem)
{
    if (AProblem)
        *AProblem = dpIncomplete;
    std::string Data;
    for (std::string Line : SplitLines(AOutput)) {
        if (Data.size() > MaxFileBytes) {
            if (AProblem)
                *AProblem = dpTooLarge;
            return std::nullopt;
        }
        std::erase(Line, '\r');
        if (Line.empty())
            continue;
        const std::string Rest = Line.substr(1);
        if (Line[0] == 'T') {
            const std::optional<std::string> Text = Unescape(Rest);
            if (!Text)
                return std::nullopt;
            Data += *Text;
        } else if (Line[0] == 'B' || Line[0] == 'Z') {
            const auto Result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(Rest),
                                                               QByteArray::AbortOnBase64DecodingErrors);
            if (!Result)
                return std::nullopt;
            if (Line[0] == 'B') {
                Data += Result.decoded.toStdString();
            } else {
                const std::optional<std::string> Piece =
                    TDeflate::Inflate(Result.decoded.toStdString(), CompressedReadSize);
                if (!Piece)
                    return std::nullopt;
                Data += *Piece;
            }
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
