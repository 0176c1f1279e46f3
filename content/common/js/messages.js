// What the program tells the page, and the board's errors explained for the student.
// The program's messages arrive as the DOM event "vemto", whose detail is a message such as
// {"Code":"BoardState",...}; Vemto.receive(message) handles one the same way. The parts of the
// page take the Codes they deal with through Vemto.on(code, handler), handlers running in the
// order they were added: BoardState (after every load and every change), NoBoard and NoLibrary
// (a board command could not be done), UpdateProgress and UpdateDone (the board library
// update), LinesProgress (Run line by line), StopStep (a stop going on past Ctrl-C),
// BoardError (the error that stopped the program sent last) and ClassJoined (the student joined a
// class, which is handed the code being worked on).
"use strict";

(() => {
  const T = VemtoTexts.section("Lesson");
  // What each Python error usually means, by the error's name.
  const EXPLAIN = VemtoTexts.section("PythonErrors");
  const handlers = new Map();

  function on(code, handler) {
    if (!handlers.has(code)) handlers.set(code, []);
    handlers.get(code).push(handler);
  }

  function receive(message) {
    for (const handler of handlers.get(message && message.Code) || []) handler(message);
  }

  // The line of Text that the board's error names, 0 when it names none. An error found at
  // the end of the program (a bracket left open) is counted past its last line, which is the
  // line the student has to fix.
  function errorLine(message, text) {
    const line = Number(message.Line) || 0;
    return line > 0 ? Math.min(line, text.split("\n").length) : 0;
  }

  // A board error for the student: the line when there is one (else 0), the error, its
  // message and what it usually means.
  function errorText(message, line) {
    const explanation = Object.hasOwn(EXPLAIN, message.Error) ? EXPLAIN[message.Error] : "";
    const text = VemtoTexts.fill(line > 0 ? T.errorAt : T.errorNoLine,
      { line, error: message.Error, message: message.Message || "" });
    return text + (explanation ? "\n" + explanation : "");
  }

  window.addEventListener("vemto", (event) => receive(event.detail));

  Object.assign(Vemto, { on, receive, errorLine, errorText });
})();
