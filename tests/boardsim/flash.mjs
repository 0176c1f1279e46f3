// The simulated board's flash as a folder of the host, which tests and people look at and
// may change between two commands.
import fs from "node:fs";
import path from "node:path";
import { DIRECTORY } from "../../pages/virtualboard/flash.js";

export class TFolderStore {
  constructor(folder) {
    this.folder = folder;
  }

  initial() {
    return this.current();
  }

  current() {
    const found = new Map();
    const walk = (folder, prefix) => {
      for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
        const name = prefix + entry.name;
        const full = path.join(folder, entry.name);
        if (entry.isDirectory()) { found.set(name, DIRECTORY); walk(full, name + "/"); }
        else if (entry.isFile()) found.set(name, new Uint8Array(fs.readFileSync(full)));
      }
    };
    walk(this.folder, "");
    return found;
  }

  changed(changes) {
    for (const { name, data } of changes) {
      const target = path.join(this.folder, name);
      try {
        if (data === null) fs.rmSync(target, { recursive: true, force: true });
        else if (data === DIRECTORY) fs.mkdirSync(target, { recursive: true });
        else fs.writeFileSync(target, data);
      } catch (error) {
        process.stderr.write(`board: cannot keep ${target}: ${error}\n`);
      }
    }
  }
}
