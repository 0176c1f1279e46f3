/*
 * Checks a reader that takes a board's output one line at a time and returns true only on the line
 * that ends a traceback, after which Error, Line and Message describe it. Line comes from frames
 * of "<string>" or "<stdin>", and the last readable one wins, so library frames after them are
 * ignored. A fresh header drops an earlier unfinished report. Line ends are stripped. Text before
 * the header on the same line, as an input() question leaves it, does not hide the header.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/TracebackReader.h"

namespace {

TEST(TracebackReader, ReadsTheErrorAndTheLineOfTheSentProgram)
{
    const struct {
        const char *Name;
        std::vector<std::string> Lines;
        std::string Error;
        int Line;
        std::string Message;
    } Cases[] = {
        {"program run as a text",
         {"Traceback (most recent call last):", "  File \"<stdin>\", line 1, in <module>",
          "  File \"<string>\", line 4, in <module>", "  File \"<string>\", line 2, in f",
          "ZeroDivisionError: divide by zero"},
         "ZeroDivisionError",
         2,
         "divide by zero"},
        {"program typed through the raw prompt",
         {"Traceback (most recent call last):", "  File \"<stdin>\", line 3, in <module>",
          "NameError: name 'x' isn't defined"},
         "NameError",
         3,
         "name 'x' isn't defined"},
        {"error inside a board library file",
         {"Traceback (most recent call last):", "  File \"<stdin>\", line 1, in <module>",
          "  File \"<string>\", line 5, in <module>", "  File \"vemto.py\", line 40, in led",
          "TypeError: can't convert str to int"},
         "TypeError",
         5,
         "can't convert str to int"},
        {"syntax error",
         {"Traceback (most recent call last):", "  File \"<stdin>\", line 1, in <module>",
          "  File \"<string>\", line 2", "SyntaxError: invalid syntax"},
         "SyntaxError",
         2,
         "invalid syntax"},
        {"stopped program",
         {"Traceback (most recent call last):", "  File \"<stdin>\", line 1, in <module>",
          "  File \"<string>\", line 3, in <module>", "KeyboardInterrupt: "},
         "KeyboardInterrupt",
         3,
         ""},
        {"only library frames",
         {"Traceback (most recent call last):", "  File \"boot.py\", line 7, in <module>", "OSError: [Errno 2] ENOENT"},
         "OSError",
         0,
         "[Errno 2] ENOENT"},
        {"exception without a message",
         {"Traceback (most recent call last):", "  File \"<stdin>\", line 1", "StopIteration"},
         "StopIteration",
         1,
         ""},
        {"line ends kept",
         {"Traceback (most recent call last):\r\n", "  File \"<string>\", line 12, in <module>\r\n",
          "ValueError: bad\r\n"},
         "ValueError",
         12,
         "bad"},
        {"a second report starts afresh",
         {"Traceback (most recent call last):", "  File \"<string>\", line 9",
          "Traceback (most recent call last):", "  File \"<stdin>\", line 1, in <module>", "MemoryError: "},
         "MemoryError",
         1,
         ""},
        {"stopped while input() asks",
         {"How old are you? Traceback (most recent call last):", "  File \"<stdin>\", line 1, in <module>",
          "  File \"<string>\", line 3, in <module>", "  File \"/board/_boot.py\", line 14, in _input",
          "KeyboardInterrupt: "},
         "KeyboardInterrupt",
         3,
         ""},
        {"unreadable frames count nothing",
         {"Traceback (most recent call last):", "  File \"<string>\", line x", "  File \"<string>\", line 99999999999",
          "  File <string>, line 4", "  something else", "RuntimeError: odd"},
         "RuntimeError",
         0,
         "odd"},
    };
    for (const auto &Case : Cases) {
        TTracebackReader Reader;
        // Every line but the last must return false. The ASSERT on the last line ends the whole
        // test, because the name, line and message of an unended report would mean nothing.
        for (std::size_t Index = 0; Index + 1 < Case.Lines.size(); ++Index)
            EXPECT_FALSE(Reader.Execute(Case.Lines[Index])) << Case.Name << ": " << Case.Lines[Index];
        ASSERT_TRUE(Reader.Execute(Case.Lines.back())) << Case.Name;
        EXPECT_EQ(Reader.Error(), Case.Error) << Case.Name;
        EXPECT_EQ(Reader.Line(), Case.Line) << Case.Name;
        EXPECT_EQ(Reader.Message(), Case.Message) << Case.Name;
    }
}

// Without a header first, neither an error-shaped line nor a frame line ends a report, and neither
// does a prompt or an empty line.
TEST(TracebackReader, OrdinaryOutputEndsNoReport)
{
    TTracebackReader Reader;
    for (const std::string Line : {"NameError: not after a header", "  File \"<string>\", line 2", ">>> ", ""})
        EXPECT_FALSE(Reader.Execute(Line)) << Line;
}

} // namespace
