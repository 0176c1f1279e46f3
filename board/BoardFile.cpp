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

// The call that writes one piece: deflated where that makes the program shorter.
std::string WritePiece(const std::string &APiece, bool ACompress)
{
    std::string Literal = TBoardCode::DataLiteral(APiece, false);
    if (ACompress) {
        std::string Inflated = "_vemto_inflate(" + TBoardCode::RawBytesLiteral(TDeflate::Compress(APiece)) + ")";
        if (Inflated.size() < Literal.size())
            Literal = std::move(Inflated);
    }
    return "_vemto_file.write(" + Literal + ")\n";
}

} // namespace

// The programs of a save share a function that ends a file: it closes it, gives it its name
// and says so with the marker.
std::vector<std::string> TBoardFile::SavePrograms(const TFiles &AFiles, TInflater AInflater)
{
    const std::string Define = DefineInflate(AInflater);
    std::vector<std::string> Statements{Define + "def _vemto_end(f, n):\n    f.close()\n"
                                        + TBoardCode::ReplaceFile("n + '.tmp'", "n", "    ")
                                        + "    print(\"### System.End.Upload\")\n"};
    for (const auto &[Name, Data] : AFiles) {
        const std::string Literal = TBoardCode::PythonString(Name);
        Statements.push_back("print(" + TBoardCode::PythonString("### System.Start.Upload: " + Name, '"')
                             + ")\n_vemto_file = open(" + TBoardCode::PythonString(TBoardCode::TemporaryName(Name)) + ", 'wb')\n");
        for (std::size_t Start = 0, End = 0; Start < Data.size(); Start = End) {
            End = std::min(Start + PieceSize, Data.size());
            // A piece ends on a whole character, so that it stays text where the file is text.
            for (int Back = 0; Back < 3 && End < Data.size() && End > Start + 1
                               && (static_cast<unsigned char>(Data[End]) & 0xC0) == 0x80;
                 ++Back)
                --End;
            Statements.push_back(WritePiece(Data.substr(Start, End - Start), !Define.empty()));
        }
        Statements.push_back("_vemto_end(_vemto_file, " + Literal + ")\n");
    }
    Statements.push_back(std::string("del _vemto_end, _vemto_file\n") + (Define.empty() ? "" : "del _vemto_inflate\n"));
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
        } else if (Line[0] == 'B' || Line[0] == 'Z') {
            const auto Result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(Rest),
                                                               QByteArray::AbortOnBase64DecodingErrors);
            if (!Result)
                return std::nullopt;
            if (Line[0] == 'B') {
                Data += Result.decoded.toStdString();
            } else {
                const std::optional<std::string> Piece = TDeflate::Inflate(Result.decoded.toStdString(), CompressedReadSize);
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
