// The names the code box knows, with their texts in the student's language: Python's keywords
// and builtins and the modules students use on the board (names.json, the kinds and what
// calling a name gives), the board library's own functions (read from its file by their def
// lines and the comment lines under them), and the texts of the language files' PythonHelp,
// PythonHelpArgs and PythonHelpExamples sections (a line, the parameters, an example).
import NAMES from "./names.json";
import LIBRARY from "../../content/common/py/Toru/v1.9.4/vemto.py";

export const LIBRARY_MODULE = "vemto";

// The library's functions: "vemto.led" -> { args: "pin, value", line: "Lights the LED ..." }.
export function libraryFunctions(source) {
  const functions = {};
  const lines = source.split("\n");
  lines.forEach((text, index) => {
    const def = text.match(/^def ([A-Za-z]\w*)\(([^)]*)\):/);
    if (!def) return;
    const doc = [];
    for (let next = index + 1; next < lines.length && /^\s+#/.test(lines[next]); next++) {
      doc.push(lines[next].trim().replace(/^#\s?/, ""));
    }
    const args = def[2].split(",").map((arg) => arg.trim()).filter(Boolean).join(", ");
    functions[`${LIBRARY_MODULE}.${def[1]}`] = { args, line: doc.join(" ") };
  });
  return functions;
}

function section(name) {
  return typeof VemtoTexts === "object" ? VemtoTexts.section(name) : {};
}

function own(texts, key) {
  return Object.hasOwn(texts, key) ? texts[key] : undefined;
}

export class TNameTable {
  // ATexts: { help, args, examples }, each a key -> text table; the language files' by default.
  constructor(texts = { help: section("PythonHelp"), args: section("PythonHelpArgs"), examples: section("PythonHelpExamples") }) {
    this.texts = texts;
    this.library = libraryFunctions(LIBRARY);
    this.models = new Map(Object.entries(NAMES));
    if (!this.models.has(LIBRARY_MODULE)) this.models.set(LIBRARY_MODULE, { kind: "module" });
    for (const name of Object.keys(this.library)) {
      if (!this.models.has(name)) this.models.set(name, { kind: "function" });
    }
    // The members of each name, by the name they belong to ("" for the global ones).
    this.children = new Map();
    for (const name of this.models.keys()) {
      const dot = name.lastIndexOf(".");
      const parent = dot < 0 ? "" : name.slice(0, dot);
      if (!this.children.has(parent)) this.children.set(parent, []);
      this.children.get(parent).push(name);
    }
  }

  has(name) {
    return this.models.has(name);
  }

  // A name with what is known of it: { name, label, kind, returns, args (null for what is not
  // called), line, example }; null for a name the table does not hold.
  get(name) {
    const model = this.models.get(name);
    if (!model) return null;
    const library = this.library[name] || {};
    const callable = ["function", "class", "method"].includes(model.kind);
    const args = own(this.texts.args, name) ?? library.args;
    return {
      name,
      label: name.slice(name.lastIndexOf(".") + 1),
      kind: model.kind,
      returns: model.returns || null,
      args: callable ? (args ?? "") : null,
      line: own(this.texts.help, name) ?? library.line ?? "",
      example: own(this.texts.examples, name) ?? "",
    };
  }

  // The members of a module or of a class's objects, or the global names for "".
  members(name) {
    return (this.children.get(name) || []).map((member) => this.get(member));
  }
}
