/*
 * Shared helpers for the block game tests: opening the window and waiting for its page to report
 * ready, running a script in the page and waiting for its result, and quoting text as a JavaScript
 * string literal.
 */
#include "VemtoBlockPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "blocks/fmVemtoBlock.h"
#include "common/Wait.h"
#include "web/frWeb.h"

TfmVemtoBlock *OpenVemtoBlock()
{
    ShowVemtoBlock();
    TfmVemtoBlock *Window = TfmVemtoBlock::Instance();
    if (!Window || !WaitUntil([&] { return PageScript(*Window, "window.VemtoBlock && VemtoBlock.ready").toBool(); }, 30000))
        return nullptr;
    return Window;
}

QVariant PageScript(TfmVemtoBlock &AWindow, const QString &AScript)
{
    QWebEngineView *View = AWindow.frWeb().Chromium();
    if (!View)
        return {};
    QVariant Result;
    bool Done = false;
    View->page()->runJavaScript(AScript, [&](const QVariant &AValue) {
        Result = AValue;
        Done = true;
    });
    WaitUntil([&] { return Done; }, 10000);
    return Result;
}

QString JsQuoted(const QString &AText)
{
    const QByteArray Array = QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact);
    // The compact JSON of a one-element array is ["..."], so cutting the first and last characters
    // leaves a quoted, escaped string literal. For example, a"b becomes "a\"b".
    return QString::fromUtf8(Array.mid(1, Array.size() - 2));
}
