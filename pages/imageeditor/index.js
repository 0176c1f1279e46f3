// The drawing page of the image editor window (ImageEditor/index.html): the svgedit editor with
// shapes, text, colours, layers, undo and zoom, under a bar of the program's own. Its buttons go
// through the program, which shows the open and save dialogs:
//   Open    sends OpenFile with Tag "svg"; the window's dialog fills "svg.filename" and
//           "svg.text" and calls open_svg("svg")
//   Save    writes the drawing to "svg.text" and sends SaveFile with Tag "svg" (also Ctrl+S);
//           the window calls file_saved(name) once the file is written
// Everything the editor needs lies beside this page, so it works without a network.
import Editor from "svgedit";

// The page's texts, from the language files (common/js/texts.js, loaded before this bundle).
const T = VemtoTexts.section("ImageEditor");
const fill = (text, name) => VemtoTexts.fill(text, { name });
const hasApp = () => typeof App === "object" && App !== null && typeof App.run_cmd === "function";

// The export and storage extensions need pop-ups, downloads or the browser's storage prompt;
// the program's bar opens and saves instead.
const EXTENSIONS = ["ext-connector", "ext-eyedropper", "ext-grid", "ext-markers", "ext-panning",
  "ext-shapes", "ext-polystar", "ext-layer_view"];

const editor = new Editor(document.getElementById("container"));
editor.setConfig({
  noDefaultExtensions: true,
  extensions: EXTENSIONS,
  no_save_warning: true,
  text: { stroke_width: 0, font_size: 32, font_family: "sans-serif" },
});
editor.init();

let name = "";
// The undo depth at the last open or save; any other depth means unsaved changes.
let savedDepth = 0;

function say(text) {
  document.getElementById("status").textContent = text;
}

function undoDepth() {
  return editor.svgCanvas ? editor.svgCanvas.undoMgr.getUndoStackSize() : 0;
}

function showName() {
  const shown = name || T.untitled;
  const modified = undoDepth() !== savedDepth;
  document.getElementById("name").textContent = shown + (modified ? " (" + T.notSaved + ")" : "");
  document.title = (modified ? "* " : "") + shown;
}

function save() {
  if (!hasApp()) return say(T.noApp);
  App.SetString("svg.text", editor.svgCanvas.getSvgString());
  App.run_cmd("Code=SaveFile/Tag=svg");
}

function open() {
  if (!hasApp()) return say(T.noApp);
  App.run_cmd("Code=OpenFile/Tag=svg/Handler=open_svg");
}

async function open_svg(tag) {
  const fileName = App.GetString(tag + ".filename");
  const loaded = await editor.loadSvgString(App.GetString(tag + ".text"), { noAlert: true });
  if (loaded === false) return say(fill(T.notPicture, fileName));
  name = fileName;
  editor.topPanel.updateTitle(name);
  editor.updateCanvas();
  savedDepth = undoDepth();
  showName();
  say(fill(T.opened, name));
}

function file_saved(savedName) {
  name = savedName;
  editor.topPanel.updateTitle(name);
  savedDepth = undoDepth();
  showName();
  say(fill(T.saved, savedName));
}

document.getElementById("open").textContent = T.open;
document.getElementById("save").textContent = T.save;
document.getElementById("open").addEventListener("click", open);
document.getElementById("save").addEventListener("click", save);
document.addEventListener("keydown", (event) => {
  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s") {
    event.preventDefault();
    save();
  }
});
editor.ready(() => {
  // The canvas keeps one handler per event: the editor's own runs first, then the name's mark.
  const editorChanged = editor.svgCanvas.bind("changed", (...args) => {
    const result = editorChanged ? editorChanged(...args) : undefined;
    showName();
    return result;
  });
  showName();
});

Object.assign(window, { open_svg, file_saved, svgEditor: editor });
