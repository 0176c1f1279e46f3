// Help while typing, from the name table and the student's own program: completion of names
// (after a dot, the members of what stands before it), a call hint that shows the parameters
// of the function being called and marks the one being typed, and a card with a name's line,
// parameters and example on hovering it or pressing F1 on it.
import { autocompletion, closeCompletion, completionStatus, selectedCompletion } from "@codemirror/autocomplete";
import { insertNewlineAndIndent } from "@codemirror/commands";
import { syntaxTree } from "@codemirror/language";
import { Prec, StateEffect, StateField } from "@codemirror/state";
import { EditorView, hoverTooltip, keymap, showTooltip } from "@codemirror/view";
import { TScope } from "./scope.js";
import { TNameTable } from "./table.js";

// How long after a key the completion list is worked out.
const COMPLETION_DELAY = 10;

// CodeMirror's kinds of completion, which pick the icon.
const TYPES = { keyword: "keyword", function: "function", class: "class", module: "namespace",
  method: "method", constant: "constant", variable: "variable" };

let sharedTable = null;
function table() {
  if (!sharedTable) sharedTable = new TNameTable();
  return sharedTable;
}

function texts() {
  return typeof VemtoTexts === "object" ? VemtoTexts.section("CodeBox") : { example: "Example", ownFunction: "" };
}

// The program read once per text: the scope is kept while the text stays the same.
const scopes = new WeakMap();
function scopeOf(state) {
  let scope = scopes.get(state.doc);
  if (!scope) {
    scope = new TScope(table(), state.doc.toString());
    scopes.set(state.doc, scope);
  }
  return scope;
}

function option(entry) {
  return {
    label: entry.label,
    type: TYPES[entry.kind] || "variable",
    detail: entry.args === null ? undefined : `(${entry.args})`,
    info: entry.line || undefined,
    boost: entry.kind === "keyword" ? -1 : 0,
  };
}

function insideText(state, pos) {
  const node = syntaxTree(state).resolveInner(pos, -1);
  return node.name === "String" || node.name === "Comment" || node.name === "FormatString";
}

// The expression that ends a text: names, dots and whole calls, back to where something else
// stands ("print(machine.Pin(2)" ends with "machine.Pin(2)").
export function ownerBefore(text) {
  let at = text.length;
  for (let depth = 0; at > 0; at--) {
    const char = text[at - 1];
    if (char === ")") depth++;
    else if (char === "(" && depth === 0) break;
    else if (char === "(") depth--;
    else if (depth === 0 && !/[\w.]/.test(char)) break;
  }
  return text.slice(at);
}

// The names that fit where the cursor is.
export function completions(context) {
  if (insideText(context.state, context.pos)) return null;
  const scope = scopeOf(context.state);
  const line = context.state.doc.lineAt(context.pos);
  const before = line.text.slice(0, context.pos - line.from);
  const member = before.match(/\.(\w*)$/);
  if (member) {
    const owner = scope.resolve(ownerBefore(before.slice(0, before.length - member[0].length)));
    if (!owner) return null;
    return { from: context.pos - member[1].length, options: table().members(owner).map(option), validFor: /^\w*$/ };
  }
  const imported = before.match(/^\s*(?:import|from)\s+(\w*)$/);
  const word = context.matchBefore(/\w+/);
  if (!imported && !word && !context.explicit) return null;
  const from = word ? word.from : context.pos;
  const modules = table().members("").filter((entry) => entry.kind === "module");
  if (imported) return { from, options: modules.map(option), validFor: /^\w*$/ };
  const options = new Map();
  for (const entry of table().members("")) options.set(entry.label, option(entry));
  for (const [alias, target] of scope.aliases) {
    const entry = table().get(target);
    options.set(alias, entry ? { ...option(entry), label: alias } : { label: alias, type: "namespace" });
  }
  for (const [name, parameters] of scope.functions) {
    options.set(name, { label: name, type: "function", detail: `(${parameters})`, info: texts().ownFunction || undefined });
  }
  for (const name of scope.variables.keys()) {
    if (!options.has(name)) options.set(name, { label: name, type: "variable" });
  }
  return { from, options: [...options.values()], validFor: /^\w*$/ };
}

// The call the cursor is inside: the text of what is called, where its "(" is, which argument
// the cursor is in and how many the call has.
export function callAt(state, pos) {
  for (let node = syntaxTree(state).resolveInner(pos, -1); node; node = node.parent) {
    if (node.name !== "ArgList" || pos <= node.from) continue;
    const call = node.parent;
    if (!call || call.name !== "CallExpression") return null;
    let argument = 0;
    let count = 1;
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.name !== ",") continue;
      count++;
      if (child.to <= pos) argument++;
    }
    return { callee: state.sliceDoc(call.from, node.from).replace(/\s+/g, ""), open: node.from, argument, count };
  }
  return null;
}

function element(tag, className, text) {
  const made = document.createElement(tag);
  made.className = className;
  if (text) made.textContent = text;
  return made;
}

// Which parameter an argument is: optional ones written first in brackets ("[start], stop,
// [step]") are left out by a call that gives no more arguments than are required.
export function parameterOf(args, argument, count) {
  const parts = args ? args.split(/,\s*/) : [];
  const optional = (part) => part.startsWith("[");
  const leading = parts.findIndex((part) => !optional(part));
  const required = parts.filter((part) => !optional(part)).length;
  return leading > 0 && count <= required ? argument + leading : argument;
}

// "name(a, b, c)" with the parameter being typed (the index in the list) marked.
function signature(name, args, argument) {
  const line = element("div", "cm-vemto-signature");
  line.append(document.createTextNode(`${name}(`));
  const parts = args ? args.split(/,\s*/) : [];
  parts.forEach((part, index) => {
    if (index > 0) line.append(document.createTextNode(", "));
    line.append(element(index === argument ? "strong" : "span", "cm-vemto-parameter", part));
  });
  line.append(document.createTextNode(")"));
  return line;
}

// What is known of a called name: the table's entry or the program's own function.
function describeCall(scope, callee) {
  const entry = scope.lookup(callee);
  if (entry && entry.args !== null) return { name: callee, args: entry.args, line: entry.line };
  if (scope.functions.has(callee)) return { name: callee, args: scope.functions.get(callee), line: texts().ownFunction };
  return null;
}

function hintTooltip(state) {
  const selection = state.selection.main;
  if (!selection.empty) return null;
  const call = callAt(state, selection.head);
  if (!call) return null;
  const known = describeCall(scopeOf(state), call.callee);
  if (!known) return null;
  return {
    pos: call.open,
    above: true,
    strictSide: true,
    arrow: false,
    create: () => {
      const dom = element("div", "cm-vemto-hint");
      dom.append(signature(known.name, known.args, parameterOf(known.args, call.argument, call.count)));
      if (known.line) dom.append(element("div", "cm-vemto-line", known.line));
      return { dom };
    },
  };
}

const callHint = StateField.define({
  create: (state) => hintTooltip(state),
  update: (hint, transaction) => (transaction.docChanged || transaction.selection ? hintTooltip(transaction.state) : hint),
  provide: (field) => showTooltip.from(field),
});

// The dotted name at a place of the text ("machine.Pin" on "Pin"), with where it ends.
export function nameAt(state, pos, side = 1) {
  const node = syntaxTree(state).resolveInner(pos, side);
  if (node.name !== "VariableName" && node.name !== "PropertyName") return null;
  const start = node.name === "PropertyName" && node.parent && node.parent.name === "MemberExpression"
    ? node.parent.from : node.from;
  return { path: state.sliceDoc(start, node.to).replace(/\s+/g, ""), from: node.from, to: node.to };
}

function card(state, pos, side) {
  const found = nameAt(state, pos, side);
  if (!found) return null;
  const scope = scopeOf(state);
  const entry = scope.lookup(found.path);
  const own = !entry && scope.functions.has(found.path);
  if (!entry && !own) return null;
  const words = texts();
  return {
    pos: found.from,
    end: found.to,
    above: true,
    create: () => {
      const dom = element("div", "cm-vemto-help");
      if (own) {
        dom.append(signature(found.path, scope.functions.get(found.path), -1));
        if (words.ownFunction) dom.append(element("div", "cm-vemto-line", words.ownFunction));
        return { dom };
      }
      dom.append(entry.args === null ? element("div", "cm-vemto-signature", entry.name) : signature(entry.name, entry.args, -1));
      if (entry.line) dom.append(element("div", "cm-vemto-line", entry.line));
      if (entry.example) {
        const example = element("div", "cm-vemto-example", `${words.example}: `);
        example.append(element("code", "", entry.example));
        dom.append(example);
      }
      return { dom };
    },
  };
}

// The card shown by F1 at the cursor, until the text or the cursor moves.
const showCard = StateEffect.define();
const keyCard = StateField.define({
  create: () => null,
  update(shown, transaction) {
    for (const effect of transaction.effects) if (effect.is(showCard)) return effect.value;
    return transaction.docChanged || transaction.selection ? null : shown;
  },
  provide: (field) => showTooltip.from(field),
});

function helpAtCursor(view) {
  const head = view.state.selection.main.head;
  const shown = card(view.state, head, -1) || card(view.state, head, 1);
  view.dispatch({ effects: showCard.of(shown) });
  return true;
}

// Enter on a word typed whole ("import machine") ends the line, as the student means, rather
// than choosing the word the list offers for it.
function enterAfterWholeWord(view) {
  if (completionStatus(view.state) !== "active") return false;
  const selected = selectedCompletion(view.state);
  const head = view.state.selection.main.head;
  const line = view.state.doc.lineAt(head);
  const word = line.text.slice(0, head - line.from).match(/\w*$/)[0];
  if (!selected || selected.label !== word) return false;
  closeCompletion(view);
  return insertNewlineAndIndent(view);
}

const theme = EditorView.baseTheme({
  ".cm-vemto-hint, .cm-vemto-help": { padding: "4px 8px", maxWidth: "36em", fontSize: "0.85em" },
  ".cm-vemto-signature": { fontFamily: "inherit", fontWeight: "normal" },
  ".cm-vemto-signature strong": { color: "#1b5e9b", textDecoration: "underline" },
  ".cm-vemto-line": { fontFamily: "sans-serif", marginTop: "2px" },
  ".cm-vemto-example": { fontFamily: "sans-serif", marginTop: "2px", color: "#4a5561" },
});

// The extensions of a code box.
export function assist() {
  // Enter's own key goes before the completion's keys, which would take it first.
  return [
    Prec.highest(keymap.of([{ key: "Enter", run: enterAfterWholeWord }])),
    autocompletion({ override: [completions], activateOnTypingDelay: COMPLETION_DELAY }),
    callHint,
    keyCard,
    hoverTooltip((view, pos, side) => card(view.state, pos, side), { hoverTime: 400 }),
    keymap.of([{ key: "F1", run: helpAtCursor, preventDefault: true }]),
    theme,
  ];
}
