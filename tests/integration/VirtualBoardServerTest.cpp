/*
 * Tests the virtual board's HTTP file server, its URL guard and its flash folder without a
 * browser. The server fixture writes a page folder and a secret file beside it, so any request
 * that returns the secret has left the served folder. Server.Answer is given raw request text, and
 * the response is checked for status, body and security headers. TVirtualBoardGuard::Allowed is
 * checked against one origin. TVirtualBoardFiles is checked for keeping paths inside its folder,
 * for names every file system holds, and for a size budget counted in whole blocks.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "virtualboard/VirtualBoardFiles.h"
#include "virtualboard/VirtualBoardGuard.h"
#include "virtualboard/VirtualBoardServer.h"

namespace {

void WriteFile(const QString &APath, const QByteArray &AData)
{
    // Creates the parent folders first, so nested paths such as page/py/machine.py can be written.
    // An ASSERT here returns only from this helper.
    QDir().mkpath(QFileInfo(APath).path());
    QFile File(APath);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(AData);
}

class VirtualBoardServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        WriteFile(FRoot.filePath("page/index.html"), "<html>board</html>");
        WriteFile(FRoot.filePath("page/py/machine.py"), "import _board\n");
        // Lies beside the served page folder, not in it; no request may return its text.
        WriteFile(FRoot.filePath("secret.txt"), "not served");
    }

    QTemporaryDir FRoot;
};

} // namespace

// Every answer makes the page cross-origin isolated and forbids it and its worker to make script
// from text or to connect anywhere but here; only files of the page's folder are served.
TEST_F(VirtualBoardServerTest, ServesOnlyThePagesFiles)
{
    // The root ends in a slash, so the page folder's own files are reached by paths starting at /.
    const TVirtualBoardServer Server(FRoot.filePath("page/").toStdString());
    struct {
        const char *Request;
        const char *Status;
        const char *Body;
    } const Cases[] = {
        {"GET / HTTP/1.1", "200 OK", "<html>board</html>"},
        {"GET /py/machine.py HTTP/1.1", "200 OK", "import _board\n"},
        {"GET /../secret.txt HTTP/1.1", "404 Not Found", "not found"},
        {"GET /py/../../secret.txt HTTP/1.1", "404 Not Found", "not found"},
        {"GET /%2e%2e/secret.txt HTTP/1.1", "404 Not Found", "not found"},
        {"GET //etc/passwd HTTP/1.1", "404 Not Found", "not found"},
        {"GET /missing.js HTTP/1.1", "404 Not Found", "not found"},
        {"POST /index.html HTTP/1.1", "405 Method Not Allowed", "only GET"},
        {"GET index.html HTTP/1.1", "400 Bad Request", "bad path"},
        {"nonsense", "400 Bad Request", "bad request"},
    };
    for (const auto &Case : Cases) {
        // The request has only a Host line after the request line, so Answer is expected to work
        // on request text alone.
        const QByteArray Answer = Server.Answer(QByteArray(Case.Request) + "\r\nHost: 127.0.0.1");
        EXPECT_TRUE(Answer.startsWith(QByteArray("HTTP/1.1 ") + Case.Status)) << Case.Request << "\n"
                                                                              << Answer.toStdString();
        // Checking the end of the answer makes the body the last thing sent, after all headers.
        EXPECT_TRUE(Answer.endsWith(Case.Body)) << Case.Request;
        EXPECT_TRUE(Answer.contains("\r\nCross-Origin-Opener-Policy: same-origin\r\n")) << Case.Request;
        EXPECT_TRUE(Answer.contains("\r\nCross-Origin-Embedder-Policy: require-corp\r\n")) << Case.Request;
        EXPECT_TRUE(
            Answer.contains("\r\nContent-Security-Policy: default-src 'none'; script-src 'self' 'wasm-unsafe-eval';"
                            " connect-src 'self';"))
            << Case.Request;
    }
}

TEST_F(VirtualBoardServerTest, ListensOnTheLoopbackAddressOnly)
{
    TVirtualBoardServer Server(FRoot.filePath("page/").toStdString());
    ASSERT_TRUE(Server.Start());
    // The address must be loopback, and Origin must match the port actually bound.
    EXPECT_TRUE(Server.serverAddress().isLoopback());
    EXPECT_EQ(Server.Origin(), "http://127.0.0.1:" + std::to_string(Server.serverPort()) + "/");
}

TEST(VirtualBoardGuardTest, LetsThroughOnlyTheBoardsOwnServer)
{
    // Each refused URL differs from the allowed one in a single part: port, missing port, scheme,
    // host, user info or scheme type.
    const std::string Origin = "http://127.0.0.1:4321/";
    struct {
        const char *Url;
        bool Allowed;
    } const Cases[] = {
        {"http://127.0.0.1:4321/worker.js", true},
        {"http://127.0.0.1:4322/worker.js", false},
        {"http://127.0.0.1/worker.js", false},
        {"https://127.0.0.1:4321/worker.js", false},
        {"http://example.com/", false},
        {"http://user@127.0.0.1:4321/", false},
        {"file:///etc/passwd", false},
        {"data:text/html,x", false},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(TVirtualBoardGuard::Allowed(Origin, QUrl(Case.Url)), Case.Allowed) << Case.Url;
}

// Names come from the student's programs: none may reach outside the board's folder.
TEST(VirtualBoardFilesTest, KeepsFilesInsideItsFolderOnly)
{
    QTemporaryDir Root;
    ASSERT_TRUE(Root.isValid());
    const TVirtualBoardFiles Files(Root.filePath("flash/").toStdString());
    EXPECT_TRUE(Files.Write("main.py", "print(1)\n"));
    EXPECT_TRUE(Files.MakeFolder("lib"));
    EXPECT_TRUE(Files.Write("lib/a.py", QByteArray("\x00\xff", 2)));
    // Bad names cover parent steps, an absolute path, an empty segment, a bare dot, backslash
    // separators and the empty name. Each is refused by all three operations.
    for (const char *Bad : {"../out.txt", "lib/../../out.txt", "/tmp/out.txt", "a//b", "..", ".", "a\\..\\b", ""}) {
        EXPECT_FALSE(Files.Write(Bad, "x")) << Bad;
        EXPECT_FALSE(Files.MakeFolder(Bad)) << Bad;
        EXPECT_FALSE(Files.Remove(Bad)) << Bad;
    }
    EXPECT_FALSE(QFile::exists(Root.filePath("out.txt")));
    // Load maps a folder to its name with a trailing slash and empty data; file data, including
    // the 0x00 and 0xFF bytes, must come back unchanged.
    const std::map<QString, QByteArray> Expected = {
        {"lib/", {}}, {"lib/a.py", QByteArray("\x00\xff", 2)}, {"main.py", "print(1)\n"}};
    EXPECT_EQ(Files.Load(), Expected);
    // Removing a folder removes what it holds, leaving only main.py.
    EXPECT_TRUE(Files.Remove("lib"));
    EXPECT_EQ(Files.Load().size(), 1u);
}

// A name the folder could not hold on any system the program runs on is no board name.
TEST(VirtualBoardFilesTest, BoardNamesAreNamesEveryFolderHolds)
{
    // U+B370 takes three bytes in UTF-8, so 85 of them make 255 bytes and 86 make 258; 255
    // single-byte x's also pass while 256 fail. Reserved device names fail in any case and with an
    // extension, while console.py is allowed.
    const std::pair<QString, bool> Cases[] = {{"main.py", true},
                                              {"lib/vemto.py", true},
                                              {"데이터.txt", true},
                                              {"a b.py", true},
                                              {QString(255, 'x'), true},
                                              {QString(256, 'x'), false},
                                              {QString(85, QChar(0xB370)), true},
                                              {QString(86, QChar(0xB370)), false},
                                              {"a\\b.py", false},
                                              {"a:b", false},
                                              {"what?.py", false},
                                              {"star*", false},
                                              {"say\"hi\"", false},
                                              {"<x>", false},
                                              {"a|b", false},
                                              {"tab\there", false},
                                              {"ends.", false},
                                              {"ends ", false},
                                              {"con", false},
                                              {"CON.py", false},
                                              {"lib/nul.txt", false},
                                              {"com1", false},
                                              {"console.py", true},
                                              {"../x", false},
                                              {"", false}};
    for (const auto &[Name, Expected] : Cases)
        EXPECT_EQ(TVirtualBoardFiles::IsBoardName(Name), Expected) << Name.toStdString();
}

// The folder holds a board's flash and no more: every file and folder takes whole blocks, a
// file written again counts once, and what is removed makes room.
TEST(VirtualBoardFilesTest, TheFlashHoldsABoardsSizeAndNoMore)
{
    QTemporaryDir Root;
    ASSERT_TRUE(Root.isValid());
    const TVirtualBoardFiles Files(Root.filePath("flash/").toStdString());
    const qint64 Block = TVirtualBoardFiles::FlashBlock;
    // Half leaves room for one block. The data folder takes one block and the two Halves take
    // FlashBytes - 2 Block, so Used is FlashBytes - Block.
    const QByteArray Half(TVirtualBoardFiles::FlashBytes / 2 - Block, 'x');
    EXPECT_TRUE(Files.MakeFolder("data"));
    EXPECT_TRUE(Files.Write("data/a.bin", Half));
    EXPECT_TRUE(Files.Write("b.bin", Half));
    EXPECT_EQ(Files.Used(), TVirtualBoardFiles::FlashBytes - Block);
    // One full block fills the flash exactly, so a 1-byte file and a new folder, each needing a
    // whole block, are refused.
    EXPECT_TRUE(Files.Write("c.txt", QByteArray(Block, 'c')));
    EXPECT_FALSE(Files.Write("d.txt", "1"));
    EXPECT_FALSE(Files.MakeFolder("more"));
    // Rewriting b.bin with one more byte needs one more block than its old size frees, so it is
    // refused; "short" frees blocks and lets d.txt fit.
    EXPECT_FALSE(Files.Write("b.bin", Half + "1"));
    EXPECT_TRUE(Files.Write("b.bin", "short"));
    EXPECT_TRUE(Files.Write("d.txt", "1"));
    EXPECT_TRUE(Files.Remove("data"));
    // After removing data and a.bin, b.bin, c.txt and d.txt remain, each taking one block: 3
    // Block.
    EXPECT_EQ(Files.Used(), 3 * Block);
    EXPECT_EQ(Files.Load().at("b.bin"), "short");
    EXPECT_FALSE(Files.Write("con.py", "x"));
}
