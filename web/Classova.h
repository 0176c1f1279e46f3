#pragma once

#include <mutex>
#include <string>
#include <vector>

// The learning-platform login state: who is logged in, at which level, with which subject codes.
class TClassova
{
public:
    TClassova() = default;

    // The shared instance, created on first use.
    static TClassova &Obj();

    // Reads the platform's login result page text and replaces the whole login state with it.
    void SetLoginResult(const std::string &AResult);
    // Forgets the login; the last result text stays.
    void Logout();

    std::string Text() const;
    bool IsLogined() const;
    std::string UserID() const;
    std::string UserLevel() const;
    std::string Codes() const;

private:
    // Page loads report results on the browser's side while windows read the state.
    mutable std::mutex FLock;
    std::vector<std::string> FResult;
    bool FLogined = false;
    std::string FUserID;
    std::string FCodes;
    std::string FUserLevel;
};
