// What the student's own program defines, read from its text line by line: the names it
// imports (and as what), its variables with the kind of object each holds where that can be
// told (a call of a known class or function, a string, a list, a dict), and its functions with
// their parameters. It answers which table name an expression before a dot stands for, so that
// "p = machine.Pin(2)" makes "p." offer a pin's members.

const IDENTIFIER = /^[A-Za-z_]\w*$/;

// The parts of a dotted expression, each a name and whether it is called:
// "machine.Pin(2).value" -> [{ name: "machine" }, { name: "Pin", called: true }, { name: "value" }].
export function chain(expression) {
  const parts = [];
  let depth = 0;
  let current = "";
  let called = false;
  for (const char of expression.trim()) {
    if (depth > 0) {
      if (char === "(" || char === "[") depth++;
      else if (char === ")" || char === "]") depth--;
    } else if (char === "(") {
      depth++;
      called = true;
    } else if (char === "[") {
      return null;
    } else if (char === ".") {
      if (!IDENTIFIER.test(current)) return null;
      parts.push({ name: current, called });
      current = "";
      called = false;
    } else if (called || /\s/.test(char)) {
      return null;
    } else {
      current += char;
    }
  }
  if (depth > 0 || !IDENTIFIER.test(current)) return null;
  parts.push({ name: current, called });
  return parts;
}

export class TScope {
  constructor(table, text) {
    this.table = table;
    // Local name -> the table name it stands for ("t" -> "time", "Pin" -> "machine.Pin").
    this.aliases = new Map();
    // Variable -> the table class of what it holds, or null where that is not known.
    this.variables = new Map();
    // The program's own functions -> their parameters as written.
    this.functions = new Map();
    for (const line of text.split("\n")) this.read(line.replace(/#.*$/, ""));
  }

  read(line) {
    let found;
    if ((found = line.match(/^\s*import\s+(.+)$/))) {
      for (const part of found[1].split(",")) {
        const [module, alias] = part.trim().split(/\s+as\s+/);
        if (!module) continue;
        if (alias) this.aliases.set(alias.trim(), module);
        else this.aliases.set(module.split(".")[0], module.split(".")[0]);
      }
    } else if ((found = line.match(/^\s*from\s+([\w.]+)\s+import\s+(.+)$/))) {
      const module = found[1];
      for (const part of found[2].replace(/[()]/g, "").split(",")) {
        const [name, alias] = part.trim().split(/\s+as\s+/);
        if (name === "*") {
          for (const member of this.table.members(module)) this.aliases.set(member.label, member.name);
        } else if (name) {
          this.aliases.set((alias || name).trim(), `${module}.${name.trim()}`);
        }
      }
    } else if ((found = line.match(/^\s*def\s+([A-Za-z_]\w*)\s*\(([^)]*)\)?/))) {
      this.functions.set(found[1], found[2].trim());
      for (const parameter of found[2].split(",")) {
        const name = parameter.split(/[=:]/)[0].replace(/\*/g, "").trim();
        if (IDENTIFIER.test(name) && !this.variables.has(name)) this.variables.set(name, null);
      }
    } else if ((found = line.match(/^\s*class\s+([A-Za-z_]\w*)/))) {
      this.variables.set(found[1], null);
    } else if ((found = line.match(/^\s*for\s+(.+?)\s+in\s/))) {
      this.assign(found[1], null);
    } else if ((found = line.match(/^\s*with\s+(.+?)\s+as\s+([A-Za-z_]\w*)/))) {
      this.variables.set(found[2], this.typeOf(found[1]));
    } else if ((found = line.match(/^\s*([A-Za-z_][\w\s,]*?)\s*=(?!=)\s*(.*)$/))) {
      this.assign(found[1], found[1].includes(",") ? null : this.typeOf(found[2]));
    }
  }

  assign(targets, type) {
    for (const target of targets.split(",")) {
      const name = target.trim();
      if (IDENTIFIER.test(name)) this.variables.set(name, type);
    }
  }

  // The table class of the value of an expression, or null.
  typeOf(expression) {
    const text = expression.trim();
    if (/^[rbuRBUfF]{0,2}["']/.test(text)) return this.table.has("str") ? "str" : null;
    if (text.startsWith("[")) return this.table.has("list") ? "list" : null;
    if (text.startsWith("{")) return this.table.has("dict") ? "dict" : null;
    return this.resolve(text);
  }

  // The table name whose members an expression has: a module or a class itself ("machine",
  // "machine.Pin"), or the class of the value it gives ("machine.Pin(2)" and, after
  // "p = machine.Pin(2)", "p" -> "machine.Pin"). Null where that is not known.
  resolve(expression) {
    const parts = chain(expression);
    if (!parts) return null;
    let current = this.start(parts[0].name);
    if (!current) return null;
    for (let index = 0; index < parts.length; index++) {
      const part = parts[index];
      if (index > 0) {
        current = `${current}.${part.name}`;
        if (!this.table.has(current)) return null;
      }
      if (part.called) {
        const entry = this.table.get(current);
        current = entry && entry.returns;
        if (!current) return null;
      }
    }
    return current;
  }

  // What a name at the start of an expression stands for in the table.
  start(name) {
    if (this.variables.has(name)) return this.variables.get(name);
    if (this.aliases.has(name)) return this.aliases.get(name);
    if (this.functions.has(name)) return null;
    return this.table.has(name) ? name : null;
  }

  // The table entry of a dotted name as the program uses it ("sleep" after "from time import
  // sleep", "p.on" for a pin p), or null.
  lookup(path) {
    const dot = path.lastIndexOf(".");
    if (dot < 0) {
      const target = this.aliases.get(path) || (this.variables.has(path) || this.functions.has(path) ? null : path);
      return target ? this.table.get(target) : null;
    }
    const owner = this.resolve(path.slice(0, dot));
    return owner ? this.table.get(`${owner}.${path.slice(dot + 1)}`) : null;
  }
}
