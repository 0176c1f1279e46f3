// Page helpers shared by every VemtoCODE page. They wrap the App object that the program
// installs in each page, and fall back to a visible note when a page is opened in an
// ordinary browser, where there is no App and no board.
//
// Pages mark what they want with data attributes and this script builds the rest:
//   data-lab             a code area (a <textarea> inside) gets the run, stop and save buttons;
//                        data-file names the default board file, data-input adds a box whose
//                        text goes to input() of the running program
//   data-board-bar       port choice, connect, library update and connection help
//   data-lessons         the lesson list read from lessons.json; data-folder is the folder of
//                        the lesson pages, data-level-from-query keeps only the level in ?gcode=
//   data-account         who is signed in (?user_id=), hidden in the free version (?free=1)
//   data-country         on a button with data-language: choose country and language
//   data-login           a sign-in form (accounts live on the learning platform)
//   data-home, data-back links that go home or back through the program when it is there
//   data-command         a button that sends the message of that Code, without members
"use strict";

const Vemto = (() => {
  const TEXTS = {
    en: {
      run: "Run",
      runLines: "Run line by line",
      stop: "Stop",
      restore: "Start over",
      fileName: "File name",
      save: "Save to board",
      list: "Show board files",
      inputLabel: "Answer for input()",
      inputSend: "Send",
      ports: "Port",
      noPorts: "no ports found",
      refresh: "Refresh",
      connect: "Connect",
      autoConnect: "Find my board",
      update: "Update board library",
      help: "How to connect",
      noApp: "This page is open outside VemtoCODE: there is no board to talk to here.",
      sent: "Sent. Watch the terminal below; if nothing happens, connect the board first.",
      stopped: "Stop sent to the board.",
      emptyCode: "The code area is empty.",
      badName: "Use a file name made of letters, digits, \"_\", \"-\" and \".\" (for example blink.py).",
      reservedName: "That name belongs to the board library; please choose another.",
      saved: "Saved on the board:",
      bytes: "bytes",
      noSlash: "A \"\\\" cannot be sent to the board; it would arrive as \"/\".",
      connecting: "Connecting to",
      searching: "Looking for a board...",
      updating: "Updating the board library; the terminal shows the progress.",
      noLessons: "The lesson list could not be read. Open this page inside VemtoCODE.",
      otherLevel: "There are no lessons for this level yet. Here are all lessons:",
      level: "Level",
      signedIn: "Signed in as",
      signOut: "Sign out",
      notSignedIn: "You are using VemtoCODE without an account.",
      signIn: "Sign in",
      loginOffline: "Accounts live on the learning platform, which this computer cannot reach now. You can still learn everything here: choose \"Continue without an account\".",
      restored: "Your earlier code was restored. \"Start over\" brings back the lesson's code.",
    },
    ko: {
      run: "실행",
      runLines: "한 줄씩 실행",
      stop: "정지",
      restore: "처음 코드로",
      fileName: "파일 이름",
      save: "보드에 저장",
      list: "보드 파일 보기",
      inputLabel: "input()에 보낼 답",
      inputSend: "보내기",
      ports: "포트",
      noPorts: "찾은 포트가 없습니다",
      refresh: "새로고침",
      connect: "연결",
      autoConnect: "보드 자동 찾기",
      update: "보드 라이브러리 업데이트",
      help: "연결 방법",
      noApp: "이 페이지는 VemtoCODE 밖에서 열려 있어 보드와 통신할 수 없습니다.",
      sent: "보냈습니다. 아래 터미널을 보세요. 아무 일도 없으면 먼저 보드를 연결하세요.",
      stopped: "보드에 정지 명령을 보냈습니다.",
      emptyCode: "코드 칸이 비어 있습니다.",
      badName: "파일 이름은 영문자, 숫자, \"_\", \"-\", \".\"만 쓸 수 있습니다 (예: blink.py).",
      reservedName: "보드 라이브러리가 쓰는 이름입니다. 다른 이름을 고르세요.",
      saved: "보드에 저장했습니다:",
      bytes: "바이트",
      noSlash: "\"\\\" 문자는 보드에 보낼 수 없습니다. \"/\"로 바뀌어 도착합니다.",
      connecting: "연결하는 중:",
      searching: "보드를 찾는 중...",
      updating: "보드 라이브러리를 업데이트합니다. 진행 상황은 터미널에 나옵니다.",
      noLessons: "레슨 목록을 읽지 못했습니다. VemtoCODE 안에서 이 페이지를 여세요.",
      otherLevel: "이 레벨의 레슨은 아직 없습니다. 전체 레슨입니다:",
      level: "레벨",
      signedIn: "로그인한 사용자:",
      signOut: "로그아웃",
      notSignedIn: "계정 없이 VemtoCODE를 쓰고 있습니다.",
      signIn: "로그인",
      loginOffline: "계정은 학습 플랫폼에 있는데, 지금 이 컴퓨터에서는 연결할 수 없습니다. \"계정 없이 계속하기\"를 누르면 여기 있는 모든 것을 배울 수 있습니다.",
      restored: "전에 쓰던 코드를 되살렸습니다. \"처음 코드로\"를 누르면 레슨의 코드로 돌아갑니다.",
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

  function hasApp() {
    return typeof App === "object" && App !== null && typeof App.run_cmd === "function";
  }

  // A short note at the bottom of the window; a newer note replaces an older one.
  let noteTimer = 0;
  function say(text, isError) {
    let box = document.getElementById("vemto-note");
    if (!box) {
      box = document.createElement("div");
      box.id = "vemto-note";
      box.setAttribute("role", "status");
      document.body.appendChild(box);
    }
    box.textContent = text;
    box.className = isError ? "show error" : "show";
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => { box.className = ""; }, 6000);
  }

  // Calls one App function, or explains why nothing happened when the program is not there.
  function call(name, ...args) {
    if (!hasApp()) {
      say(T.noApp, true);
      return false;
    }
    App[name](...args);
    return true;
  }

  // Command text for App.run_cmd: "Name=value" pieces joined by "/". The program reads a "\"
  // in a value as "/", so each "/" of a value is written as "\".
  function commandText(fields) {
    return Object.keys(fields)
      .map((name) => name + "=" + String(fields[name]).replace(/\//g, "\\"))
      .join("/");
  }

  function command(fields) {
    return call("run_cmd", commandText(fields));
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

  function runCode(source) {
    if (!source.trim()) return say(T.emptyCode, true);
    if (call("run_code", bridgeSafe(source))) say(T.sent);
  }

  // The prompt ends an indented block at an empty line, so one is sent after the last line.
  function runLines(source) {
    if (!source.trim()) return say(T.emptyCode, true);
    if (call("run_text", bridgeSafe(source.replace(/\s+$/, "")) + "\n\n")) say(T.sent);
  }

  function stop() {
    if (command({ Code: "Stop" })) say(T.stopped);
  }

  function saveToBoard(name, text) {
    const file = boardFileName(name);
    if (file.error) return say(file.error, true);
    if (call("run_code", saveProgram(file.name, text))) say(T.sent);
  }

  function listFiles() {
    if (command({ Code: "Input", Text: "/list" })) say(T.sent);
  }

  function sendInput(text) {
    if (text.includes("\\")) return say(T.noSlash, true);
    if (command({ Code: "Input", Text: text })) say(T.sent);
  }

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

  function portNames() {
    if (!hasApp()) return [];
    try {
      const list = JSON.parse(App.port_list());
      return (list.rows || []).map((row) => String(row.name || "").trim()).filter(Boolean);
    } catch (error) {
      return [];
    }
  }

  function connect(port) {
    if (port) {
      if (command({ Code: "VemtoCodeConnect", Port: port })) say(T.connecting + " " + port);
    } else if (command({ Code: "VemtoCodeConnect" })) {
      say(T.searching);
    }
  }

  function updateLibrary() {
    if (command({ Code: "VemtoCodeUpdate" })) say(T.updating);
  }

  function showConnectHelp(event) {
    if (!hasApp()) return;
    event.preventDefault();
    call("go_url", "connect_" + (LANG === "ko" ? "Korean" : "English"));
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

  // Tab writes four blanks, as Python expects. Escape hands the next Tab back to the page,
  // so a keyboard user can still leave the code area.
  function makeCodeArea(area) {
    let leaving = false;
    area.spellcheck = false;
    area.addEventListener("keydown", (event) => {
      if (event.key === "Escape") {
        leaving = true;
        return;
      }
      if (event.key !== "Tab" || leaving || event.shiftKey || event.ctrlKey || event.altKey) {
        leaving = false;
        return;
      }
      event.preventDefault();
      if (!document.execCommand("insertText", false, "    ")) {
        area.setRangeText("    ", area.selectionStart, area.selectionEnd, "end");
      }
    });
    area.addEventListener("blur", () => { leaving = false; });
  }

  // The student's own code survives leaving the page: it is kept per page and code area.
  function keepCode(area, key) {
    const original = area.value;
    const kept = localStorage.getItem(key);
    if (kept !== null && kept !== original) {
      area.value = kept;
      say(T.restored);
    }
    area.addEventListener("input", () => localStorage.setItem(key, area.value));
    return () => {
      area.value = original;
      localStorage.removeItem(key);
      area.focus();
    };
  }

  function buildLab(lab, index) {
    const area = lab.querySelector("textarea");
    area.classList.add("code");
    makeCodeArea(area);
    const restore = keepCode(area, "vemto-code:" + location.pathname + "#" + index);
    const fileBox = el("input", { type: "text", class: "file-name", value: lab.dataset.file || "main.py",
      "aria-label": T.fileName, title: T.fileName });
    lab.append(
      el("div", { class: "toolbar" },
        button(T.run, () => runCode(area.value), "primary"),
        button(T.runLines, () => runLines(area.value)),
        button(T.stop, stop, "danger"),
        button(T.restore, restore, "quiet")),
      el("div", { class: "toolbar" },
        el("label", {}, T.fileName + " ", fileBox),
        button(T.save, () => saveToBoard(fileBox.value, area.value)),
        button(T.list, listFiles)));
    if (lab.hasAttribute("data-input")) {
      const answer = el("input", { type: "text", class: "answer", "aria-label": T.inputLabel });
      const send = () => {
        sendInput(answer.value);
        answer.value = "";
        answer.focus();
      };
      answer.addEventListener("keydown", (event) => {
        if (event.key === "Enter") send();
      });
      lab.append(el("div", { class: "toolbar input-row" },
        el("label", {}, T.inputLabel + " ", answer), button(T.inputSend, send, "primary")));
    }
  }

  // The port box offers the ports the computer reports and also takes a typed name, such as
  // the pseudo-terminal of a simulated board, which no port list shows.
  function buildBoardBar(bar, index) {
    const listId = "vemto-ports-" + index;
    const ports = el("datalist", { id: listId });
    const port = el("input", { type: "text", class: "port", list: listId, placeholder: T.noPorts,
      "aria-label": T.ports });
    const fill = () => {
      const names = portNames();
      ports.replaceChildren(...names.map((name) => el("option", { value: name })));
      port.placeholder = names.length ? names[0] : T.noPorts;
      if (!port.value && names.length) port.value = names[0];
    };
    fill();
    bar.append(
      el("label", {}, T.ports + " ", port), ports,
      button(T.refresh, fill, "quiet"),
      button(T.connect, () => connect(port.value.trim()), "primary"),
      button(T.autoConnect, () => connect("")),
      button(T.update, updateLibrary),
      el("a", { href: COMMON + "connect_" + (LANG === "ko" ? "Korean" : "English") + ".html",
        onclick: showConnectHelp }, T.help));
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
        button(T.signOut, () => call("logout"), "quiet"));
    } else {
      box.append(T.notSignedIn + " ", el("a", { href: box.dataset.login }, T.signIn));
    }
  }

  function chooseCountry(event) {
    const choice = event.currentTarget.dataset;
    if (hasApp()) command({ Code: "SetCountry", Country: choice.country, Language: choice.language });
    else location.href = "login-" + choice.country + ".html";
  }

  function start() {
    document.querySelectorAll("[data-lab]").forEach(buildLab);
    document.querySelectorAll("[data-board-bar]").forEach(buildBoardBar);
    document.querySelectorAll("[data-lessons]").forEach(buildLessons);
    document.querySelectorAll("[data-account]").forEach(buildAccount);
    document.querySelectorAll("[data-country]").forEach((b) => b.addEventListener("click", chooseCountry));
    document.querySelectorAll("[data-login]").forEach((form) => form.addEventListener("submit", (event) => {
      event.preventDefault();
      say(T.loginOffline, true);
    }));
    document.querySelectorAll("[data-home]").forEach((a) => a.addEventListener("click", goHome));
    document.querySelectorAll("[data-back]").forEach((a) => a.addEventListener("click", goBack));
    document.querySelectorAll("[data-command]").forEach((b) => b.addEventListener("click",
      () => command({ Code: b.dataset.command })));
  }

  document.addEventListener("DOMContentLoaded", start);

  return { commandText, bridgeSafe, boardFileName, saveProgram, runCode, runLines, stop, saveToBoard,
    listFiles, sendInput, connect, updateLibrary, portNames, loadJson };
})();
