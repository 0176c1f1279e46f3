// The block game: a Blockly workspace with blocks for the board, the MicroPython they make
// shown live beside them, and Run, Stop, New, Open and Save. The program window hosts it and
// passes the interface language as ?language=Korean or ?language=English.
//
// The window answers a save with window.vemtoBlockSaved(state, fileName), state being "saved",
// "failed" or "cancelled", and tells whether a board is connected with
// window.vemtoBlockBoard(connected) when the page has loaded and whenever that changes. It
// passes on every program sent to the board with window.vemtoBlockRan(), its end with
// window.vemtoBlockEnded() and the error that ended one with
// window.vemtoBlockError(error, message, line). Tests and the window reach
// the page through window.VemtoBlock:
//   VemtoBlock.code()        the Python of the workspace
//   VemtoBlock.xml()         the workspace as the XML text a save writes
//   VemtoBlock.load(text)    replaces the workspace by a saved XML text; false when it is none
//                            or is refused (over 2 MB, a document type or entities, too many blocks)
//   VemtoBlock.board()       whether a board is connected; null until the window has said
//   VemtoBlock.ready         true once the workspace is up
import * as Blockly from "blockly/core";
import "blockly/blocks";
import * as English from "blockly/msg/en";
import * as Korean from "blockly/msg/ko";
import { Order, pythonGenerator } from "blockly/python";

// The page's texts, from the language files (common/js/texts.js, loaded before this bundle).
const LANG = VemtoTexts.code;
const T = VemtoTexts.section("BlockGame");
const fill = VemtoTexts.fill;
const STORE_KEY = "vemtoblock.workspace";
const BOARD_HUE = 20;
const IO_HUE = 160;

Blockly.setLocale(LANG === "ko" ? Korean : English);

// Blockly names the keys of its menus' shortcuts when it loads, before the page has chosen the
// language; the names are put in the page's language as a menu appears.
const KEY_NAMES = { Control: Blockly.Msg.CONTROL_KEY, Alt: Blockly.Msg.ALT_KEY };
new MutationObserver(() => {
  for (const shortcut of document.querySelectorAll(".blocklyShortcut")) {
    const text = shortcut.textContent;
    const named = text.replace(/\b(Control|Alt)\b/g, (key) => KEY_NAMES[key]);
    if (named !== text) {
      shortcut.textContent = named;
    }
  }
}).observe(document.body, { childList: true, subtree: true });
document.title = T.title;
for (const element of document.querySelectorAll("[data-text]")) {
  element.textContent = T[element.dataset.text];
}

function onOff(name) {
  return { type: "field_dropdown", name, options: [[T.on, "1"], [T.off, "0"]] };
}

Blockly.common.defineBlocksWithJsonArray([
  {
    type: "vemto_led",
    message0: T.led,
    args0: [onOff("STATE")],
    previousStatement: null,
    nextStatement: null,
    colour: BOARD_HUE,
  },
  {
    type: "vemto_pin",
    message0: T.pin,
    args0: [{ type: "field_number", name: "PIN", value: 2, min: 0, max: 39, precision: 1 }, onOff("STATE")],
    previousStatement: null,
    nextStatement: null,
    colour: BOARD_HUE,
  },
  {
    type: "vemto_sleep",
    message0: T.sleep,
    args0: [{ type: "input_value", name: "SECONDS", check: "Number" }],
    inputsInline: true,
    previousStatement: null,
    nextStatement: null,
    colour: BOARD_HUE,
  },
  {
    type: "vemto_print",
    message0: T.print,
    args0: [{ type: "input_value", name: "VALUE" }],
    inputsInline: true,
    previousStatement: null,
    nextStatement: null,
    colour: IO_HUE,
  },
  {
    type: "vemto_input",
    message0: T.input,
    args0: [
      { type: "field_dropdown", name: "AS", options: [[T.asText, "TEXT"], [T.asNumber, "NUMBER"]] },
      { type: "input_value", name: "PROMPT", check: "String" },
    ],
    inputsInline: true,
    output: null,
    colour: IO_HUE,
  },
]);

// Four blanks a level, as students are taught; the board's LED is on pin 2.
pythonGenerator.INDENT = "    ";
pythonGenerator.addReservedWords("Pin,time,led");

function usePin(generator) {
  generator.definitions_["import_machine_pin"] = "from machine import Pin";
}

pythonGenerator.forBlock.vemto_led = (block, generator) => {
  usePin(generator);
  generator.definitions_.vemto_led = "led = Pin(2, Pin.OUT)";
  return `led.value(${block.getFieldValue("STATE")})\n`;
};

pythonGenerator.forBlock.vemto_pin = (block, generator) => {
  usePin(generator);
  return `Pin(${Number(block.getFieldValue("PIN"))}, Pin.OUT).value(${block.getFieldValue("STATE")})\n`;
};

pythonGenerator.forBlock.vemto_sleep = (block, generator) => {
  generator.definitions_.import_time = "import time";
  const seconds = generator.valueToCode(block, "SECONDS", Order.NONE) || "1";
  return `time.sleep(${seconds})\n`;
};

pythonGenerator.forBlock.vemto_print = (block, generator) => {
  const value = generator.valueToCode(block, "VALUE", Order.NONE) || "''";
  return `print(${value})\n`;
};

pythonGenerator.forBlock.vemto_input = (block, generator) => {
  const prompt = generator.valueToCode(block, "PROMPT", Order.NONE) || "''";
  if (block.getFieldValue("AS") === "NUMBER") {
    return [`int(input(${prompt}))`, Order.FUNCTION_CALL];
  }
  return [`input(${prompt})`, Order.FUNCTION_CALL];
};

function number(value) {
  return { type: "math_number", fields: { NUM: value } };
}

function text(value) {
  return { type: "text", fields: { TEXT: value } };
}

function shadowed(type, inputs) {
  const result = { kind: "block", type, inputs: {} };
  for (const [name, shadow] of Object.entries(inputs)) {
    result.inputs[name] = { shadow };
  }
  return result;
}

function block(type) {
  return { kind: "block", type };
}

const TOOLBOX = {
  kind: "categoryToolbox",
  contents: [
    {
      kind: "category",
      name: T.board,
      colour: BOARD_HUE,
      contents: [block("vemto_led"), block("vemto_pin"), shadowed("vemto_sleep", { SECONDS: number(0.5) })],
    },
    {
      kind: "category",
      name: T.printInput,
      colour: IO_HUE,
      contents: [
        shadowed("vemto_print", { VALUE: text(T.hello) }),
        shadowed("vemto_input", { PROMPT: text(T.question) }),
      ],
    },
    {
      kind: "category",
      name: T.logic,
      categorystyle: "logic_category",
      contents: [
        block("controls_if"),
        { kind: "block", type: "controls_if", extraState: { hasElse: true } },
        block("logic_compare"),
        block("logic_operation"),
        block("logic_negate"),
        block("logic_boolean"),
      ],
    },
    {
      kind: "category",
      name: T.loops,
      categorystyle: "loop_category",
      contents: [
        shadowed("controls_repeat_ext", { TIMES: number(10) }),
        block("controls_whileUntil"),
        shadowed("controls_for", { FROM: number(1), TO: number(10), BY: number(1) }),
        block("controls_flow_statements"),
      ],
    },
    {
      kind: "category",
      name: T.numbers,
      categorystyle: "math_category",
      contents: [
        block("math_number"),
        shadowed("math_arithmetic", { A: number(1), B: number(1) }),
        shadowed("math_modulo", { DIVIDEND: number(10), DIVISOR: number(3) }),
      ],
    },
    {
      kind: "category",
      name: T.text,
      categorystyle: "text_category",
      contents: [block("text"), block("text_join"), shadowed("text_length", { VALUE: text("abc") })],
    },
    { kind: "category", name: T.variables, categorystyle: "variable_category", custom: "VARIABLE" },
  ],
};

const workspace = Blockly.inject(document.getElementById("workspace"), {
  toolbox: TOOLBOX,
  media: "media/",
  trashcan: true,
  sounds: false,
  zoom: { controls: true, wheel: true, startScale: 1.0 },
  grid: { spacing: 24, length: 3, colour: "#d7dde3", snap: true },
});

const codeBox = document.getElementById("code");
const statusBox = document.getElementById("status");

function say(message, isError) {
  statusBox.textContent = message;
  statusBox.classList.toggle("error", Boolean(isError));
}

function code() {
  return pythonGenerator.workspaceToCode(workspace);
}

function xml() {
  return Blockly.Xml.domToText(Blockly.Xml.workspaceToDom(workspace));
}

// A block game file is a few kilobytes; these bounds keep a hostile or broken file from
// holding the page's renderer: a document type may declare entities that expand without end,
// and very many (or very deeply nested) blocks exhaust the renderer's memory and stack.
const MAX_FILE_BYTES = 2 * 1024 * 1024;
const MAX_BLOCKS = 1000;

function sizeText(bytes) {
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

// The blocks a parsed file holds, counted as the block reader takes them: it knows a block by
// its tag name in any case ("block", "BLOCK", "Shadow"), however the text spells it.
function blocksIn(dom) {
  const walker = dom.createTreeWalker(dom, NodeFilter.SHOW_ELEMENT);
  let count = 0;
  for (let node = walker.currentNode; node; node = walker.nextNode()) {
    const tag = node.nodeName.toLowerCase();
    if (tag === "block" || tag === "shadow") count++;
  }
  return count;
}

// Why a text must not reach the block reader, or "" when it may; name names it in the message.
// Size and declarations are decided on the text, before anything parses it; the blocks are
// counted in what the XML reader made of a text that passed those (a bounded, plain parse),
// before the block reader builds a single one.
function refusal(textOfFile, name) {
  const bytes = new Blob([textOfFile]).size;
  if (bytes > MAX_FILE_BYTES) {
    return fill(T.tooLarge, { name, size: sizeText(bytes) });
  }
  if (/<!\s*(DOCTYPE|ENTITY)/i.test(textOfFile)) {
    return fill(T.declarations, { name });
  }
  if (blocksIn(new DOMParser().parseFromString(textOfFile, "text/xml")) > MAX_BLOCKS) {
    return fill(T.tooManyBlocks, { name, limit: MAX_BLOCKS });
  }
  return "";
}

// Reads a saved text into a scratch workspace first, so that a file that is no block game
// leaves the student's blocks alone; a text refused above is never parsed.
function load(textOfFile) {
  if (refusal(textOfFile, "")) {
    return false;
  }
  let dom;
  try {
    dom = Blockly.utils.xml.textToDom(textOfFile);
    const scratch = new Blockly.Workspace();
    try {
      Blockly.Xml.domToWorkspace(dom, scratch);
    } finally {
      scratch.dispose();
    }
  } catch {
    return false;
  }
  Blockly.Xml.clearWorkspaceAndLoadFromXml(dom, workspace);
  return true;
}

function hasApp() {
  return typeof App === "object" && App !== null && typeof App.run_code === "function";
}

// The lesson pages' rewrite that lets a program's escapes and "%" cross to the board intact.
function bridgeSafe(program) {
  return typeof Vemto === "object" ? Vemto.bridgeSafe(program) : program;
}

// The Python beside the blocks; errorLine, counted from 1, is marked as the line that failed.
function showCode(errorLine = 0) {
  const lines = code().split("\n");
  codeBox.replaceChildren();
  lines.forEach((line, index) => {
    if (index + 1 === errorLine) {
      const marked = document.createElement("mark");
      marked.className = "error-line";
      marked.textContent = line;
      codeBox.append(marked);
    } else {
      codeBox.append(line);
    }
    if (index + 1 < lines.length) {
      codeBox.append("\n");
    }
  });
}

// Unknown until the window says; then Run tells a student without a board what to do.
let boardConnected = null;
window.vemtoBlockBoard = (connected) => {
  boardConnected = Boolean(connected);
};

// The program Run sent last and the lines its trimming took off the top of the Python. The
// first program the board is given after Run is this page's; while the board runs it, an
// error belongs to this page.
let sentProgram = null;
let sentFromLine = 0;
let sending = false;
let boardRunsOurs = false;

window.vemtoBlockRan = () => {
  boardRunsOurs = sending;
  sending = false;
};

// The board is back at its prompt: the program ended, unless an error already said how.
window.vemtoBlockEnded = () => {
  if (boardRunsOurs) {
    say(T.done);
  }
};

window.vemtoBlockError = (error, message, line) => {
  if (!boardRunsOurs) {
    return;
  }
  boardRunsOurs = false;
  if (error === "KeyboardInterrupt") {
    return;
  }
  const number = Number(line) || 0;
  if (number > 0 && code().trim() === sentProgram) {
    showCode(number + sentFromLine);
    say(fill(T.errorAt, { line: number + sentFromLine, error, message }), true);
  } else {
    say(fill(T.errorNoLine, { error, message }), true);
  }
};

let storeTimer = 0;
workspace.addChangeListener((event) => {
  if (event.isUiEvent) {
    return;
  }
  showCode();
  clearTimeout(storeTimer);
  storeTimer = setTimeout(() => localStorage.setItem(STORE_KEY, xml()), 300);
});

document.getElementById("run").addEventListener("click", () => {
  const python = code();
  const program = python.trim();
  if (!program) {
    say(T.empty, true);
    return;
  }
  if (!hasApp()) {
    say(T.noApp, true);
    return;
  }
  if (boardConnected === false) {
    say(T.noBoard, true);
    return;
  }
  sentProgram = program;
  sending = true;
  sentFromLine = python.slice(0, python.indexOf(program)).split("\n").length - 1;
  showCode();
  App.run_code(bridgeSafe(program));
  say(T.sent);
});

document.getElementById("stop").addEventListener("click", () => {
  if (!hasApp()) {
    say(T.noApp, true);
    return;
  }
  App.run_cmd("Code=Stop");
  say(T.stopped);
});

// Asks in a box of the page's own, worded and titled in the student's language; the browser's
// own confirm() box is titled by the browser with the page's address.
function ask(question) {
  const dialog = document.getElementById("ask");
  dialog.querySelector("p").textContent = question;
  dialog.returnValue = "";
  dialog.showModal();
  return new Promise((resolve) => {
    dialog.addEventListener("close", () => resolve(dialog.returnValue === "yes"), { once: true });
  });
}

document.getElementById("new").addEventListener("click", async () => {
  if (workspace.getAllBlocks(false).length && !(await ask(T.confirmNew))) {
    return;
  }
  workspace.clear();
  say(T.start);
});

document.getElementById("save").addEventListener("click", () => {
  if (!hasApp()) {
    say(T.noApp, true);
    return;
  }
  App.saveVemtoBlock(xml());
});

const fileInput = document.getElementById("file");
document.getElementById("open").addEventListener("click", () => fileInput.click());
fileInput.addEventListener("change", async () => {
  const file = fileInput.files[0];
  fileInput.value = "";
  if (!file) {
    return;
  }
  if (file.size > MAX_FILE_BYTES) {
    say(fill(T.tooLarge, { name: file.name, size: sizeText(file.size) }), true);
    return;
  }
  const textOfFile = await file.text();
  const refused = refusal(textOfFile, file.name);
  if (refused) {
    say(refused, true);
    return;
  }
  if (load(textOfFile)) {
    say(`${T.opened} ${file.name}`);
  } else {
    say(`${T.badFile} ${file.name}`, true);
  }
});

window.vemtoBlockSaved = (state, fileName) => {
  if (state === "saved") {
    say(`${T.saved} ${fileName}`);
  } else if (state === "failed") {
    say(fill(T.saveFailed, { name: fileName }), true);
  } else {
    say(T.notSaved);
  }
};

const stored = localStorage.getItem(STORE_KEY);
if (stored && load(stored) && workspace.getAllBlocks(false).length) {
  say(T.restored);
} else {
  say(T.start);
}
showCode();

window.VemtoBlock = { code, xml, load, board: () => boardConnected, ready: true };
