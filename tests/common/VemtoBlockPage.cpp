/*
 * Drives the block game's web page from tests: OpenVemtoBlock shows the window and waits for the
 * page's script to report ready, PageScript runs JavaScript and blocks on its result through the
 * event loop, ClickPage finds an element's centre with a script and clicks there, and JsQuoted
 * builds the string literals those scripts embed.
 */
#include "common/VemtoBlockPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "blocks/fmVemtoBlock.h"
#include "common/Wait.h"
#include "web/frWeb.h"

TfmVemtoBlock *OpenVemtoBlock()
{
    ShowVemtoBlock();
    TfmVemtoBlock *Window = TfmVemtoBlock::Instance();
    // The window can exist before its page script has loaded, so readiness is polled for up to 30
    // s.
    if (!Window
        || !WaitUntil([&] { return PageScript(*Window, "window.VemtoBlock && VemtoBlock.ready").toBool(); }, 30000))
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
    // runJavaScript answers through a callback on the event loop, so WaitUntil keeps the loop
    // running up to 10 s; on time-out Result stays invalid.
    View->page()->runJavaScript(AScript, [&](const QVariant &AValue) {
        Result = AValue;
        Done = true;
    });
    WaitUntil([&] { return Done; }, 10000);
    return Result;
}

void ClickPage(TfmVemtoBlock &AWindow, const QString &AId)
{
    const QVariantList Centre =
        PageScript(AWindow, "(() => { const r = document.getElementById(" + JsQuoted(AId)
                                + ").getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
            .toList();
    QWebEngineView *View = AWindow.frWeb().Chromium();
    if (Centre.size() != 2 || !View || !View->focusProxy())
        return;
    // The rectangle is in page coordinates and is used as is on the view's focus proxy, the widget
    // that takes the mouse.
    const QPoint At(Centre[0].toInt(), Centre[1].toInt());
    QTest::mouseClick(View->focusProxy(), Qt::LeftButton, Qt::NoModifier, At);
}

QString JsQuoted(const QString &AText)
{
    const QByteArray Array = QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact);
    // JSON encoding of a one-element array escapes quotes, backslashes and control characters;
    // dropping the brackets leaves the quoted string, e.g. a"b becomes "a\"b".
    return QString::fromUtf8(Array.mid(1, Array.size() - 2));
}
