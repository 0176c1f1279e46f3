// The code editor page (edit.html) of the editor window. The window hands the program over in
// the shared texts "editor.filename" and "editor.text" and calls these page functions:
//   save_text()           writes the text being edited to "editor.text" (and its name to
//                         "editor.filename"); the window calls it when it closes, the page
//                         before every save and upload
//   open_file(tag)        shows tag + ".filename" and tag + ".text", which the window's open
//                         dialog has just filled
//   file_saved(name)      the text was saved on the computer under that name
//   file_uploaded(name)   the text is on its way to the board under that name
//   file_stored(name)     the board has saved the text under that name, which it now goes by
//   file_requested(name)  the board was asked for its file of that name, which arrives as a
//                         program shown over this one
//   board_state(state)    "connected" or "none": whether a board is connected now
//   board_sent()          a program went to the board, from this page or another one
//   board_error(json)     the board's error (a BoardError message) ended the program it ran
// A file keeps its own line ends (CR LF or LF) from opening to saving. Changes that are not
// saved anywhere are kept in the page's storage, so that a program shown over them (a board
// file, a lesson's code) cannot lose them: the page offers them back.
"use strict";

(() => {
  const T = VemtoTexts.section("Editor");
  const DRAFT = "vemto.editor.draft";
  const FONT_SIZE = "vemto.editor.fontSize";
  const DRAFT_DELAY_MS = 400;
  // How long typing rests before the code is handed to the class, where the student is in one.
  const SHARE_DELAY_MS = 800;

  const hasApp = () => typeof App === "object" && App !== null && typeof App.GetString === "function";
  const shared = (name) => (hasApp() ? App.GetString(name) || "" : "");
  const fill = (text, name) => VemtoTexts.fill(text, { name });
  const normal = (text) => text.replace(/\r\n?/g, "\n");

  let name = "";
  let saved = "";
  let lineEnd = "\n";
  let draftTimer = 0;
  let shareTimer = 0;
  // Whether a board is connected, as the window last said; unknown until it does.
  let board = "";
  // Programs this page sent that the window has not told back yet, and whether the program the
  // board runs now is this page's: only then is its error shown here.
  let sending = 0;
  let ownsBoard = false;

  const box = VemtoCodeBox.create(document.getElementById("code"), {
    fill: true,
    minLines: 10,
    onChange: changed,
    keys: { run, stop, save: saveToComputer },
  });

  // A line beside the file name about what the last action did; a problem shows as one.
  function status(text, problem = false) {
    const line = document.getElementById("status");
    line.textContent = text;
    line.classList.toggle("problem", problem);
  }

  function shownName() {
    return name || T.untitled;
  }

  function isModified() {
    return box.text !== saved;
  }

  function showState() {
    const modified = isModified();
    document.title = (modified ? "* " : "") + shownName() + " - " + T.editor;
    document.getElementById("filename").textContent = shownName();
    document.getElementById("modified").textContent = modified ? T.notSaved : "";
  }

  function keepDraft() {
    try {
      if (isModified()) {
        localStorage.setItem(DRAFT, JSON.stringify({ name, text: box.text, saved, lineEnd }));
      } else {
        localStorage.removeItem(DRAFT);
      }
    } catch (error) {
      // Storage may be full or switched off; the text on screen is unaffected.
    }
  }

  function changed() {
    showState();
    clearTimeout(draftTimer);
    draftTimer = setTimeout(keepDraft, DRAFT_DELAY_MS);
    clearTimeout(shareTimer);
    shareTimer = setTimeout(shareCode, SHARE_DELAY_MS);
  }

  // The code for the class the student may be in (the program keeps it only while they are): it
  // travels as a shared text, which keeps every character.
  function shareCode() {
    if (!hasApp()) return;
    App.SetString("class.code", box.text);
    App.run_cmd(Vemto.commandText({ Code: "CodeChanged", Name: name || "main.py" }));
  }

  // Shows a program as it came: its text counts as saved.
  function take(newName, text) {
    name = newName;
    lineEnd = text.includes("\r\n") ? "\r\n" : "\n";
    saved = normal(text);
    box.setText(saved);
    showState();
    keepDraft();
  }

  function readDraft() {
    try {
      const draft = JSON.parse(localStorage.getItem(DRAFT) || "null");
      return draft && typeof draft.text === "string" ? draft : null;
    } catch (error) {
      return null;
    }
  }

  function offerDraft(draft) {
    const bar = document.getElementById("restore");
    bar.querySelector("span").textContent = fill(T.restore, draft.name || T.untitled);
    const button = bar.querySelector("button");
    button.textContent = T.restoreButton;
    button.onclick = () => {
      bar.hidden = true;
      name = draft.name || "";
      lineEnd = draft.lineEnd || "\n";
      saved = draft.saved || "";
      box.setText(draft.text);
      showState();
      keepDraft();
      status(T.restored);
      box.focus();
    };
    bar.hidden = false;
  }

  function save_text() {
    clearTimeout(draftTimer);
    keepDraft();
    if (!hasApp()) return;
    App.SetString("editor.filename", name);
    App.SetString("editor.text", box.text.replace(/\n/g, lineEnd));
  }

  function open_file(tag) {
    document.getElementById("restore").hidden = true;
    take(shared(tag + ".filename"), shared(tag + ".text"));
    status(fill(T.opened, shownName()));
  }

  function file_saved(savedName) {
    name = savedName;
    if (normal(shared("editor.text")) === box.text) saved = box.text;
    showState();
    keepDraft();
    status(fill(T.saved, savedName));
  }

  function file_uploaded(boardName) {
    status(fill(T.uploading, boardName));
  }

  // The board has the text saved under that name: what was saved counts as saved, and the
  // program goes by that name from now on, as after saving on the computer.
  function file_stored(boardName) {
    name = boardName;
    if (normal(shared("editor.text")) === box.text) saved = box.text;
    showState();
    keepDraft();
    status(fill(T.stored, boardName));
  }

  function file_requested(boardName) {
    status(fill(T.requested, boardName));
  }

  function board_state(state) {
    board = state;
  }

  function board_sent() {
    ownsBoard = sending > 0;
    if (sending > 0) sending -= 1;
  }

  function board_error(json) {
    if (!ownsBoard) return;
    ownsBoard = false;
    const message = JSON.parse(json);
    if (message.Error === "KeyboardInterrupt") return status(T.stoppedDone);
    const line = Vemto.errorLine(message, box.text);
    if (line > 0) box.markError(line);
    status(Vemto.errorText(message, line), true);
  }

  // Says why nothing can be sent, when that is so.
  function cannotSend() {
    if (!hasApp()) return T.noApp;
    if (board === "none") return T.noBoard;
    return "";
  }

  function command(fields) {
    if (!hasApp()) {
      status(T.noApp, true);
      return;
    }
    App.run_cmd(Vemto.commandText(fields));
  }

  function open() {
    if (isModified() && !confirm(fill(T.discard, shownName()))) return;
    save_text();
    command({ Code: "OpenFile", Tag: "editor", Handler: "open_file" });
  }

  // The file comes back as a program shown over this one; unsaved changes stay offered back.
  function openFromBoard() {
    if (cannotSend()) return status(cannotSend(), true);
    if (isModified() && !confirm(fill(T.discard, shownName()))) return;
    save_text();
    command({ Code: "OpenBoardFile" });
  }

  function saveToComputer() {
    save_text();
    command({ Code: "SaveFile", Tag: "editor" });
  }

  function saveToBoard() {
    if (cannotSend()) return status(cannotSend(), true);
    save_text();
    command({ Code: "UploadEditor" });
  }

  function run() {
    if (cannotSend()) return status(cannotSend(), true);
    if (!box.text.trim()) return status(T.emptyCode, true);
    box.clearError();
    sending += 1;
    App.run_code(Vemto.bridgeSafe(box.text));
    status(T.running);
  }

  function stop() {
    if (cannotSend()) return status(cannotSend(), true);
    command({ Code: "Stop" });
    status(T.stopped);
  }

  function fontSize(step) {
    const size = Math.min(40, Math.max(12, (Number(localStorage.getItem(FONT_SIZE)) || 20) + step));
    localStorage.setItem(FONT_SIZE, String(size));
    box.setFontSize(size);
  }

  const ACTIONS = {
    open: [T.open, "", open],
    openBoard: [T.openBoard, "", openFromBoard],
    saveFile: [T.saveFile, "", saveToComputer],
    saveBoard: [T.saveBoard, "", saveToBoard],
    run: [T.run, "F5", run],
    stop: [T.stop, "Esc", stop],
    undo: ["↶", T.undo, () => box.undo()],
    redo: ["↷", T.redo, () => box.redo()],
    find: [T.find, T.findHint, () => box.find()],
    smaller: [null, T.smaller, () => fontSize(-2)],
    larger: [null, T.larger, () => fontSize(2)],
  };
  document.querySelectorAll("#toolbar [data-action]").forEach((button) => {
    const [caption, hint, action] = ACTIONS[button.dataset.action];
    if (caption !== null) button.textContent = caption;
    button.title = hint;
    button.addEventListener("click", action);
  });

  Object.assign(window, {
    save_text, open_file, file_saved, file_uploaded, file_stored, file_requested, board_state, board_sent, board_error,
  });
  // A program shown over this one reloads the page: what was typed last goes to the draft.
  window.addEventListener("pagehide", () => {
    clearTimeout(draftTimer);
    keepDraft();
  });

  const draft = readDraft();
  const incoming = shared("editor.text");
  take(shared("editor.filename"), incoming);
  if (draft && draft.text !== box.text) {
    offerDraft(draft);
  } else if (draft && draft.text === box.text) {
    // The same program back again (the window was closed and opened): it is still unsaved.
    saved = draft.saved || "";
    lineEnd = draft.lineEnd || lineEnd;
    showState();
    keepDraft();
  }
  fontSize(0);
  box.focus();
})();
