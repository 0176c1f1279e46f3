#pragma once

#include <string>

// Starts the helper programs that ship beside the program, and the desktop's browser, for what
// pages and the browser ask: each gets arguments of the one shape it expects, never words split
// from page text. Input of another shape starts nothing and writes a debug line.

// The helper program AName ("Downloader", "call_student") in the program folder, with the
// platform's program suffix.
std::string HelperProgramFile(const std::string &AName);
// An "http://" or "https://" address with a host and no blank or control character.
bool IsHttpAddress(const std::string &AText);
// The download program's one argument for an address: the address with its spaces as "%20".
std::string DownloaderParameters(const std::string &AURL);
// Starts the download program with DownloaderParameters(AURL); false for an address that is
// not an http(s) address once its spaces are encoded.
bool StartDownloader(const std::string &AURL);
// Starts "call_student" with the two arguments "-id=" + AId and "-screen_shot=" + AScreenShot;
// false unless the id is letters and digits and the screen-shot value has no control character.
bool StartCallStudent(const std::string &AId, const std::string &AScreenShot);
// Opens an http(s) address of the allowed sites (the maker's site, the cloud storage) in the
// desktop's browser; false for any other address, which could name a program or a file of this
// machine, or carry what a page knows to a site of anyone's.
bool OpenInDesktopBrowser(const std::string &AURL);
