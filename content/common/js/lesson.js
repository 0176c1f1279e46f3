// Page helpers shared by every VemtoCODE page. They wrap the App object that the program
// installs in each page, listen to what the program tells the page (the DOM event "vemto",
// whose detail is a message such as {"Code":"BoardState",...}), and say plainly what happened
// after every action, also when a page is opened in an ordinary browser without App or board.
//
// Pages mark what they want with data attributes and this script builds the rest:
//   data-lab             a code area (a <textarea> inside) becomes a code editor with run, run
//                        line by line, stop, start over and save, open in the code editor or
//                        from the board, show the simulation; data-file names the default
//                        board file, data-input adds a box whose text goes to input(),
//                        data-simulation names the simulation page (Toru when absent)
//   data-board-bar       the board's state in one line, the port box, connect, library update
//                        and connection help
//   data-board-heading   a heading that says whether a board is connected (the help page)
//   data-lessons         the lesson list read from lessons.json; data-folder is the folder of
//                        the lesson pages, data-level-from-query keeps only the level in ?gcode=
//   data-account         who is signed in (?user_id=), hidden in the free version (?free=1)
//   data-version         the program's name and version (empty outside the program)
//   data-country         on a button with data-language: choose country and language
//   data-login           a sign-in form (accounts live on the learning platform)
//   data-without-account a link home that also remembers to go on without an account
//   data-home, data-back links that go home or back through the program when it is there
//   data-command         a button that sends the message of that Code, with the member "ID"
//                        from data-id when it has one (the block set of a block lesson)
// Every page header (header.top) gets a switch to the same page in the other language.
//
// The program's messages to the page: BoardState (after every load and every change), NoBoard
// and NoLibrary (a board command could not be done), UpdateProgress and UpdateDone (the board
// library update), LinesProgress (Run line by line), StopStep (a stop going on past Ctrl-C)
// and BoardError (the error that stopped the program sent last). Vemto.receive(message) handles one the same way.
"use strict";

const Vemto = (() => {
  const TEXTS = {
    en: {
      run: "Run",
      runLines: "Run line by line",
      stop: "Stop",
      restore: "Start over",
      restoreAsk: "Throw away your changes and start again from the lesson's code?",
      restoreYes: "Yes, start over",
      restoreNo: "Keep my code",
      restoreSame: "This is the lesson's code already; there is nothing to undo.",
      fileName: "File name",
      save: "Save to board",
      list: "Show board files",
      inputLabel: "Answer for input()",
      inputSend: "Send",
      ports: "Port",
      noPorts: "type or choose a port",
      portsFound: "Ports found: {count}",
      refresh: "Refresh",
      connect: "Connect",
      autoConnect: "Find my board",
      update: "Update board library",
      help: "How to connect",
      otherLanguage: "한국어",
      noApp: "This page is open outside VemtoCODE: there is no board to talk to here.",
      running: "Started on the board. Its output appears in the terminal below.",
      runningInput: "Started on the board. When it asks a question, type your answer in the answer box and press Send.",
      stopped: "Stopping the program on the board.",
      stoppedDone: "The program was stopped.",
      emptyCode: "The code area is empty.",
      badName: "Use a file name made of letters, digits, \"_\", \"-\" and \".\" (for example blink.py).",
      reservedName: "That name belongs to the board library; please choose another.",
      saving: "Saving {name} on the board. The terminal says \"Saved on the board\" when it is done.",
      saved: "Saved on the board:",
      bytes: "bytes",
      listing: "The board lists its files in the terminal below.",
      answerSent: "Answer sent: {text}",
      noSlash: "A \"\\\" cannot be sent to the board; it would arrive as \"/\".",
      noBoard: "No board is connected.",
      noBoardConnect: "Connect the board first.",
      boardNone: "No board connected. Plug the board in, choose its port and press Connect.",
      boardConnected: "Connected to {port}.",
      tryAgain: "Connected to {port}. Try it again now.",
      boardKnown: "Connected to {port}: {board}, MicroPython {version}.",
      esp32: "ESP32 board",
      otherBoard: "MicroPython board",
      boardFailed: "Not connected. {reason}",
      boardLost: "The board on {port} was disconnected. Plug it in again: it connects again by itself.",
      connecting: "Connecting to {port}...",
      searching: "Looking for a board...",
      choosePort: "Choose or type the board's port first, or press Find my board.",
      updating: "Updating the board library...",
      updateProgress: "Updating the board library: {done} of {total} files ({file}).",
      updateOk: "The board library is up to date.",
      updateFailed: "The board library could not be updated: {reason}",
      noLibraryYet: "The board has not told its MicroPython version yet. Wait a moment and try again.",
      noLibrary: "This program has no board library for the MicroPython version of this board.",
      linesProgress: "Typing line by line: statement {next} of {total}.",
      linesDone: "All {total} statements were typed into the board's prompt.",
      linesEmpty: "There is nothing to type: the code holds only comments.",
      errorAt: "Line {line}: {error}: {message}",
      errorNoLine: "{error}: {message}",
      explain: {
        SyntaxError: "Python cannot read this line. Check the brackets, the quotes and the colon (:) at the end of if, for, while and def lines.",
        IndentationError: "The spaces at the start of the line are wrong. Lines of one block need the same indentation, and a line ending with a colon (:) needs indented lines after it.",
        NameError: "This name is not known. Check its spelling (capital letters count), or give it a value before this line.",
        TypeError: "A value of the wrong kind is used here, for example text added to a number. str() and int() turn one into the other.",
        ValueError: "The value has the right kind but cannot be used, for example int() of a word. Check what was typed.",
        ZeroDivisionError: "A number is divided by zero here.",
        ImportError: "The board does not have this module. Check its name, or save the file to the board first.",
      },
      noLessons: "The lesson list could not be read. Open this page inside VemtoCODE.",
      otherLevel: "There are no lessons for this level yet. Here are all lessons:",
      level: "Level",
      signedIn: "Signed in as",
      signOut: "Sign out",
      notSignedIn: "You are using VemtoCODE without an account.",
      signIn: "Sign in",
      loginOffline: "Accounts live on the learning platform, which this computer cannot reach now. You can still learn everything here: choose \"Continue without an account\".",
      restored: "Your earlier code was restored. \"Start over\" brings back the lesson's code.",
      boardHeadingNone: "No board is connected yet",
      boardHeadingConnected: "Your board is connected",
      openEditor: "Open in editor",
      showSimulation: "Show simulation",
      viewBoard: "Open from board",
      editorOpened: "The code is open in the editor window.",
      simulationShown: "The simulation window shows the board; board library functions light it, such as from vemto import led; led(2, 1).",
      viewing: "Asked the board for {name}; the editor shows it once it arrives.",
    },
    ko: {
      run: "실행",
      runLines: "한 줄씩 실행",
      stop: "멈추기",
      restore: "처음 코드로",
      restoreAsk: "고친 내용을 버리고 수업의 처음 코드로 돌아갈까요?",
      restoreYes: "네, 처음 코드로",
      restoreNo: "내 코드 그대로",
      restoreSame: "이미 수업의 처음 코드입니다. 되돌릴 것이 없습니다.",
      fileName: "파일 이름",
      save: "보드에 저장",
      list: "보드 파일 보기",
      inputLabel: "input()에 보낼 답",
      inputSend: "보내기",
      ports: "포트",
      noPorts: "포트를 고르거나 쓰세요",
      portsFound: "찾은 포트: {count}개",
      refresh: "새로고침",
      connect: "연결",
      autoConnect: "보드 자동 찾기",
      update: "보드 라이브러리 업데이트",
      help: "연결 방법",
      otherLanguage: "English",
      noApp: "이 페이지는 VemtoCODE 밖에서 열려 있어 보드와 통신할 수 없습니다.",
      running: "보드에서 실행을 시작했습니다. 출력은 아래 터미널에 나옵니다.",
      runningInput: "보드에서 실행을 시작했습니다. 질문이 나오면 답 칸에 답을 쓰고 보내기를 누르세요.",
      stopped: "보드의 프로그램을 멈추는 중입니다.",
      stoppedDone: "프로그램을 멈췄습니다.",
      emptyCode: "코드 칸이 비어 있습니다.",
      badName: "파일 이름은 영문자, 숫자, \"_\", \"-\", \".\"만 쓸 수 있습니다 (예: blink.py).",
      reservedName: "보드 라이브러리가 쓰는 이름입니다. 다른 이름을 고르세요.",
      saving: "{name} 파일을 보드에 저장합니다. 끝나면 터미널에 \"보드에 저장했습니다\"가 나옵니다.",
      saved: "보드에 저장했습니다:",
      bytes: "바이트",
      listing: "보드의 파일 목록이 아래 터미널에 나옵니다.",
      answerSent: "답을 보냈습니다: {text}",
      noSlash: "\"\\\" 문자는 보드에 보낼 수 없습니다. \"/\"로 바뀌어 도착합니다.",
      noBoard: "연결된 보드가 없습니다.",
      noBoardConnect: "먼저 보드를 연결하세요.",
      boardNone: "연결된 보드가 없습니다. 보드를 꽂고 포트를 고른 뒤 연결을 누르세요.",
      boardConnected: "{port}에 연결되었습니다.",
      tryAgain: "{port}에 연결되었습니다. 이제 다시 해 보세요.",
      boardKnown: "{port}에 연결되었습니다: {board}, 마이크로파이썬 {version}.",
      esp32: "ESP32 보드",
      otherBoard: "마이크로파이썬 보드",
      boardFailed: "연결하지 못했습니다. {reason}",
      boardLost: "{port}의 보드 연결이 끊어졌습니다. 보드를 다시 꽂으면 저절로 다시 연결됩니다.",
      connecting: "{port}에 연결하는 중...",
      searching: "보드를 찾는 중...",
      choosePort: "먼저 보드의 포트를 고르거나 쓰세요. 보드 자동 찾기를 눌러도 됩니다.",
      updating: "보드 라이브러리를 업데이트하는 중...",
      updateProgress: "보드 라이브러리 업데이트: 파일 {total}개 중 {done}개 ({file}).",
      updateOk: "보드 라이브러리가 최신입니다.",
      updateFailed: "보드 라이브러리를 업데이트하지 못했습니다: {reason}",
      noLibraryYet: "보드가 아직 마이크로파이썬 버전을 알려 주지 않았습니다. 잠시 뒤에 다시 해 보세요.",
      noLibrary: "이 프로그램에는 이 보드의 마이크로파이썬 버전에 맞는 보드 라이브러리가 없습니다.",
      linesProgress: "한 줄씩 입력하는 중: 문장 {total}개 중 {next}번째.",
      linesDone: "문장 {total}개를 모두 보드의 프롬프트에 입력했습니다.",
      linesEmpty: "입력할 것이 없습니다. 코드에 주석만 있습니다.",
      errorAt: "{line}번째 줄: {error}: {message}",
      errorNoLine: "{error}: {message}",
      explain: {
        SyntaxError: "파이썬이 이 줄을 읽을 수 없습니다. 괄호와 따옴표, 그리고 if, for, while, def 줄 끝의 콜론(:)을 확인하세요.",
        IndentationError: "줄 앞의 들여쓰기가 맞지 않습니다. 같은 블록의 줄은 들여쓰기가 같아야 하고, 콜론(:)으로 끝나는 줄 다음에는 들여 쓴 줄이 있어야 합니다.",
        NameError: "모르는 이름입니다. 철자(대문자와 소문자)를 확인하거나, 이 줄보다 앞에서 값을 넣어 주세요.",
        TypeError: "알맞지 않은 종류의 값을 썼습니다. 예를 들어 글자와 숫자를 더했습니다. str()과 int()로 바꿀 수 있습니다.",
        ValueError: "값의 종류는 맞지만 쓸 수 없는 값입니다. 예를 들어 낱말을 int()로 바꾸려 했습니다. 입력한 것을 확인하세요.",
        ZeroDivisionError: "여기서 어떤 수를 0으로 나누었습니다.",
        ImportError: "보드에 이 모듈이 없습니다. 이름을 확인하거나, 먼저 파일을 보드에 저장하세요.",
      },
      noLessons: "수업 목록을 읽지 못했습니다. VemtoCODE 안에서 이 페이지를 여세요.",
      otherLevel: "이 레벨의 수업은 아직 없습니다. 전체 수업입니다:",
      level: "레벨",
      signedIn: "로그인한 사용자:",
      signOut: "로그아웃",
      notSignedIn: "계정 없이 VemtoCODE를 쓰고 있습니다.",
      signIn: "로그인",
      loginOffline: "계정은 학습 플랫폼에 있는데, 지금 이 컴퓨터에서는 연결할 수 없습니다. \"계정 없이 계속하기\"를 누르면 여기 있는 모든 것을 배울 수 있습니다.",
      restored: "전에 쓰던 코드를 되살렸습니다. \"처음 코드로\"를 누르면 수업의 코드로 돌아갑니다.",
      boardHeadingNone: "아직 연결된 보드가 없습니다",
      boardHeadingConnected: "보드가 연결되었습니다",
      openEditor: "편집기에서 열기",
      showSimulation: "시뮬레이션 보기",
      viewBoard: "보드에서 열기",
      editorOpened: "코드를 편집기 창에서 열었습니다.",
      simulationShown: "시뮬레이션 창에 보드가 나옵니다. from vemto import led; led(2, 1) 처럼 보드 라이브러리 함수로 켜집니다.",
      viewing: "보드에 {name} 파일을 요청했습니다. 파일이 도착하면 편집기에 나옵니다.",
    },
  };
  const LANG = document.documentElement.lang === "ko" ? "ko" : "en";
  const T = TEXTS[LANG];

  // The common folder is where this script lives; the content root is one level above it.
  const COMMON = document.currentScript.src.replace(/js\/lesson\.js(\?.*)?$/, "");
  const ROOT = COMMON.replace(/common\/$/, "");

  // Files of the board library: saving a lesson over them would break the board's commands.
  const LIBRARY_FILES = ["boot.py", "disk.py", "vemto.py", "update.py"];
  const HEX_PER_LINE = 128;

  function fill(template, values) {
    return template.replace(/\{(\w+)\}/g, (all, name) => (name in values ? String(values[name]) : all));
  }

  function hasApp() {
    return typeof App === "object" && App !== null && typeof App.run_cmd === "function";
  }

  // ---- talking to the program ----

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
  // change, and is decoded on the board.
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
    lines.push(
      "_file.close()",
      "del _file, _hex",
      "print('" + T.saved + " " + filename + " (" + hex.length / 2 + " " + T.bytes + ")')"
    );
    return lines.join("\n");
  }

  // ---- building blocks ----

  // Builds an element with attributes and children in one call.
  function el(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) {
      if (name.startsWith("on")) node.addEventListener(name.slice(2), value);
      else node.setAttribute(name, value);
    }
    node.append(...children);
    return node;
  }

  function button(label, onClick, kind) {
    return el("button", { type: "button", class: kind || "", onclick: onClick }, label);
  }

  // A line that tells what an action did; it stays until the next message replaces it.
  // kind is "" (news), "busy", "ok" or "error"; extra holds buttons offered with the message.
  function messageLine(className) {
    const line = el("p", { class: "message " + className, role: "status", "aria-live": "polite" });
    line.hidden = true;
    const message = {
      node: line,
      // Set by the caller after say(): what the message is about, for whoever takes it back.
      topic: "",
      say(text, kind, ...extra) {
        line.replaceChildren(el("span", {}, text), ...extra);
        line.className = "message " + className + (kind ? " " + kind : "");
        line.hidden = !text;
        message.topic = "";
      },
      clear() {
        line.replaceChildren();
        line.hidden = true;
        message.topic = "";
      },
    };
    return message;
  }

  // ---- the board, as the program tells it ----

  let board = null;
  // A connection was asked for and its outcome has not been shown yet.
  let connecting = false;
  const bars = [];
  const labs = [];
  let lastLab = null;
  // The program sent last and how: {lab, mode: "run" | "lines"}.
  let lastRun = null;

  function boardName(state) {
    return state.BoardType === "Toru" ? T.esp32 : T.otherBoard;
  }

  function boardStatus(state) {
    switch (state.State) {
      case "connected":
        return state.BoardType
          ? { text: fill(T.boardKnown, { port: state.Port, board: boardName(state), version: state.BoardVersion }), kind: "ok" }
          : { text: fill(T.boardConnected, { port: state.Port }), kind: "ok" };
      case "failed":
        return { text: fill(T.boardFailed, { port: state.Port, reason: state.Reason }), kind: "error" };
      case "lost":
        return { text: fill(T.boardLost, { port: state.Port }), kind: "error" };
      default:
        return { text: T.boardNone, kind: "" };
    }
  }

  function isConnected() {
    return !board || board.State === "connected";
  }

  // The port the student chose on this page, else the one connected or used last.
  function chosenPort() {
    for (const bar of bars) {
      const port = bar.port.value.trim();
      if (port) return port;
    }
    return board ? board.Port || board.LastPort || "" : "";
  }

  function connect(port) {
    if (!hasApp()) return boardSay(T.noApp, "error");
    connecting = true;
    if (port) {
      boardSay(fill(T.connecting, { port }), "busy");
      command({ Code: "VemtoCodeConnect", Port: port });
    } else {
      boardSay(T.searching, "busy");
      command({ Code: "VemtoCodeConnect" });
    }
  }

  function connectButton() {
    return button(T.connect, () => connect(chosenPort()), "primary");
  }

  // Says something about the board in every board bar, with a Connect button when asked.
  function boardSay(text, kind, offerConnect) {
    bars.forEach((bar) => bar.note.say(text, kind, ...(offerConnect ? [connectButton()] : [])));
  }

  function portLabel(port) {
    if (port.Bridge) return port.Bridge + (port.Description ? " · " + port.Description : "");
    return port.Description || "";
  }

  function showBoard(state) {
    // A new state answers what the board note said about the connection before it.
    const changed = connecting || (board !== null && (board.State !== state.State || board.Port !== state.Port
      || board.Reason !== state.Reason));
    connecting = false;
    board = state;
    const status = boardStatus(state);
    for (const bar of bars) {
      bar.status.say(status.text, status.kind);
      if (changed) bar.note.clear();
      const ports = state.Ports || [];
      bar.ports.replaceChildren(el("option", { value: "" }, fill(T.portsFound, { count: ports.length })),
        ...ports.map((port) => el("option", { value: port.Name },
          port.Name + (portLabel(port) ? " · " + portLabel(port) : ""))));
      bar.ports.hidden = !ports.length;
      // The box keeps what the student typed; otherwise it offers the port in use, the port
      // used last or the first board found.
      const boardPort = (state.Ports || []).find((port) => port.Bridge);
      const offered = state.State === "connected" ? state.Port
        : state.LastPort || (boardPort ? boardPort.Name : "");
      if (!bar.port.value || bar.port.value === bar.offered) bar.port.value = offered;
      bar.offered = offered;
    }
    // A lab that asked for a board hears how the connection went, where the student looks.
    const waiting = labs.filter((lab) => lab.message.topic === "no board");
    if (state.State === "connected") {
      waiting.forEach((lab) => lab.message.say(fill(T.tryAgain, { port: state.Port }), "ok"));
    } else if (state.State === "failed") {
      waiting.forEach((lab) => sayNoBoard(lab, status.text));
    }
    document.querySelectorAll("[data-board-heading]").forEach((heading) => {
      heading.textContent = state.State === "connected" ? T.boardHeadingConnected : T.boardHeadingNone;
    });
  }

  // ---- what the program tells the page ----

  // A lab's message that there is no board; a board connected later answers it.
  function sayNoBoard(lab, text) {
    lab.message.say(text || T.noBoard + " " + T.noBoardConnect, "error", connectButton());
    lab.message.topic = "no board";
  }

  function noBoard(action) {
    const lab = ["RunCode", "RunText", "RunLines", "Input", "Stop"].includes(action) ? lastLab : null;
    if (lab) sayNoBoard(lab);
    else boardSay(T.noBoard + " " + T.noBoardConnect, "error", true);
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
    const line = run.mode === "run" ? errorLine(message, lab.editor.text) : 0;
    if (line > 0) lab.editor.markError(line);
    lab.message.say(errorText(message, line), "error");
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
    const explanation = T.explain[message.Error] || "";
    const text = fill(line > 0 ? T.errorAt : T.errorNoLine,
      { line, error: message.Error, message: message.Message || "" });
    return text + (explanation ? "\n" + explanation : "");
  }

  function receive(message) {
    switch (message && message.Code) {
      case "BoardState":
        showBoard(message);
        break;
      case "NoBoard":
        noBoard(message.Action);
        break;
      case "NoLibrary":
        // "unknown" is a version this program has no library folder for; "" is none heard yet.
        boardSay(message.BoardVersion === "unknown" ? T.noLibrary : T.noLibraryYet, "error");
        break;
      case "UpdateProgress":
        boardSay(fill(T.updateProgress, { done: message.Done, total: message.Total, file: message.Filename }), "busy");
        break;
      case "UpdateDone":
        if (String(message.Ok) === "true" || String(message.Ok) === "1") boardSay(T.updateOk, "ok");
        else boardSay(fill(T.updateFailed, { reason: message.Reason || "" }), "error");
        break;
      case "LinesProgress":
        showLinesProgress(message);
        break;
      case "BoardError":
        showBoardError(message);
        break;
      case "StopStep":
        showStopStep(message);
        break;
    }
  }

  window.addEventListener("vemto", (event) => receive(event.detail));

  // ---- the code labs ----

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
    if (!isConnected()) {
      sayNoBoard(lab);
      return false;
    }
    return true;
  }

  function runCode(lab) {
    const source = lab.editor.text;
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

  // ---- the board bar ----

  // The port box takes a typed name, such as the pseudo-terminal of a simulated board; the
  // menu beside it lists the ports the computer reports and puts the chosen one in the box.
  // The box suggests nothing itself: a suggestion pop-up would swallow the click on Connect.
  function buildBoardBar(node) {
    const bar = {
      status: messageLine("board-status"),
      note: messageLine("board-note"),
      ports: el("select", { class: "ports", "aria-label": T.ports }),
      port: el("input", { type: "text", class: "port", autocomplete: "off", placeholder: T.noPorts,
        "aria-label": T.ports }),
      offered: "",
    };
    bar.ports.hidden = true;
    bar.ports.addEventListener("change", () => {
      if (bar.ports.value) bar.port.value = bar.ports.value;
      bar.ports.value = "";
    });
    bars.push(bar);
    const connectChosen = () => {
      const port = bar.port.value.trim();
      if (port) connect(port);
      else boardSay(T.choosePort, "error");
    };
    bar.port.addEventListener("keydown", (event) => {
      if (event.key === "Enter") connectChosen();
    });
    const update = () => {
      if (!hasApp()) return boardSay(T.noApp, "error");
      if (!isConnected()) return boardSay(T.noBoard + " " + T.noBoardConnect, "error", true);
      boardSay(T.updating, "busy");
      command({ Code: "VemtoCodeUpdate" });
    };
    node.append(
      bar.status.node,
      el("div", { class: "toolbar" },
        el("label", {}, T.ports + " ", bar.port), bar.ports,
        button(T.refresh, () => command({ Code: "GetBoardState" }), "quiet"),
        button(T.connect, connectChosen, "primary"),
        button(T.autoConnect, () => connect("")),
        button(T.update, update),
        el("a", { href: COMMON + "connect_" + (LANG === "ko" ? "Korean" : "English") + ".html",
          onclick: showConnectHelp }, T.help)),
      bar.note.node);
    if (board) showBoard(board);
    else if (!hasApp()) bar.status.say(T.noApp, "error");
  }

  function showConnectHelp(event) {
    if (!hasApp()) return;
    event.preventDefault();
    App.go_url("connect_" + (LANG === "ko" ? "Korean" : "English"));
  }

  // ---- navigation, lessons and accounts ----

  function goHome(event) {
    if (!hasApp()) return;
    event.preventDefault();
    command({ Code: "GoHome" });
  }

  function goBack(event) {
    event.preventDefault();
    if (hasApp()) command({ Code: "GoBack" });
    else history.back();
  }

  // Reads a JSON file of the Select folder: through the program when it is there (its
  // loader looks in that folder), else by a plain request beside this script's content root.
  function loadJson(name) {
    if (hasApp()) {
      return new Promise((resolve) => resolve(JSON.parse(App.load("./" + name))));
    }
    return fetch(ROOT + "VemtoCode/Select/" + name).then((response) => response.json());
  }

  function query(name) {
    return new URLSearchParams(location.search).get(name) || "";
  }

  function lessonItem(lesson, folder) {
    return el("li", {},
      el("a", { href: folder + lesson.page + ".html" }, lesson.title[LANG]),
      el("span", { class: "summary" }, lesson.summary[LANG]));
  }

  function buildLessons(list) {
    const folder = list.dataset.folder || "";
    loadJson("lessons.json").then((data) => {
      let levels = data.levels;
      if (list.hasAttribute("data-level-from-query")) {
        const chosen = levels.filter((level) => level.level === query("gcode"));
        if (chosen.length) levels = chosen;
        else list.append(el("p", { class: "hint" }, T.otherLevel));
      }
      for (const level of levels) {
        list.append(
          el("h3", {}, T.level + " " + level.level + " · " + level.title[LANG]),
          el("ol", { class: "lessons" }, ...level.lessons.map((lesson) => lessonItem(lesson, folder))));
      }
    }).catch(() => list.append(el("p", { class: "hint" }, T.noLessons)));
  }

  function buildAccount(box) {
    if (query("free") === "1") {
      box.hidden = true;
      return;
    }
    const user = query("user_id");
    if (user) {
      box.append(T.signedIn + " ", el("strong", {}, user), " ",
        button(T.signOut, () => hasApp() && App.logout(), "quiet"));
    } else {
      box.append(T.notSignedIn + " ", el("a", { href: box.dataset.login }, T.signIn));
    }
  }

  function buildVersion(box) {
    const version = hasApp() ? App.GetString("program.version") : "";
    box.textContent = version ? "VemtoCODE " + version : "";
  }

  function chooseCountry(event) {
    const choice = event.currentTarget.dataset;
    if (!command({ Code: "SetCountry", Country: choice.country, Language: choice.language })) {
      location.href = "login-" + choice.country + ".html";
    }
  }

  // The same page in the other language, and the country that goes with that language.
  const COUNTERPARTS = [
    [/\/English(-Toru)?\//, "/Korean$1/", "Korea", "Korean"],
    [/\/Korean(-Toru)?\//, "/English$1/", "AWS", "English"],
    [/\/(login|list)-AWS\.html/, "/$1-Korea.html", "Korea", "Korean"],
    [/\/(login|list)-Korea\.html/, "/$1-AWS.html", "AWS", "English"],
    [/\/connect_English\.html/, "/connect_Korean.html", "Korea", "Korean"],
    [/\/connect_Korean\.html/, "/connect_English.html", "AWS", "English"],
  ];

  function addLanguageSwitch(header) {
    const match = COUNTERPARTS.find(([pattern]) => pattern.test(location.pathname));
    if (!match) return;
    const [pattern, replacement, country, language] = match;
    const url = new URL(location.href);
    url.pathname = url.pathname.replace(pattern, replacement);
    header.append(el("a", {
      class: "language-switch", href: url.href, lang: LANG === "ko" ? "en" : "ko",
      onclick: (event) => {
        if (command({ Code: "SetCountry", Country: country, Language: language, URL: url.href })) {
          event.preventDefault();
        }
      },
    }, T.otherLanguage));
  }

  function start() {
    document.querySelectorAll("header.top").forEach(addLanguageSwitch);
    document.querySelectorAll("[data-board-bar]").forEach(buildBoardBar);
    document.querySelectorAll("[data-lab]").forEach(buildLab);
    document.querySelectorAll("[data-lessons]").forEach(buildLessons);
    document.querySelectorAll("[data-account]").forEach(buildAccount);
    document.querySelectorAll("[data-version]").forEach(buildVersion);
    document.querySelectorAll("[data-country]").forEach((b) => b.addEventListener("click", chooseCountry));
    document.querySelectorAll("[data-login]").forEach((form) => {
      const message = messageLine("form-message");
      form.append(message.node);
      form.addEventListener("submit", (event) => {
        event.preventDefault();
        message.say(T.loginOffline, "error");
      });
    });
    document.querySelectorAll("[data-without-account]").forEach((a) => a.addEventListener("click", (event) => {
      if (command({ Code: "SetAccount", Account: "none" })) goHome(event);
    }));
    document.querySelectorAll("[data-home]").forEach((a) => a.addEventListener("click", goHome));
    document.querySelectorAll("[data-back]").forEach((a) => a.addEventListener("click", goBack));
    document.querySelectorAll("[data-command]").forEach((b) => b.addEventListener("click",
      () => command(b.dataset.id ? { Code: b.dataset.command, ID: b.dataset.id } : { Code: b.dataset.command })));
  }

  document.addEventListener("DOMContentLoaded", start);

  return { commandText, bridgeSafe, errorLine, errorText, boardFileName, saveProgram, hexOf, connect, loadJson, receive };
})();
