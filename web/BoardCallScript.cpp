/*
 * Turns a BoardCall message into a script for the page that runs one offered function with literal
 * arguments. The message's "Function" and "Arguments" are joined into one call text and read again
 * by TBoardEventCall::Parse, so only what it accepts reaches the script. The function name and
 * arguments the parse gives back are put into the script; the page runs the call only when its own
 * meta tag offers that name.
 */
#include "web/BoardCallScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include "board/BoardEventCall.h"
#include "core/JsonData.h"

std::optional<std::string> BoardCallScript(const TJsonData &AMessage)
{
    // The call is read again as the board would print it, so only a name and literals pass.
    const std::string Arguments = AMessage.Values("Arguments");
    // Arguments must be a bracketed list, even if empty: "[1, 2]" with Function "led" becomes the
    // text "led(1, 2)"; "[]" becomes "led()".
    if (Arguments.size() < 2 || Arguments.front() != '[' || Arguments.back() != ']')
        return std::nullopt;
    const std::optional<TBoardEventCall> Call =
        TBoardEventCall::Parse(AMessage.Values("Function") + "(" + Arguments.substr(1, Arguments.size() - 2) + ")");
    if (!Call)
        return std::nullopt;
    // Wrapping the name in a JSON array and then dropping the brackets gives it as a quoted,
    // escaped script string, e.g. ["VemtoSim.led"] → "VemtoSim.led".
    const QByteArray Name =
        QJsonDocument(QJsonArray{QString::fromStdString(Call->Function())}).toJson(QJsonDocument::Compact);
    // The script walks the dotted name from window and stops with false at any step that is not an
    // object or function, then calls the target with its owner as this.
    return std::string(R"JS((function (name, args) {
  var offered = document.querySelector('meta[name=")JS")
           + BoardFunctionsMeta + R"JS("]');
  if (!offered || String(offered.content).trim().split(/\s+/).indexOf(name) < 0) return false;
  var parts = name.split('.'), owner = window, target = window;
  for (var i = 0; i < parts.length; i++) {
    if (target === null || (typeof target !== 'object' && typeof target !== 'function')) return false;
    owner = target;
    target = target[parts[i]];
  }
  if (typeof target !== 'function') return false;
  target.apply(owner, args);
  return true;
})()JS" + Name.mid(1, Name.size() - 2).toStdString()
           + ", " + Call->Arguments() + ")";
}
