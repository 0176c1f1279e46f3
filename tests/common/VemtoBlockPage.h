#pragma once

#include <QString>
#include <QVariant>

class TfmVemtoBlock;

// The block game window with its page ready: made by ShowVemtoBlock; none when the page did not
// get ready.
TfmVemtoBlock *OpenVemtoBlock();
// Runs the script in the window's page and waits for its result (invalid when none came).
QVariant PageScript(TfmVemtoBlock &AWindow, const QString &AScript);
// Clicks the page's element of that id with the mouse, as a student does.
void ClickPage(TfmVemtoBlock &AWindow, const QString &AId);
// A script's string literal holding AText.
QString JsQuoted(const QString &AText);
