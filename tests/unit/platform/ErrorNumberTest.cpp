/*
 * Checks that ErrorNumberOf turns a system error code into the C library errno value of the same
 * meaning, one case per row of ErrorCases. Outside Windows the system code already is an errno, so
 * each row expects it back unchanged.
 */
#include "platform/ErrorNumber.h"

#include <gtest/gtest.h>

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#include <winsock2.h>
#endif

namespace {

// One row of the table. SystemError is the code given to ErrorNumberOf, Number is the errno
// expected back, and Name becomes the test's name through PrintTo and the name generator.
struct TErrorCase {
    const char *Name;
    unsigned long SystemError;
    int Number;
};

void PrintTo(const TErrorCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class ErrorNumber : public ::testing::TestWithParam<TErrorCase>
{};

TEST_P(ErrorNumber, IsTheCLibrarysOfTheSameMeaning)
{
    EXPECT_EQ(ErrorNumberOf(GetParam().SystemError), GetParam().Number);
}

#ifdef _WIN32
// On Windows both file and Winsock codes are covered, and a general device failure is expected to
// read as EIO.
const TErrorCase ErrorCases[] = {
    {"None", ERROR_SUCCESS, 0},
    {"FileNotFound", ERROR_FILE_NOT_FOUND, ENOENT},
    {"AccessDenied", ERROR_ACCESS_DENIED, EACCES},
    {"SharingViolation", ERROR_SHARING_VIOLATION, EBUSY},
    {"BrokenPipe", ERROR_BROKEN_PIPE, EPIPE},
    {"SocketTimedOut", WSAETIMEDOUT, ETIMEDOUT},
    {"NetworkUnreachable", WSAENETUNREACH, ENETUNREACH},
    {"MessageTooLong", WSAEMSGSIZE, EMSGSIZE},
    {"DeviceGone", ERROR_GEN_FAILURE, EIO},
};
#else
const TErrorCase ErrorCases[] = {
    {"None", 0, 0},
    {"FileNotFound", ENOENT, ENOENT},
    {"Busy", EBUSY, EBUSY},
    {"TimedOut", ETIMEDOUT, ETIMEDOUT},
};
#endif

INSTANTIATE_TEST_SUITE_P(Errors, ErrorNumber, ::testing::ValuesIn(ErrorCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

} // namespace
