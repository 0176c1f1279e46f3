#pragma once

#include <QString>

class QWebEngineProfile;

// Pages reach the App functions, which run in this process, through a script installed on
// their profile: every frame gets a global App whose calls cross synchronously as prompts
// carrying a reserved marker. A page answers such a prompt with HandleAppPrompt.

// Adds the App script (document creation, main world, every frame) to the profile's scripts,
// once per profile.
void InstallAppBridge(QWebEngineProfile &AProfile);

// True when AMessage is an App call: then the call has run (when its arguments keep the rule)
// and *AResult holds the prompt's answer, the function's text or a reserved text the script
// turns into undefined; the page answers the prompt with it. False for every other prompt,
// which the page handles as usual. Pages call it on the GUI thread, where prompts arrive.
bool HandleAppPrompt(const QString &AMessage, QString *AResult);

// The reserved text that starts every App call's prompt and, as its answer, stands for undefined.
QString AppPromptMarker();
