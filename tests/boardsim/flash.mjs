// Keeps the VM's flash file system and a folder of the host showing the same files.
//
// The VM's files live in its own in-memory file system; the host folder is what tests and
// people look at. Both sides may change between two synchronisations (the host before a
// command, the board while it runs one), so each side is compared with the contents last
// agreed on and only its own changes are carried over.
import fs from "node:fs";
import path from "node:path";

const DIRECTORY = null;

function sameBytes(a, b) {
  if (a === DIRECTORY || b === DIRECTORY) return a === b;
  return Buffer.compare(Buffer.from(a.buffer, a.byteOffset, a.length), Buffer.from(b.buffer, b.byteOffset, b.length)) === 0;
}

// Parents sort before their children, so creating in order and removing in reverse works.
function sortedEntries(map) {
  return [...map.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
}

export class TFlashMirror {
  constructor(vmFs, vmRoot, hostRoot) {
    this.vmFs = vmFs;
    this.vmRoot = vmRoot;
    this.hostRoot = hostRoot;
    this.agreed = new Map();
  }

  // Host changes into the VM.
  syncIn() {
    const host = this.readHost();
    for (const [name, data] of sortedEntries(host)) {
      if (this.agreed.has(name) && sameBytes(this.agreed.get(name), data)) continue;
      const target = `${this.vmRoot}/${name}`;
      try {
        if (data === DIRECTORY) this.vmFs.mkdirTree(target);
        else this.vmFs.writeFile(target, data);
        this.agreed.set(name, data);
      } catch (error) {
        process.stderr.write(`board: cannot copy ${name} into the flash: ${error}\n`);
      }
    }
    for (const [name, data] of sortedEntries(this.agreed).reverse()) {
      if (host.has(name)) continue;
      this.removeVm(name, data);
      this.agreed.delete(name);
    }
  }

  // VM changes out to the host folder.
  syncOut() {
    const vm = this.readVm();
    for (const [name, data] of sortedEntries(vm)) {
      if (this.agreed.has(name) && sameBytes(this.agreed.get(name), data)) continue;
      const target = path.join(this.hostRoot, name);
      try {
        if (data === DIRECTORY) fs.mkdirSync(target, { recursive: true });
        else fs.writeFileSync(target, data);
        this.agreed.set(name, data);
      } catch (error) {
        process.stderr.write(`board: cannot write ${target}: ${error}\n`);
      }
    }
    for (const [name] of sortedEntries(this.agreed).reverse()) {
      if (vm.has(name)) continue;
      fs.rmSync(path.join(this.hostRoot, name), { recursive: true, force: true });
      this.agreed.delete(name);
    }
  }

  // Formatting: an empty file system on both sides.
  erase() {
    for (const [name, data] of sortedEntries(this.readVm()).reverse()) this.removeVm(name, data);
    this.syncOut();
  }

  removeVm(name, data) {
    const target = `${this.vmRoot}/${name}`;
    try {
      if (data === DIRECTORY) this.vmFs.rmdir(target);
      else this.vmFs.unlink(target);
    } catch {
      // Already gone on the VM side, or a folder the board still fills: nothing to undo.
    }
  }

  readHost() {
    const found = new Map();
    const walk = (folder, prefix) => {
      for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
        const name = prefix + entry.name;
        const full = path.join(folder, entry.name);
        if (entry.isDirectory()) { found.set(name, DIRECTORY); walk(full, name + "/"); }
        else if (entry.isFile()) found.set(name, new Uint8Array(fs.readFileSync(full)));
      }
    };
    walk(this.hostRoot, "");
    return found;
  }

  readVm() {
    const found = new Map();
    const walk = (folder, prefix) => {
      for (const entry of this.vmFs.readdir(folder)) {
        if (entry === "." || entry === "..") continue;
        const name = prefix + entry;
        const full = `${folder}/${entry}`;
        if (this.vmFs.isDir(this.vmFs.stat(full).mode)) { found.set(name, DIRECTORY); walk(full, name + "/"); }
        else found.set(name, this.vmFs.readFile(full));
      }
    };
    walk(this.vmRoot, "");
    return found;
  }
}
