// The code labs of a lesson page. A code area marked data-lab (a <textarea> inside) becomes a
// code box with run, run line by line, stop, start over and save, open in the code editor or
// from the board, show the simulation; data-file names the default board file, data-input adds
// a box whose text goes to input(), data-simulation names the simulation page (Toru when
// absent). A lab says in its own message line what became of what it sent: the lines typed,
// the error that ended its program, a stop, and a board connected after it asked for one.
"use strict";

(() => {
  const T = VemtoTexts.section("Lesson");
  const { fill } = VemtoTexts;
  const { el, button, messageLine, command, hasApp, hexOf, bridgeSafe } = Vemto;

  // Files of the board library: saving a lesson over them would break the board's commands.
  const LIBRARY_FILES = ["boot.py", "disk.py", "vemto.py", "update.py"];
  const HEX_PER_LINE = 128;
  // How long typing rests before the code is handed to the class, where the student is in one.
  const SHARE_DELAY_MS = 800;

  const labs = [];
  let lastLab = null;
  // The program sent last and how: {lab, mode: "run" | "lines" | "stop"}.
  let lastRun = null;

  // Board file names: plain letters keep the generated program's quoting trivial; a name
  // without an extension is a Python program.
  function boardFileName(name) {
    const trimmed = name.trim();
    if (!/^[A-Za-z0-9_][A-Za-z0-9_.-]{0,39}$/.test(trimmed)) return { error: T.badName };
    const full = trimmed.includes(".") ? trimmed : trimmed + ".py";
    if (LIBRARY_FILES.includes(full.toLowerCase())) return { error: T.reservedName };
    return { name: full };
  }

  // A small program that writes a file on the board. The file's text travels as hexadecimal
  // digits, which nothing on the way (trimming, escapes, quoting, comment cutting, "%") can
  // change, and is decoded on the board; so does the line the board prints when it is done,
  // whatever quotes or backslashes its words hold.
  function saveProgram(filename, text) {
    const hex = hexOf(text);
    const lines = [
      "try:",
      "    import ubinascii as _hex",
      "except ImportError:",
      "    import binascii as _hex",
      "_file = open('" + filename + "', 'wb')",
    ];
    for (let at = 0; at < hex.length; at += HEX_PER_LINE) {
      lines.push("_file.write(_hex.unhexlify('" + hex.slice(at, at + HEX_PER_LINE) + "'))");
    }
    const done = T.saved + " " + filename + " (" + hex.length / 2 + " " + T.bytes + ")";
    lines.push(
      "_file.close()",
      "print(_hex.unhexlify('" + hexOf(done) + "').decode())",
      "del _file, _hex"
    );
    return lines.join("\n");
  }

  // The lesson's code box: the shared CodeMirror box where the program folder has it, a plain
  // text area otherwise (a page opened from the sources).
  function makeEditor(area, text, keys, onChange) {
    if (window.VemtoCodeBox) {
      const holder = el("div", { class: "code-box" });
      area.replaceWith(holder);
      return window.VemtoCodeBox.create(holder, {
        text, onChange, keys, minLines: Math.max(3, Number(area.getAttribute("rows")) || 5),
      });
    }
    area.classList.add("code");
    area.spellcheck = false;
    area.value = text;
    area.addEventListener("input", () => onChange(area.value));
    area.addEventListener("keydown", (event) => {
      if (event.key === "F5" || (event.key === "Enter" && event.ctrlKey)) {
        event.preventDefault();
        keys.run();
      } else if (event.key === "Tab" && !event.shiftKey && !event.ctrlKey && !event.altKey) {
        event.preventDefault();
        area.setRangeText("    ", area.selectionStart, area.selectionEnd, "end");
        onChange(area.value);
      }
    });
    return {
      get text() { return area.value; },
      setText(value) { area.value = value; },
      markError(line) {
        const starts = area.value.split("\n").slice(0, line - 1).reduce((at, row) => at + row.length + 1, 0);
        area.focus();
        area.setSelectionRange(starts, area.value.indexOf("\n", starts) < 0 ? area.value.length : area.value.indexOf("\n", starts));
      },
      clearError() {},
      focus() { area.focus(); },
    };
  }

  // The code the student works on, for the class they may be in: the program keeps it only
  // while the student is in a class. It travels as a shared text, which keeps every character.
  let shareTimer = 0;
  function shareCode(lab, name) {
    clearTimeout(shareTimer);
    if (!hasApp() || typeof App.SetString !== "function") return;
    App.SetString("class.code", lab.editor.text);
    command({ Code: "CodeChanged", Name: boardFileName(name).name || "main.py" });
  }

  // A lab's message that there is no board; a board connected later answers it.
  function sayNoBoard(lab, text) {
    lab.message.say(text || T.noBoard + " " + T.noBoardConnect, "error", Vemto.connectButton());
    lab.message.topic = "no board";
  }

  // Checks what every sending action needs; answers false after saying what is missing.
  function canSend(lab, text) {
    lastLab = lab;
    if (!hasApp()) {
      lab.message.say(T.noApp, "error");
      return false;
    }
    if (text !== undefined && !text.trim()) {
      lab.message.say(T.emptyCode, "error");
      return false;
    }
    if (!Vemto.isConnected()) {
      sayNoBoard(lab);
      return false;
    }
    return true;
  }

  function runCode(lab) {
    const source = lab.editor.text;
    shareCode(lab, lab.fileBox.value);
    if (!canSend(lab, source)) return;
    lab.editor.clearError();
    lastRun = { lab, mode: "run" };
    App.run_code(bridgeSafe(source));
    lab.message.say(lab.asks ? T.runningInput : T.running, "busy");
  }

  // The program types the code into the board's prompt statement by statement.
  function runLines(lab) {
    const source = lab.editor.text;
    if (!canSend(lab, source)) return;
    lab.editor.clearError();
    lastRun = { lab, mode: "lines" };
    command({ Code: "RunLines", Hex: hexOf(source) });
    lab.message.say(lab.asks ? T.runningInput : T.running, "busy");
  }

  function stop(lab) {
    lastLab = lab;
    if (!hasApp()) return lab.message.say(T.noApp, "error");
    // The interruption it causes is told in this lab, without marking a line.
    if (!lastRun || lastRun.lab !== lab) lastRun = { lab, mode: "stop" };
    lastRun.stopAsked = true;
    command({ Code: "Stop" });
    lab.message.say(T.stopped, "busy");
  }

  function saveToBoard(lab, name) {
    const file = boardFileName(name);
    if (file.error) return lab.message.say(file.error, "error");
    const text = lab.editor.text;
    if (!canSend(lab)) return;
    lastRun = null;
    App.run_code(saveProgram(file.name, text));
    lab.message.say(fill(T.saving, { name: file.name }), "busy");
  }

  // The code editor window takes its program from the shared texts "editor.filename" and
  // "editor.text"; the simulation window shows simulation/<page>/index.html of the common folder.
  function openInEditor(lab, name) {
    if (!hasApp()) return lab.message.say(T.noApp, "error");
    App.SetString("editor.filename", name.trim());
    App.SetString("editor.text", lab.editor.text);
    command({ Code: "ShowEditor" });
    lab.message.say(T.editorOpened, "ok");
  }

  function showSimulation(lab, page) {
    if (!command({ Code: "ShowSimulation", Page: page })) return lab.message.say(T.noApp, "error");
    lab.message.say(T.simulationShown, "ok");
  }

  // The board prints the file between its view markers, which open it in the editor.
  function viewOnBoard(lab, name) {
    const file = boardFileName(name);
    if (file.error) return lab.message.say(file.error, "error");
    if (!canSend(lab)) return;
    lastRun = null;
    command({ Code: "Input", Text: "/view " + file.name });
    lab.message.say(fill(T.viewing, { name: file.name }), "busy");
  }

  function listFiles(lab) {
    if (!canSend(lab)) return;
    lastRun = null;
    command({ Code: "Input", Text: "/list" });
    lab.message.say(T.listing, "");
  }

  function sendInput(lab, text) {
    if (text.includes("\\")) return lab.message.say(T.noSlash, "error");
    if (!canSend(lab)) return;
    command({ Code: "Input", Text: text });
    lab.message.say(fill(T.answerSent, { text }), "");
  }

  // Start over asks first, in the lab's own message line, when there is anything to throw away.
  function askRestore(lab) {
    if (lab.editor.text === lab.original) return lab.message.say(T.restoreSame, "");
    lab.message.say(T.restoreAsk, "",
      button(T.restoreYes, () => {
        lab.editor.setText(lab.original);
        localStorage.removeItem(lab.key);
        lab.message.clear();
        lab.editor.focus();
      }, "danger"),
      button(T.restoreNo, () => {
        lab.message.clear();
        lab.editor.focus();
      }, "quiet"));
  }

  function buildLab(node, index) {
    const area = node.querySelector("textarea");
    const lab = {
      node,
      original: area.value,
      key: "vemto-code:" + location.pathname + "#" + index,
      asks: node.hasAttribute("data-input"),
      message: messageLine("lab-message"),
    };
    labs.push(lab);
    const kept = localStorage.getItem(lab.key);
    let marked = false;
    lab.editor = makeEditor(area, kept !== null ? kept : lab.original, {
      run: () => runCode(lab),
      stop: () => stop(lab),
      save: () => saveToBoard(lab, fileBox.value),
    }, (text) => {
      localStorage.setItem(lab.key, text);
      lastLab = lab;
      clearTimeout(shareTimer);
      shareTimer = setTimeout(() => shareCode(lab, fileBox.value), SHARE_DELAY_MS);
      // An edit takes the error mark away; the box is still in its update, so it goes next.
      if (marked) setTimeout(() => lab.editor.clearError());
      marked = false;
    });
    const markError = lab.editor.markError.bind(lab.editor);
    lab.editor.markError = (line) => {
      marked = true;
      markError(line);
    };
    const fileBox = el("input", { type: "text", class: "file-name", autocomplete: "off", value: node.dataset.file || "main.py",
      "aria-label": T.fileName, title: T.fileName });
    lab.fileBox = fileBox;
    // Run, the answer box and what was done stand above the code, in sight however long it is.
    node.prepend(el("div", { class: "toolbar" },
      button(T.run, () => runCode(lab), "primary"),
      button(T.runLines, () => runLines(lab)),
      button(T.stop, () => stop(lab), "danger"),
      button(T.restore, () => askRestore(lab), "quiet"),
      button(T.openEditor, () => openInEditor(lab, fileBox.value)),
      button(T.showSimulation, () => showSimulation(lab, node.dataset.simulation || "Toru"))));
    if (lab.asks) {
      const answer = el("input", { type: "text", class: "answer", autocomplete: "off", "aria-label": T.inputLabel });
      const send = () => {
        sendInput(lab, answer.value);
        answer.value = "";
        answer.focus();
      };
      answer.addEventListener("keydown", (event) => {
        if (event.key === "Enter") send();
      });
      node.firstChild.after(el("div", { class: "toolbar input-row" },
        el("label", {}, T.inputLabel + " ", answer), button(T.inputSend, send, "primary")));
    }
    node.querySelector(".code-box, textarea").before(lab.message.node);
    node.append(el("div", { class: "toolbar" },
      el("label", {}, T.fileName + " ", fileBox),
      button(T.save, () => saveToBoard(lab, fileBox.value)),
      button(T.list, () => listFiles(lab)),
      button(T.viewBoard, () => viewOnBoard(lab, fileBox.value))));
    if (kept !== null && kept !== lab.original) lab.message.say(T.restored, "");
  }

  // ---- what the program tells the labs ----

  // A lab that asked for a board hears how the connection went, where the student looks.
  function answerWaitingLabs(state) {
    const waiting = labs.filter((lab) => lab.message.topic === "no board");
    if (state.State === "connected") {
      waiting.forEach((lab) => lab.message.say(fill(T.tryAgain, { port: state.Port }), "ok"));
    } else if (state.State === "failed") {
      waiting.forEach((lab) => sayNoBoard(lab, Vemto.boardStatus(state).text));
    }
  }

  // A command that found no board is answered in the lab that sent it, when a lab did; false
  // when none did.
  function tellLabNoBoard(action) {
    const lab = ["RunCode", "RunText", "RunLines", "Input", "Stop"].includes(action) ? lastLab : null;
    if (lab) sayNoBoard(lab);
    return lab !== null;
  }

  function showLinesProgress(message) {
    if (!lastRun || lastRun.mode !== "lines") return;
    const total = Number(message.Total);
    const done = Number(message.Done);
    const say = lastRun.lab.message.say;
    if (total === 0) say(T.linesEmpty, "");
    else if (done >= total) say(fill(T.linesDone, { total }), "ok");
    else say(fill(T.linesProgress, { next: done + 1, total }), "busy");
  }

  // The error ends the program sent last; a later one comes from something else. Run stops
  // whatever runs before it sends, so an interruption not asked for with Stop is the end of
  // the program before, not of this one.
  function showBoardError(message) {
    const run = lastRun;
    if (!run) return;
    const interrupted = message.Error === "KeyboardInterrupt";
    if (interrupted && !run.stopAsked) return;
    lastRun = null;
    const lab = run.lab;
    if (interrupted) {
      lab.message.say(T.stoppedDone, "");
      return;
    }
    // Only a program sent whole keeps its line numbers; typed statements count from 1 each.
    const line = run.mode === "run" ? Vemto.errorLine(message, lab.editor.text) : 0;
    if (line > 0) lab.editor.markError(line);
    lab.message.say(Vemto.errorText(message, line), "error");
  }

  // A stop that Ctrl-C did not end goes on by itself; the lab that asked for it shows each
  // step in the program's words, and the end.
  function showStopStep(message) {
    const run = lastRun;
    if (!run || !run.stopAsked) return;
    if (message.Step === "Stopped" || message.Step === "GaveUp") lastRun = null;
    if (message.Step === "Stopped") run.lab.message.say(T.stoppedDone, "");
    else run.lab.message.say(String(message.Msg || ""), message.Step === "GaveUp" ? "error" : "busy");
  }

  Vemto.on("BoardState", answerWaitingLabs);
  Vemto.on("LinesProgress", showLinesProgress);
  Vemto.on("BoardError", showBoardError);
  Vemto.on("StopStep", showStopStep);
  // A class just joined gets the code the student was last working on.
  Vemto.on("ClassJoined", () => {
    const lab = lastLab || labs[0];
    if (lab) shareCode(lab, lab.fileBox.value);
  });

  document.addEventListener("DOMContentLoaded", () => document.querySelectorAll("[data-lab]").forEach(buildLab));

  Object.assign(Vemto, { boardFileName, saveProgram, tellLabNoBoard });
})();
