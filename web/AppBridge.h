#pragma once

#include <QString>

class QWebEngineProfile;

class QUrl;

// Pages reach the App functions, which run in this process, through a script installed on
// their profile: the main frame of a trusted page gets a global App whose calls cross
// synchronously as prompts carrying a reserved marker. A page answers such a prompt with
// HandleAppPrompt. Every other frame has no App, and prompts it makes up are refused.

// Adds the App script (document creation, main world, main frames) to the profile's scripts,
// once per profile. The script asks first whether its page is trusted and defines App only then.
void InstallAppBridge(QWebEngineProfile &AProfile);

// True when AMessage is an App call: then the call has run (when it comes from a trusted
// page's main frame and its arguments keep the rule) and *AResult holds the prompt's answer,
// the function's text or a reserved text the script turns into undefined; the page answers
// the prompt with it. False for every other prompt, which the page handles as usual.
// APageUrl is the address of the page's main frame, ACallerOrigin the origin of the frame that
// asks. Pages call it on the GUI thread, where prompts arrive.
bool HandleAppPrompt(const QUrl &APageUrl, const QUrl &ACallerOrigin, const QString &AMessage, QString *AResult);

// The reserved text that starts every App call's prompt and, as its answer, stands for undefined.
QString AppPromptMarker();
