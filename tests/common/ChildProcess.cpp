/*
 * Starts a second copy of the running test program as a child process, with given environment
 * variables set or replaced. A pipe feeds its standard input, and its standard output and errors
 * go to two fresh temporary files. Running and Wait collect the exit code once and remember it,
 * and WaitForOutput polls the output file until a text appears, the child ends or two minutes
 * pass. The destructor closes the input before waiting for the child, so the child sees the end of
 * its input, and then deletes both files.
 */
#include "common/ChildProcess.h"

#include "support/ZunaLibBase.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace {

std::string FileText(const std::filesystem::path &APath)
{
    std::ifstream File(APath, std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

std::filesystem::path TemporaryFile(const std::string &AKind)
{
    // AKind, out or err, becomes the extension, and RandomText(10) is part of the name.
    return std::filesystem::temp_directory_path() / ("vemto-child-" + RandomText(10) + "." + AKind);
}

} // namespace

#ifdef _WIN32

#include <windows.h>

#include <optional>
#include <vector>

namespace {

HANDLE InheritedFile(const std::filesystem::path &APath)
{
    // The handle is inheritable so the child can take it as its standard output or errors; the
    // wide share flags let the test read the file while the child writes it.
    SECURITY_ATTRIBUTES Inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(APath.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &Inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::wstring Wide(const std::string &AText)
{
    return std::filesystem::path(AText).wstring();
}

std::optional<std::wstring> Variable(const std::wstring &AName)
{
    // A size of 0 is taken as not set; the nullopt saved for it later removes the variable again.
    const DWORD Size = GetEnvironmentVariableW(AName.c_str(), nullptr, 0);
    if (Size == 0)
        return std::nullopt;
    std::wstring Value(Size, L'\0');
    // The size from the first call counts the terminating null, and the second call returns the
    // length without it, so the resize drops the null.
    Value.resize(GetEnvironmentVariableW(AName.c_str(), Value.data(), Size));
    return Value;
}

} // namespace

// The new process takes the environment the system holds for this one at its start, so the
// variables are set there for the moment of the start and put back afterwards.
TChildProcess::TChildProcess(const std::map<std::string, std::string> &AVariables)
    : FOutputPath(TemporaryFile("out")), FErrorPath(TemporaryFile("err"))
{
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> Saved;
    for (const auto &[Name, Value] : AVariables) {
        // The old value is saved before it is overwritten, so the loop at the end restores each
        // variable, or removes it if it was not set.
        Saved.emplace_back(Wide(Name), Variable(Wide(Name)));
        SetEnvironmentVariableW(Wide(Name).c_str(), Wide(Value).c_str());
    }
    SECURITY_ATTRIBUTES Inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE InputRead = nullptr;
    HANDLE InputWrite = nullptr;
    CreatePipe(&InputRead, &InputWrite, &Inherit, 0);
    // Only the read end goes to the child. Without this, the child would hold its own input's
    // write end open and never see the end of its input.
    SetHandleInformation(InputWrite, HANDLE_FLAG_INHERIT, 0);
    HANDLE Output = InheritedFile(FOutputPath);
    HANDLE Errors = InheritedFile(FErrorPath);
    STARTUPINFOW Startup{};
    Startup.cb = sizeof(Startup);
    Startup.dwFlags = STARTF_USESTDHANDLES;
    Startup.hStdInput = InputRead;
    Startup.hStdOutput = Output;
    Startup.hStdError = Errors;
    wchar_t Program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, Program, MAX_PATH);
    // The child gets no arguments; its command line is only its own quoted path.
    std::wstring CommandLine = L"\"" + std::wstring(Program) + L"\"";
    PROCESS_INFORMATION Process{};
    if (CreateProcessW(Program, CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup, &Process)) {
        CloseHandle(Process.hThread);
        FProcess = reinterpret_cast<std::intptr_t>(Process.hProcess);
        FId = Process.dwProcessId;
    }
    // The child holds its own copies of these handles once started, so the parent's copies are
    // closed.
    CloseHandle(InputRead);
    CloseHandle(Output);
    CloseHandle(Errors);
    FInput = reinterpret_cast<std::intptr_t>(InputWrite);
    for (const auto &[Name, Value] : Saved)
        SetEnvironmentVariableW(Name.c_str(), Value ? Value->c_str() : nullptr);
}

void TChildProcess::Write(const std::string &AText)
{
    DWORD Written = 0;
    WriteFile(reinterpret_cast<HANDLE>(FInput), AText.data(), static_cast<DWORD>(AText.size()), &Written, nullptr);
}

void TChildProcess::CloseInput()
{
    if (FInput != -1)
        CloseHandle(reinterpret_cast<HANDLE>(std::exchange(FInput, -1)));
}

bool TChildProcess::Running()
{
    // The exit code is taken once, when the process has signalled; the handle is then closed, and
    // FEnded keeps later calls from using it.
    if (!FEnded && FProcess != 0 && WaitForSingleObject(reinterpret_cast<HANDLE>(FProcess), 0) == WAIT_OBJECT_0) {
        DWORD Code = 0;
        GetExitCodeProcess(reinterpret_cast<HANDLE>(FProcess), &Code);
        FExitCode = static_cast<int>(Code);
        FEnded = true;
        CloseHandle(reinterpret_cast<HANDLE>(std::exchange(FProcess, 0)));
    }
    return !FEnded && FProcess != 0;
}

int TChildProcess::Wait()
{
    if (FProcess != 0)
        WaitForSingleObject(reinterpret_cast<HANDLE>(FProcess), INFINITE);
    // After the wait, Running takes the exit code and closes the handle.
    Running();
    return FExitCode;
}

#else

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

TChildProcess::TChildProcess(const std::map<std::string, std::string> &AVariables)
    : FOutputPath(TemporaryFile("out")), FErrorPath(TemporaryFile("err"))
{
    std::vector<std::string> Environment;
    for (char **Entry = environ; *Entry != nullptr; ++Entry) {
        const std::string Text = *Entry;
        // An inherited entry whose name, the text before '=', is also in AVariables is left out,
        // so the given value replaces it instead of appearing twice.
        if (AVariables.find(Text.substr(0, Text.find('='))) == AVariables.end())
            Environment.push_back(Text);
    }
    for (const auto &[Name, Value] : AVariables)
        Environment.push_back(Name + "=" + Value);
    std::vector<char *> Pointers;
    // Pointers point into the strings of Environment, which stay alive and unmoved until
    // posix_spawn has returned.
    for (std::string &Entry : Environment)
        Pointers.push_back(Entry.data());
    Pointers.push_back(nullptr);
    int Input[2] = {-1, -1};
    // O_CLOEXEC keeps the write end out of the child; the dup2 onto standard input clears the flag
    // on the copy the child gets.
    if (::pipe2(Input, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, FOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, FErrorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // /proc/self/exe resolves to this test program, so the child runs the same binary.
    const std::string Program = std::filesystem::read_symlink("/proc/self/exe").string();
    char *Arguments[] = {const_cast<char *>(Program.c_str()), nullptr};
    pid_t Process = 0;
    if (::posix_spawn(&Process, Program.c_str(), &Actions, nullptr, Arguments, Pointers.data()) == 0) {
        FId = Process;
        FProcess = Process;
    }
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Input[0]);
    FInput = Input[1];
}

void TChildProcess::Write(const std::string &AText)
{
    // A child that has ended must not end the test with a broken pipe.
    std::signal(SIGPIPE, SIG_IGN);
    std::size_t Done = 0;
    while (FInput >= 0 && Done < AText.size()) {
        const ssize_t Written = ::write(static_cast<int>(FInput), AText.data() + Done, AText.size() - Done);
        // A failed or empty write, such as EPIPE after the child has ended, stops writing without
        // a report.
        if (Written <= 0)
            return;
        Done += static_cast<std::size_t>(Written);
    }
}

void TChildProcess::CloseInput()
{
    if (FInput >= 0)
        ::close(static_cast<int>(std::exchange(FInput, -1)));
}

bool TChildProcess::Running()
{
    int Status = 0;
    if (!FEnded && FProcess > 0 && ::waitpid(static_cast<pid_t>(FProcess), &Status, WNOHANG) == FProcess) {
        // Example: a child killed by SIGKILL, signal 9, reports 128 + 9 = 137; a normal exit
        // reports its own code.
        FExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        FEnded = true;
    }
    return !FEnded && FProcess > 0;
}

int TChildProcess::Wait()
{
    int Status = 0;
    // This wait blocks, but only once; once the code is known, later calls return it at once.
    if (!FEnded && FProcess > 0 && ::waitpid(static_cast<pid_t>(FProcess), &Status, 0) == FProcess) {
        FExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        FEnded = true;
    }
    return FExitCode;
}

#endif

TChildProcess::~TChildProcess()
{
    // Closing the input first lets a child that reads until the end of its input finish, so the
    // wait below can end.
    CloseInput();
    Wait();
    std::error_code Ignored;
    std::filesystem::remove(FOutputPath, Ignored);
    std::filesystem::remove(FErrorPath, Ignored);
}

bool TChildProcess::WaitForOutput(const std::string &AText)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // The whole output file is read again on each round, so AText may span several writes of the
    // child.
    while (Output().find(AText) == std::string::npos) {
        if (!Running() || std::chrono::steady_clock::now() > Deadline)
            return Output().find(AText) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string TChildProcess::Output() const
{
    return FileText(FOutputPath);
}

std::string TChildProcess::Errors() const
{
    return FileText(FErrorPath);
}
