// Talking to the program: the App object that the program installs in each of its pages, the
// commands sent through it, and the rewrite that lets a program cross to the board intact.
// The page helpers that follow (messages.js, board.js, lab.js, navigation.js) add their parts
// to the same Vemto object, which pages and the program's windows call.
"use strict";

const Vemto = (() => {
  function hasApp() {
    return typeof App === "object" && App !== null && typeof App.run_cmd === "function";
  }

  // Command text for App.run_cmd: "Name=value" pieces joined by "/". The program reads a "\"
  // in a value as "/", so each "/" of a value is written as "\".
  function commandText(fields) {
    return Object.keys(fields)
      .map((name) => name + "=" + String(fields[name]).replace(/\//g, "\\"))
      .join("/");
  }

  function command(fields) {
    if (!hasApp()) return false;
    App.run_cmd(commandText(fields));
    return true;
  }

  // On its way to the board a program loses its Python escapes \n, \b and \t (they become
  // real control characters) and "%" cannot cross the bridge at all. Escapes are rewritten
  // as \x escapes with the same meaning, and "%" as "{mod}", which the board side turns
  // back into "%". The message text reads \r, \f, \/ and \u as its own escapes, so those
  // travel with a doubled backslash, which arrives as one.
  const ESCAPES = {
    "\\": "\\x5c", n: "\\x0a", b: "\\x08", t: "\\x09",
    r: "\\\\r", f: "\\\\f", "/": "\\\\/", u: "\\\\u",
  };
  function bridgeSafe(source) {
    return source.replace(/\\(.)/g, (all, c) => ESCAPES[c] || all).replace(/%/g, "{mod}");
  }

  function hexOf(text) {
    let hex = "";
    for (const byte of new TextEncoder().encode(text)) hex += byte.toString(16).padStart(2, "0");
    return hex;
  }

  return { hasApp, commandText, command, bridgeSafe, hexOf };
})();
