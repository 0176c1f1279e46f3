#pragma once

#include <string>

class QWebEngineProfile;

// The browser runtime of the process: the one profile every page shares, with the program's
// user agent, its cache and storage folder, persistent cookies and the scripts of every page.
class TWebRuntime
{
public:
    // Sets the runtime up; the program calls it once the application object exists and before
    // any window is made. Later calls do nothing.
    static void Initialize();
    // The shared profile; sets the runtime up first when that has not happened yet.
    static QWebEngineProfile &Profile();
    // The temporary folder + "VemtoIT-" + the first command-line argument.
    static std::string CacheFolder();
    static const char *UserAgent();
};
