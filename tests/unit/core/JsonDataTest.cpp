/*
 * Tests TJsonData, a JSON object record read and written by member name, with getters that convert
 * text and numbers. Also tested are its strict parser, its text writer, file save and load, and
 * the helpers that turn "name=value/..." commands into records. Most tests run a table of cases in
 * a loop and stream the input into each failure message. The rules checked include these:
 * replacing a member moves it to the end, Text always parses again, ExactText keeps every
 * backslash, numeric getters throw invalid_argument on values they cannot convert, saved lines end
 * in CR LF, and loading decodes by byte order mark.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/DebugCapture.h"
#include "core/JsonData.h"

namespace {

// Binary mode keeps CR LF bytes as written, so save tests compare the exact bytes.
std::string ReadBytes(const std::string &AFileName)
{
    std::ifstream File(AFileName, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
}

// Binary mode writes line feeds and UTF-16 bytes untranslated and truncates any earlier content.
void WriteBytes(const std::string &AFileName, const std::string &ABytes)
{
    std::ofstream File(AFileName, std::ios::binary);
    File << ABytes;
}

// A new record holds no object, so Text is "" rather than "{}", and every getter answers empty,
// zero or false without throwing.
TEST(JsonData, NewRecordAnswersDefaults)
{
    TJsonData Data;
    EXPECT_FALSE(Data.HasObject());
    EXPECT_EQ(Data.Text(), "");
    EXPECT_EQ(Data.Count(), 0);
    EXPECT_EQ(Data.Names(0), "");
    EXPECT_EQ(Data.Values("Code"), "");
    EXPECT_EQ(Data.Integers("n"), 0);
    EXPECT_EQ(Data.Int64s("n"), 0);
    EXPECT_EQ(Data.Doubles("n"), 0.0);
    EXPECT_FALSE(Data.Booleans("f"));
    EXPECT_EQ(Data.GetJsonText("o"), "");
}

struct TEditCase {
    const char *Name;
    std::function<void(TJsonData &)> Edit;
    const char *Expected;
};

// Each case starts from an empty record, and its first setter creates the object.
TEST(JsonData, SettersBuildTheTextForm)
{
    const TEditCase Cases[] = {
        {"string member", [](TJsonData &D) { D.SetValues("Code", "Refresh"); }, R"({"Code":"Refresh"})"},
        {"replaced member moves to the end",
         [](TJsonData &D) {
             // Setting "a" a second time removes the old member and appends the new one, giving b
             // then a.
             D.SetValues("a", "1");
             D.SetValues("b", "2");
             D.SetValues("a", "3");
         },
         R"({"b":"2","a":"3"})"},
        {"integer is a number", [](TJsonData &D) { D.SetIntegers("n", 5); }, R"({"n":5})"},
        {"negative int64", [](TJsonData &D) { D.SetInt64s("n", -9007199254740993); }, R"({"n":-9007199254740993})"},
        {"boolean is 1", [](TJsonData &D) { D.SetBooleans("f", true); }, R"({"f":1})"},
        {"boolean is 0", [](TJsonData &D) { D.SetBooleans("f", false); }, R"({"f":0})"},
        {"double with a dot", [](TJsonData &D) { D.SetDoubles("d", 0.1); }, R"({"d":0.1})"},
        {"names differ by case",
         [](TJsonData &D) {
             D.SetValues("Code", "A");
             // Member names are compared with case, unlike the hub's Code matching, so both
             // members stay.
             D.SetValues("code", "B");
         },
         R"({"Code":"A","code":"B"})"},
        {"empty name adds nothing", [](TJsonData &D) { D.SetValues("", "x"); }, "{}"},
        {"object member", [](TJsonData &D) { D.SetJsonData("o", R"( {"x": [1, true, null]} )"); },
         R"({"o":{"x":[1,true,null]}})"},
        {"unparsable object text only removes",
         [](TJsonData &D) {
             D.SetValues("o", "1");
             D.SetValues("k", "2");
             // Text that does not parse still removes the existing "o" but adds nothing in its
             // place.
             D.SetJsonData("o", "{bad");
         },
         R"({"k":"2"})"},
        {"delete the only member",
         [](TJsonData &D) {
             D.SetValues("a", "1");
             D.Delete("a");
         },
         "{}"},
        {"delete by position takes the first of that name",
         [](TJsonData &D) {
             D.SetText(R"({"a":1,"b":2,"a":3})");
             // Position 2 holds the second "a", yet the first "a" is the one removed, so position
             // only chooses a name.
             D.Delete(2);
         },
         R"({"b":2,"a":3})"},
        {"delete out of range changes nothing",
         [](TJsonData &D) {
             D.SetValues("a", "1");
             D.Delete(1);
             // Positions outside 0 to Count()-1 are ignored.
             D.Delete(-1);
         },
         R"({"a":"1"})"},
        {"setter after bad text starts afresh",
         [](TJsonData &D) {
             D.SetText(R"({"old":1})");
             D.SetText("not json");
             // Bad text leaves no object, so the setter starts a fresh one and the old member is
             // gone.
             D.SetValues("new", "1");
         },
         R"({"new":"1"})"},
    };
    for (const auto &Case : Cases) {
        TJsonData Data;
        Case.Edit(Data);
        EXPECT_EQ(Data.Text(), Case.Expected) << Case.Name;
    }
}

// Infinity and NaN have no JSON spelling, so the setter throws and the record stays without an
// object.
TEST(JsonData, SetDoublesRefusesValuesWithoutJsonText)
{
    TJsonData Data;
    EXPECT_THROW(Data.SetDoubles("d", std::numeric_limits<double>::infinity()), std::invalid_argument);
    EXPECT_THROW(Data.SetDoubles("d", std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
    EXPECT_EQ(Data.Text(), "");
}

struct TParseCase {
    std::string Input;
    std::string Expected; // Text after parsing; "" when no object results
};

TEST(JsonData, ParsingFollowsTheStrictRules)
{
    const TParseCase Cases[] = {
        {" \r\n\t{ \"a\" : \"b\" , \"n\" : -1.5e+3 }\n ", R"({"a":"b","n":-1.5e+3})"},
        {R"({"e":"\/\b\f\r\t"})", R"({"e":"/\b\f\r\t"})"},
        {R"({"q":"say \"hi\""})", R"({"q":"say \"hi\""})"},
        {R"({"u":"\u0041\u00e9\uD55C"})", "{\"u\":\"A\xC3\xA9\xED\x95\x9C\"}"},
        {R"({"pair":"\uD83D\uDE00"})", "{\"pair\":\"\xF0\x9F\x98\x80\"}"},
        {R"({"lone":"\uD83Dx\uDE00"})", "{\"lone\":\"\xEF\xBF\xBDx\xEF\xBF\xBD\"}"},
        {"{\"raw\":\"a\nb\x01\"}", R"({"raw":"a\nb\u0001"})"},
        {R"({"dup":1,"dup":2})", R"({"dup":1,"dup":2})"},
        {R"({"deep":{"a":[{"b":[]},{}]}})", R"({"deep":{"a":[{"b":[]},{}]}})"},
        {"{}", "{}"},
        {R"({"bad":"\x"})", ""},
        {R"({"bad":"\u00zz"})", ""},
        {R"({"a":1} x)", ""},
        {R"({"a":1}{})", ""},
        {R"({"a":01})", ""},
        {R"({"a":1.})", ""},
        {R"({"a":-})", ""},
        {R"({"a":1,})", ""},
        {R"({"a":"open)", ""},
        {R"({'a':1})", ""},
        {R"({"a":tru})", ""},
        {"[1,2]", ""},
        {R"("text")", ""},
        {"5", ""},
        {"", ""},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(TJsonData(Case.Input).Text(), Case.Expected) << Case.Input;
}

TEST(JsonData, NestingDepthIsBoundedWithoutExhaustingTheStack)
{
    // Builds one object around ADepth-2 nested arrays. 400 levels parse, but 100000 are refused
    // without recursing until the stack runs out.
    auto Nested = [](int ADepth) {
        std::string Text = "{\"a\":";
        Text += std::string(ADepth - 2, '[') + "0" + std::string(ADepth - 2, ']');
        return Text + "}";
    };
    EXPECT_TRUE(TJsonData(Nested(400)).HasObject());
    EXPECT_FALSE(TJsonData(Nested(100000)).HasObject());
}

struct TMendCase {
    const char *Name;
    std::string Value;
    std::string Written;
    std::string ReadBack;
};

// A value is written so that its text always parses; backslashes that form an escape the reader
// knows keep their meaning, every other backslash survives unchanged.
TEST(JsonData, TextFormAlwaysParsesAgain)
{
    const TMendCase Cases[] = {
        {"quote", "a\"b", R"({"v":"a\"b"})", "a\"b"},
        {"backslash quote", "\\\"", R"({"v":"\\\""})", "\\\""},
        {"backslash d", "\\d", R"({"v":"\\d"})", "\\d"},
        {"trailing backslash", "end\\", R"({"v":"end\\"})", "end\\"},
        {"backslash n", "a\\nb", R"({"v":"a\nb"})", "a\nb"},
        {"unicode escape", "\\u0041", R"({"v":"\u0041"})", "A"},
        {"broken unicode escape", "\\u00zz", R"({"v":"\\u00zz"})", "\\u00zz"},
        {"short unicode escape at end", "\\u00", R"({"v":"\\u00"})", "\\u00"},
        {"raw line feed", "a\nb", R"({"v":"a\nb"})", "a\nb"},
        {"carriage return and tab", "a\r\n\tb", R"({"v":"a\r\n\tb"})", "a\r\n\tb"},
        {"zero character", std::string("a\0b", 3), R"({"v":"a\u0000b"})", std::string("a\0b", 3)},
        {"other control characters", "\x01\x1f\x7f",
         R"({"v":"\u0001\u001f)"
         "\x7f"
         R"("})",
         "\x01\x1f\x7f"},
        {"backspace and form feed", "\b\f", R"({"v":"\b\f"})", "\b\f"},
        {"Korean", "\xEC\x95\x88\xEB\x85\x95", "{\"v\":\"\xEC\x95\x88\xEB\x85\x95\"}", "\xEC\x95\x88\xEB\x85\x95"},
        {"slash", "a/b", R"({"v":"a/b"})", "a/b"},
    };
    for (const auto &Case : Cases) {
        TJsonData Data;
        Data.SetValues("v", Case.Value);
        EXPECT_EQ(Data.Text(), Case.Written) << Case.Name;
        // Parses the written text again, proving that every case gives valid JSON.
        TJsonData Again(Data.Text());
        EXPECT_TRUE(Again.HasObject()) << Case.Name;
        EXPECT_EQ(Again.Values("v"), Case.ReadBack) << Case.Name;
    }
}

// Any JSON reader, not only ours, reads the text back to the same values.
TEST(JsonData, TextIsStandardJson)
{
    // Every code below 0x20 is placed in a value and some in a name, and Qt's reader must read
    // them back unchanged.
    TJsonData Data;
    std::string Controls;
    for (int Code = 0; Code < 0x20; ++Code)
        Controls += static_cast<char>(Code);
    Data.SetValues("controls", Controls);
    Data.SetValues("mixed", "\xEC\x95\x88\t\"q\"\n/");
    Data.SetValues("name\nwith\x02", "v");
    QJsonParseError Error;
    const QJsonDocument Document = QJsonDocument::fromJson(QByteArray::fromStdString(Data.Text()), &Error);
    ASSERT_EQ(Error.error, QJsonParseError::NoError) << Data.Text();
    const QJsonObject Object = Document.object();
    EXPECT_EQ(Object.value("controls").toString().toStdString(), Controls);
    EXPECT_EQ(Object.value("mixed").toString().toStdString(), "\xEC\x95\x88\t\"q\"\n/");
    EXPECT_EQ(Object.value("name\nwith\x02").toString().toStdString(), "v");
}

// The exact text reads back to the very values, backslashes included, by any JSON reader.
TEST(JsonData, ExactTextKeepsEveryBackslash)
{
    // ExactText doubles every backslash, so "a\\nb" reads back with its backslash, where Text
    // would turn it into a line feed.
    const std::string Values[] = {"C:\\temp\\new", "a\\nb", "'\\xec\\x97'", "end\\", "\\u0041", "\"q\"\n\t"};
    for (const std::string &Value : Values) {
        TJsonData Data;
        Data.SetValues("v", Value);
        EXPECT_EQ(TJsonData(Data.ExactText()).Values("v"), Value) << Value;
        QJsonParseError Error;
        const QJsonDocument Document = QJsonDocument::fromJson(QByteArray::fromStdString(Data.ExactText()), &Error);
        ASSERT_EQ(Error.error, QJsonParseError::NoError) << Data.ExactText();
        EXPECT_EQ(Document.object().value("v").toString().toStdString(), Value);
    }
}

TEST(JsonData, NamesAreWrittenByTheSameRule)
{
    TJsonData Data;
    // The name goes through the same rule as values: the stray backslash survives and the quote is
    // escaped.
    Data.SetValues("odd\\dname\"", "1");
    TJsonData Again(Data.Text());
    EXPECT_EQ(Again.Names(0), "odd\\dname\"");
}

struct TValuesCase {
    std::string Member;
    std::string Expected;
};

// Numbers are printed with at most 15 significant digits and no trailing ".0": 5.0 gives "5", 1e2
// gives "100", and a 17-digit integer goes to exponent form. Literals give their words, while
// objects and arrays give "".
TEST(JsonData, ValuesWritesEveryKindAsText)
{
    const TValuesCase Cases[] = {
        {R"("text")", "text"},
        {"5.0", "5"},
        {"1.5", "1.5"},
        {"-0.25", "-0.25"},
        {"1e2", "100"},
        {"3.14159265358979323", "3.14159265358979"},
        {"12345678901234567", "1.23456789012346e+16"},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {R"({"a":1})", ""},
        {"[1]", ""},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(TJsonData("{\"m\":" + Case.Member + "}").Values("m"), Case.Expected) << Case.Member;
}

TEST(JsonData, ValuesLogsAReadFailureAndAnswersEmpty)
{
    TDebugCapture Capture;
    // 1e999 parses because the number's text is kept; only reading it as a number fails, and that
    // failure is logged.
    TJsonData Data(R"({"huge":1e999})");
    EXPECT_EQ(Data.Values("huge"), "");
    EXPECT_TRUE(Capture.Contains("[Zuna] TJsonData.GetValues - number 1e999 is out of range"));
}

struct TNumberCase {
    std::string Member;
    std::int64_t Integer; // expected Int64s; Integers too when it fits
    bool IntegerFails;
    double Double;
    bool DoubleFails;
};

// Int64s accepts JSON integers, numeric strings with an optional plus sign, and whole decimals
// such as 5.0. It refuses fractions, commas, spaces, empty strings, literals and containers.
// Booleans fails exactly where Int64s does and answers true only for 1. Doubles also accepts
// fractions, even in strings, but not "nan" or a leading space. 9007199254740993 keeps its exact
// value in Int64s, while Doubles answers the neighbouring double.
TEST(JsonData, NumericGettersConvertOrThrow)
{
    const TNumberCase Cases[] = {
        {"5", 5, false, 5, false},       {R"("12")", 12, false, 12, false},
        {R"("+7")", 7, false, 7, false}, {"5.0", 5, false, 5, false},
        {"-3", -3, false, -3, false},    {"9007199254740993", 9007199254740993, false, 9007199254740992.0, false},
        {"1.5", 0, true, 1.5, false},    {R"("1.5")", 0, true, 1.5, false},
        {R"("1,5")", 0, true, 0, true},  {R"("abc")", 0, true, 0, true},
        {R"("")", 0, true, 0, true},     {R"(" 3")", 0, true, 0, true},
        {R"("nan")", 0, true, 0, true},  {"true", 0, true, 0, true},
        {"null", 0, true, 0, true},      {R"({"a":1})", 0, true, 0, true},
        {"[1]", 0, true, 0, true},
    };
    for (const auto &Case : Cases) {
        TJsonData Data("{\"m\":" + Case.Member + "}");
        if (Case.IntegerFails) {
            EXPECT_THROW(Data.Int64s("m"), std::invalid_argument) << Case.Member;
            EXPECT_THROW(Data.Integers("m"), std::invalid_argument) << Case.Member;
            EXPECT_THROW(Data.Booleans("m"), std::invalid_argument) << Case.Member;
        } else {
            EXPECT_EQ(Data.Int64s("m"), Case.Integer) << Case.Member;
            EXPECT_EQ(Data.Booleans("m"), Case.Integer == 1) << Case.Member;
        }
        if (Case.DoubleFails)
            EXPECT_THROW(Data.Doubles("m"), std::invalid_argument) << Case.Member;
        else
            EXPECT_EQ(Data.Doubles("m"), Case.Double) << Case.Member;
    }
}

TEST(JsonData, IntegersRefusesValuesBeyond32Bits)
{
    // 2147483648 lies one past the 32-bit maximum, so Integers throws while Int64s answers.
    // -2147483648 is the 32-bit minimum and fits.
    TJsonData Data(R"({"big":2147483648,"ok":-2147483648})");
    EXPECT_THROW(Data.Integers("big"), std::invalid_argument);
    EXPECT_EQ(Data.Int64s("big"), 2147483648);
    EXPECT_EQ(Data.Integers("ok"), -2147483648);
}

TEST(JsonData, BooleansIsTrueOnlyForOne)
{
    // Only 1, as a number or as a string, is true. Other integers are false, and a missing member
    // answers false without throwing.
    TJsonData Data(R"({"s":"1","n":1,"two":2,"zero":0})");
    EXPECT_TRUE(Data.Booleans("s"));
    EXPECT_TRUE(Data.Booleans("n"));
    EXPECT_FALSE(Data.Booleans("two"));
    EXPECT_FALSE(Data.Booleans("zero"));
    EXPECT_FALSE(Data.Booleans("missing"));
}

TEST(JsonData, DuplicateNamesReadTheFirst)
{
    // Count includes both members of the same name, while getters read the first. Delete by name
    // removes only the first, exposing the second.
    TJsonData Data(R"({"a":"first","a":"second"})");
    EXPECT_EQ(Data.Count(), 2);
    EXPECT_EQ(Data.Values("a"), "first");
    Data.Delete("a");
    EXPECT_EQ(Data.Values("a"), "second");
}

TEST(JsonData, GetJsonDataAnswersAnIndependentCopy)
{
    TJsonData Data(R"({"s":"x","o":{"k":"v","n":[1,2]}})");
    // The answer is a separate record: editing Inner leaves the member in Data unchanged.
    auto Inner = Data.GetJsonData("o");
    EXPECT_EQ(Inner->Text(), R"({"k":"v","n":[1,2]})");
    Inner->SetValues("k", "changed");
    EXPECT_EQ(Data.GetJsonText("o"), R"({"k":"v","n":[1,2]})");
    // Position 1 is "o". Non-object members, out-of-range positions and missing names give "", and
    // position -1 gives a record with no object.
    EXPECT_EQ(Data.GetJsonText(1), R"({"k":"v","n":[1,2]})");
    EXPECT_EQ(Data.GetJsonText("s"), "");
    EXPECT_EQ(Data.GetJsonText(0), "");
    EXPECT_EQ(Data.GetJsonText(2), "");
    EXPECT_EQ(Data.GetJsonText("missing"), "");
    EXPECT_FALSE(Data.GetJsonData(-1)->HasObject());
}

TEST(JsonData, CopiesAreIndependent)
{
    TJsonData Original(R"({"a":"1"})");
    // Both the copy constructor and assignment give records that do not share members with the
    // original.
    TJsonData Copy(Original);
    Copy.SetValues("a", "2");
    TJsonData Assigned;
    Assigned = Original;
    Original.SetValues("b", "3");
    EXPECT_EQ(Copy.Text(), R"({"a":"2"})");
    EXPECT_EQ(Assigned.Text(), R"({"a":"1"})");
    EXPECT_EQ(Original.Text(), R"({"a":"1","b":"3"})");
}

class JsonDataFile : public ::testing::Test
{
protected:
    std::string Path(const char *AName) { return QDir(FFolder.path()).filePath(AName).toStdString(); }
    // The temporary folder is created per test and removed with the fixture, so the tests may
    // reuse file names.
    QTemporaryDir FFolder;
};

// An empty record writes no bytes at all. Otherwise the text is written as one line ending in CR
// LF. Line ends inside values are escapes, not bytes, so they add no lines, and UTF-8 bytes are
// written unchanged.
TEST_F(JsonDataFile, SaveEndsEveryLineWithCrLf)
{
    struct TCase {
        std::string Text;
        std::string Bytes;
    } Cases[] = {
        {"", ""},
        {R"({"a":"1"})", "{\"a\":\"1\"}\r\n"},
        {"{\"a\":\"x\ny\"}", R"({"a":"x\ny"})"
                             "\r\n"},
        {"{\"a\":\"x\r\n\ry\"}", R"({"a":"x\r\n\ry"})"
                                 "\r\n"},
        {"{\"k\":\"\xED\x95\x9C\"}", "{\"k\":\"\xED\x95\x9C\"}\r\n"},
    };
    for (const auto &Case : Cases) {
        TJsonData(Case.Text).SaveToFile(Path("out.json"));
        EXPECT_EQ(ReadBytes(Path("out.json")), Case.Bytes) << Case.Text;
    }
}

// A UTF-8 byte order mark is stripped, UTF-16 in either byte order is decoded to UTF-8, and plain
// bytes are read as UTF-8. The file is read line by line and rejoined with CR LF, so a raw line
// feed inside a string comes back as CR LF. Text that is not JSON, or an empty file, leaves no
// object.
TEST_F(JsonDataFile, LoadDecodesByByteOrderMark)
{
    struct TCase {
        const char *Name;
        std::string Bytes;
        std::string Expected;
    } Cases[] = {
        {"plain UTF-8", "{\"k\":\"\xED\x95\x9C\"}", "{\"k\":\"\xED\x95\x9C\"}"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF{\"k\":\"\xED\x95\x9C\"}", "{\"k\":\"\xED\x95\x9C\"}"},
        {"UTF-16 LE", std::string("\xFF\xFE{\0\"\0k\0\"\0:\0\"\0\x5C\xD5\"\0}\0", 20), "{\"k\":\"\xED\x95\x9C\"}"},
        {"UTF-16 BE", std::string("\xFE\xFF\0{\0\"\0k\0\"\0:\0\"\xD5\x5C\0\"\0}", 20), "{\"k\":\"\xED\x95\x9C\"}"},
        {"lines joined with CR LF", "{\"k\":\"a\nb\"}\n", R"({"k":"a\r\nb"})"},
        {"not JSON", "hello", ""},
        {"empty", "", ""},
    };
    for (const auto &Case : Cases) {
        WriteBytes(Path("in.json"), Case.Bytes);
        // Starts with a stale member to show that each load replaces the whole record.
        TJsonData Data(R"({"stale":1})");
        Data.LoadFromFile(Path("in.json"));
        EXPECT_EQ(Data.Text(), Case.Expected) << Case.Name;
    }
}

TEST_F(JsonDataFile, SaveAndLoadRoundTrip)
{
    TJsonData Data;
    Data.SetValues("Code", "Save");
    Data.SetJsonData("o", R"({"n":[1,2]})");
    Data.SetValues("lines", "one\ntwo\r\nthree\rfour\n");
    // Holds a zero character, an escape character and a tab; the test checks that all of them
    // survive saving and loading.
    Data.SetValues("controls", std::string("\0\x01\t\x1b[0m\x1f", 8));
    // Text escapes every line end and control character, so the file holds one line and the load
    // gives back the same text.
    Data.SaveToFile(Path("round.json"));
    TJsonData Loaded;
    Loaded.LoadFromFile(Path("round.json"));
    EXPECT_EQ(Loaded.Text(), Data.Text());
    EXPECT_EQ(Loaded.Values("lines"), "one\ntwo\r\nthree\rfour\n");
    EXPECT_EQ(Loaded.Values("controls"), std::string("\0\x01\t\x1b[0m\x1f", 8));
}

TEST_F(JsonDataFile, MissingFileLeavesNoObject)
{
    TJsonData Data(R"({"stale":1})");
    // A missing file drops the stale content and leaves no object, without throwing.
    Data.LoadFromFile(Path("missing.json"));
    EXPECT_FALSE(Data.HasObject());
}

TEST_F(JsonDataFile, SaveIntoAMissingFolderThrows)
{
    // Saving throws runtime_error when the file cannot be created in a folder that does not exist.
    EXPECT_THROW(TJsonData(R"({"a":1})").SaveToFile(Path("no/such/folder.json")), std::runtime_error);
}

struct TCommandCase {
    std::string Command;
    std::string Expected;
};

// Pieces are split on '/' and each is cut at its first '='. Pieces without '=', and empty pieces,
// are skipped, and a repeated name moves to the end. Spaces are kept, and backslashes become '/'.
// A piece in double quotes may hold '/', and doubled quotes inside it become one; an unclosed
// quote runs to the end. A nameless piece gives "{}", but no piece with '=' gives "".
TEST(CommandToJson, SplitsNameValuePieces)
{
    const TCommandCase Cases[] = {
        {"Code=GoLevel/Level=2", R"({"Code":"GoLevel","Level":"2"})"},
        {"a=1=2", R"({"a":"1=2"})"},
        {R"(Code=LoadURL/URL=http:\\host\page)", R"({"Code":"LoadURL","URL":"http://host/page"})"},
        {"no pieces with equals", ""},
        {"", ""},
        {"a=1/skipped/b=2/a=3", R"({"b":"2","a":"3"})"},
        {"a= x /b=", R"({"a":" x ","b":""})"},
        {"a=1//b=2/", R"({"a":"1","b":"2"})"},
        {R"("a=x/y"/b=1)", R"({"a":"x/y","b":"1"})"},
        {R"("q=say ""hi"""/c=2)", R"({"q":"say \"hi\"","c":"2"})"},
        {R"("open=rest/of)", R"({"open":"rest/of"})"},
        {"=nameless", "{}"},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(CommandToJsonText(Case.Command), Case.Expected) << Case.Command;
}

// Each piece acts like SetValues: the first member of that name is removed and the new one
// appended. With {"d":"1","d":"2"}, d=3 gives d2,d3, then d=4 gives d3,d4, then d=5 gives d4,d5. A
// nameless piece removes the member with the empty name and adds nothing.
TEST(CommandToJson, FillsAnExistingRecord)
{
    const struct {
        std::string Record;
        std::string Command;
        std::string Expected;
    } Cases[] = {
        {R"({"Code":"Old","keep":"1"})", "Code=New", R"({"keep":"1","Code":"New"})"},
        {R"({"a":"1","b":"2"})", "b=3/a=4/b=5", R"({"a":"4","b":"5"})"},
        {R"({"d":"1","x":"2","d":"3"})", "d=4", R"({"x":"2","d":"3","d":"4"})"},
        {R"({"d":"1","d":"2"})", "d=3/d=4/d=5", R"({"d":"4","d":"5"})"},
        {R"({"a":"1"})", "nothing", R"({"a":"1"})"},
        {R"({"":"1","a":"2"})", "=x", R"({"a":"2"})"},
    };
    for (const auto &Case : Cases) {
        TJsonData Data(Case.Record);
        CommandToJsonData(Case.Command, Data);
        EXPECT_EQ(Data.Text(), Case.Expected) << Case.Record << " " << Case.Command;
    }
}

// The bulk setter does what setting each value in turn does, whatever the record held.
TEST(JsonData, SettingManyValuesEqualsSettingEachInTurn)
{
    // Includes a repeated "a" and "b" and an empty name, so the bulk setter must handle
    // replacement and the empty name as single calls do.
    const std::vector<std::pair<std::string, std::string>> Values = {{"a", "1"}, {"b", "2"}, {"a", "3"}, {"", "4"},
                                                                     {"c", "5"}, {"b", "6"}, {"a", "7"}};
    // Starts from no object, an empty object, and a record with duplicate names and a nested
    // object, so the bulk setter must match single calls in each case.
    for (const std::string Record : {"", R"({})", R"({"a":"0","z":1,"a":"x","b":{"n":1}})"}) {
        TJsonData Bulk(Record);
        Bulk.SetValues(Values);
        TJsonData OneByOne(Record);
        for (const auto &[Name, Value] : Values)
            OneByOne.SetValues(Name, Value);
        EXPECT_EQ(Bulk.Text(), OneByOne.Text()) << Record;
    }
}

} // namespace
