// The board as the program tells it, and the parts of a page that show it:
//   data-board-bar       the board's state in one line, the port box, connect, library update
//                        and connection help
//   data-board-heading   a heading that says whether a board is connected (the help page)
"use strict";

(() => {
  const T = VemtoTexts.section("Lesson");
  const { fill } = VemtoTexts;
  const { el, button, messageLine, command, hasApp } = Vemto;
  // The common folder, where the connection help pages are; this script lives in its js folder.
  const COMMON = document.currentScript.src.replace(/js\/board\.js(\?.*)?$/, "");
  const HELP_PAGE = "connect_" + VemtoTexts.language;

  let board = null;
  // A connection was asked for and its outcome has not been shown yet.
  let connecting = false;
  const bars = [];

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
    document.querySelectorAll("[data-board-heading]").forEach((heading) => {
      heading.textContent = state.State === "connected" ? T.boardHeadingConnected : T.boardHeadingNone;
    });
  }

  function showConnectHelp(event) {
    if (!hasApp()) return;
    event.preventDefault();
    App.go_url(HELP_PAGE);
  }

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
        el("a", { href: COMMON + HELP_PAGE + ".html", onclick: showConnectHelp }, T.help)),
      bar.note.node);
    if (board) showBoard(board);
    else if (!hasApp()) bar.status.say(T.noApp, "error");
  }

  Vemto.on("BoardState", showBoard);
  // A command of a code lab is answered there (lab.js), every other one in the board bars.
  Vemto.on("NoBoard", (message) => {
    if (!(Vemto.tellLabNoBoard && Vemto.tellLabNoBoard(message.Action))) {
      boardSay(T.noBoard + " " + T.noBoardConnect, "error", true);
    }
  });
  // "unknown" is a version this program has no library folder for; "" is none heard yet.
  Vemto.on("NoLibrary", (message) => boardSay(message.BoardVersion === "unknown" ? T.noLibrary : T.noLibraryYet, "error"));
  Vemto.on("UpdateProgress", (message) => boardSay(fill(T.updateProgress,
    { done: message.Done, total: message.Total, file: message.Filename }), "busy"));
  Vemto.on("UpdateDone", (message) => {
    if (String(message.Ok) === "true" || String(message.Ok) === "1") boardSay(T.updateOk, "ok");
    else boardSay(fill(T.updateFailed, { reason: message.Reason || "" }), "error");
  });

  document.addEventListener("DOMContentLoaded", () => document.querySelectorAll("[data-board-bar]").forEach(buildBoardBar));

  Object.assign(Vemto, { connect, connectButton, boardSay, boardStatus, isConnected });
})();
