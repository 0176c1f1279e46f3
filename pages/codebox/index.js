// The Python code box of the program's pages (lesson code areas and the code editor window):
// CodeMirror with line numbers, Python colouring, four-space indentation, bracket matching,
// undo and redo, find and replace, and a mark on the line an error points at. While the student
// types it completes names, hints at the parameters of a call and shows a name's help on
// hovering it or pressing F1 (assist.js), and a moment after typing stops it marks the first
// syntax error MicroPython's compiler finds (syntax.js).
//
//   const box = VemtoCodeBox.create(parent, {
//     text: "print(1)",              first text
//     onChange(text) {},             after every change of the text
//     keys: { run() {}, stop() {}, save() {} },   F5 or Ctrl+Enter, Escape, Ctrl+S
//     minLines: 4,                   the box is never shorter than this many lines
//     fill: false,                   true: the box fills its parent's height
//   });
//   box.text              the current text
//   box.setText(text)     replaces the text (undo can bring the old one back)
//   box.markError(line)   marks line 1.. and scrolls it into view; clearError() removes it
//   box.focus()
//   box.undo(), box.redo()   as Ctrl+Z and Ctrl+Y
//   box.find()            opens the find and replace bar (Ctrl+F)
//   box.setFontSize(px)   the size of the code's letters
//   box.syntaxError       the last check's finding: { line, error }, line 0 for none, or null
//                         before the first check has answered
//   VemtoCodeBox.check(text)   a promise of the compiler's first error in a text, as above
import { basicSetup } from "codemirror";
import { python } from "@codemirror/lang-python";
import { indentUnit } from "@codemirror/language";
import { indentWithTab, redo, undo } from "@codemirror/commands";
import { openSearchPanel } from "@codemirror/search";
import { EditorState, StateEffect, StateField } from "@codemirror/state";
import { Decoration, EditorView, keymap } from "@codemirror/view";
import { lintGutter } from "@codemirror/lint";
import { assist } from "./assist.js";
import { check, syntaxCheck } from "./syntax.js";

const setError = StateEffect.define();

// The marked line follows edits above it and disappears when the text is replaced.
const errorLine = StateField.define({
  create: () => Decoration.none,
  update(marks, transaction) {
    marks = marks.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (effect.is(setError)) {
        marks = effect.value === null
          ? Decoration.none
          : Decoration.set([Decoration.line({ class: "cm-vemto-error" }).range(effect.value)]);
      }
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const theme = EditorView.theme({
  "&": {
    fontSize: "18px",
    border: "1px solid #b9c3cf",
    borderRadius: "6px",
    backgroundColor: "#ffffff",
  },
  "&.cm-focused": { outline: "2px solid #2f7fd8" },
  ".cm-scroller": {
    // Latin first: Korean faces draw the backslash as the won sign.
    fontFamily: "\"DejaVu Sans Mono\", \"Liberation Mono\", \"Consolas\", \"NanumGothicCoding\", monospace",
    lineHeight: "1.45",
  },
  ".cm-gutters": { backgroundColor: "#f2f5f8", color: "#7a8794", borderRight: "1px solid #dde3ea" },
  ".cm-vemto-error": { backgroundColor: "#ffe1e1", boxShadow: "inset 4px 0 #d93025" },
});

// CodeMirror's own words (the find bar, folding, what screen readers hear) by the keys of the
// CodeBox section of the language files, which pages read with common/js/texts.js; a page
// without it keeps CodeMirror's English.
const PHRASE_KEYS = {
  "Find": "find",
  "Replace": "replaceWith",
  "next": "next",
  "previous": "previous",
  "all": "all",
  "match case": "matchCase",
  "regexp": "regexp",
  "by word": "byWord",
  "replace": "replace",
  "replace all": "replaceAll",
  "close": "close",
  "Go to line": "goToLine",
  "go": "go",
  "Fold line": "foldLine",
  "Unfold line": "unfoldLine",
  "folded code": "foldedCode",
  "unfold": "unfold",
  "Control character": "controlCharacter",
  "current match": "currentMatch",
  "on line": "onLine",
  "replaced $ matches": "replacedMatches",
  "replaced match on line $": "replacedMatchOnLine",
  "Folded lines": "foldedLines",
  "Unfolded lines": "unfoldedLines",
  "to": "to",
  "Selection deleted": "selectionDeleted",
  "Completions": "completions",
};

function phrases() {
  if (typeof VemtoTexts !== "object") return {};
  const T = VemtoTexts.section("CodeBox");
  return Object.fromEntries(Object.entries(PHRASE_KEYS).map(([phrase, key]) => [phrase, T[key]]));
}

function keyBindings(keys) {
  const bind = (key, action) => ({ key, run: () => { action(); return true; }, preventDefault: true });
  const bindings = [];
  if (keys.run) bindings.push(bind("F5", keys.run), bind("Mod-Enter", keys.run));
  if (keys.stop) bindings.push(bind("Escape", keys.stop));
  if (keys.save) bindings.push(bind("Mod-s", keys.save));
  return bindings;
}

function create(parent, options = {}) {
  const onChange = options.onChange || (() => {});
  let syntaxError = null;
  const minHeight = `${(options.minLines || 4) * 1.45 + 0.6}em`;
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: options.text || "",
      extensions: [
        keymap.of(keyBindings(options.keys || {})),
        EditorState.phrases.of(phrases()),
        // Before the basic set, whose own completion keys would take Enter first.
        assist(),
        basicSetup,
        keymap.of([indentWithTab]),
        python(),
        indentUnit.of("    "),
        EditorState.tabSize.of(4),
        errorLine,
        syntaxCheck((result) => { syntaxError = result; }),
        lintGutter(),
        theme,
        EditorView.theme({
          "&": options.fill ? { height: "100%" } : {},
          ".cm-content, .cm-gutter": { minHeight },
        }),
        EditorView.updateListener.of((update) => {
          if (update.docChanged) onChange(update.state.doc.toString());
        }),
      ],
    }),
  });

  return {
    view,
    get text() { return view.state.doc.toString(); },
    get syntaxError() { return syntaxError; },
    setText(text) {
      view.dispatch({
        changes: { from: 0, to: view.state.doc.length, insert: text },
        effects: setError.of(null),
      });
    },
    markError(line) {
      const number = Math.min(Math.max(1, line), view.state.doc.lines);
      const at = view.state.doc.line(number).from;
      view.dispatch({ effects: [setError.of(at), EditorView.scrollIntoView(at, { y: "center" })] });
    },
    clearError() { view.dispatch({ effects: setError.of(null) }); },
    focus() { view.focus(); },
    undo() { undo(view); view.focus(); },
    redo() { redo(view); view.focus(); },
    find() { openSearchPanel(view); },
    setFontSize(px) {
      view.dom.style.fontSize = `${px}px`;
      view.requestMeasure();
    },
  };
}

window.VemtoCodeBox = { create, check };
