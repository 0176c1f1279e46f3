#pragma once

#include <string>

// What the program remembers for one user between starts: the chosen country and language,
// whether the student goes on without a learning-platform account, the last board port, the
// terminal's height, and the name and id the student last joined a class with. Kept as a small JSON file beside the
// window placements; the settings file beside the program is never written. A missing or damaged file gives the
// defaults.
class TUserState
{
public:
    // The student chose to learn without signing in to the learning platform.
    static constexpr const char *WithoutAccount = "none";
    // The student signs in to the learning platform.
    static constexpr const char *PlatformAccount = "platform";

    // AFileName is the state file; by default "VemtoCodeState.json" in GetSettingsFolder.
    explicit TUserState(std::string AFileName = DefaultFileName());

    static std::string DefaultFileName();
    const std::string &FileName() const { return FFileName; }

    // Reads the file again; a damaged file is ignored with a debug line.
    void Load();
    // Writes every value; the old file stays whole until the new one is complete.
    void Save() const;

    const std::string &Country() const { return FCountry; }
    const std::string &Language() const { return FLanguage; }
    const std::string &Account() const { return FAccount; }
    const std::string &LastPort() const { return FLastPort; }
    // 0 until a height was kept.
    int TerminalHeight() const { return FTerminalHeight; }
    const std::string &StudentName() const { return FStudentName; }
    // The id a student's computer joins classes with, so that a teacher's tile comes back to it.
    const std::string &StudentId() const { return FStudentId; }

    // Each setter saves at once when the value changes.
    void SetCountry(const std::string &ACountry, const std::string &ALanguage);
    void SetAccount(const std::string &AAccount);
    void SetLastPort(const std::string &APort);
    void SetTerminalHeight(int AHeight);
    void SetStudent(const std::string &AName, const std::string &AId);

private:
    void do_Reset();

    std::string FFileName;
    std::string FCountry;
    std::string FLanguage;
    std::string FAccount;
    std::string FLastPort;
    int FTerminalHeight = 0;
    std::string FStudentName;
    std::string FStudentId;
};
