// The board's flash: the VM's in-memory file system under one folder, the size of a board's
// flash, and kept the same as where its host keeps the files.
//
// The host's store gives the files the board starts with, takes every change the board made
// (removals first, so that the host has room for what came) and, where the host may change the
// files too (a test's folder), gives them again before a command runs. Each side is compared
// with the contents last agreed on, and only its own changes are carried over.

// A folder, in the maps of files and in the changes; a change whose data is null is a removal.
export const DIRECTORY = "dir";

// A file takes whole blocks, as on the board's FAT file system, and so does a folder. Writing
// past the end of the flash raises OSError 28 (ENOSPC, as the board's firmware numbers it), a
// name the host's folder cannot hold OSError 22 (EINVAL), as a board's file system refuses a
// bad name.
const ENOSPC = 28, EINVAL = 22;
// The file system's flag for a stream that writes at the end of its file.
const O_APPEND = 1024;
const FOLDER_UNFIT = /[\\:*?"<>|\x00-\x1f]|[ .]$|^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\.|$)/i;
const encoder = new TextEncoder();

function sameBytes(a, b) {
  if (a === DIRECTORY || b === DIRECTORY) return a === b;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Parents sort before their children, so creating in order and removing in reverse works.
function sortedEntries(map) {
  return [...map.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
}

export class TFlash {
  // store: { initial() → Map, changed(changes), current() → Map or null }; size: { bytes, block }.
  constructor(fs, root, store, size) {
    this.fs = fs;
    this.root = root;
    this.store = store;
    this.size = size;
    this.agreed = new Map();
    this.limited = false;
    this.limit();
  }

  // What the host keeps is loaded whole, even past the flash's size.
  load() {
    this.fs.mkdir(this.root);
    this.copyIn(this.store.initial());
    this.agreed = this.read();
    this.limited = true;
  }

  // The host's own changes, before a command runs.
  syncIn() {
    const host = this.store.current();
    if (!host) return;
    this.limited = false;
    for (const [name, data] of sortedEntries(host)) {
      if (this.agreed.has(name) && sameBytes(this.agreed.get(name), data)) continue;
      if (this.copy(name, data)) this.agreed.set(name, data);
    }
    for (const [name, data] of sortedEntries(this.agreed).reverse()) {
      if (host.has(name)) continue;
      this.remove(name, data);
      this.agreed.delete(name);
    }
    this.limited = true;
  }

  // The board's changes, out to the host.
  syncOut() {
    const now = this.read();
    const changes = [];
    for (const name of [...this.agreed.keys()].reverse()) if (!now.has(name)) changes.push({ name, data: null });
    for (const [name, data] of sortedEntries(now)) {
      if (this.agreed.has(name) && sameBytes(this.agreed.get(name), data)) continue;
      changes.push({ name, data });
    }
    this.agreed = now;
    if (changes.length) this.store.changed(changes);
  }

  // Formatting: an empty file system on both sides.
  erase() {
    for (const [name, data] of sortedEntries(this.read()).reverse()) this.remove(name, data);
    this.syncOut();
  }

  copyIn(files) {
    for (const [name, data] of sortedEntries(files)) this.copy(name, data);
  }

  copy(name, data) {
    const target = `${this.root}/${name}`;
    try {
      if (data === DIRECTORY) this.fs.mkdirTree(target);
      else {
        if (name.includes("/")) this.fs.mkdirTree(target.slice(0, target.lastIndexOf("/")));
        this.fs.writeFile(target, data);
      }
      return true;
    } catch (error) {
      console.error(`board: cannot load ${name} into the flash: ${error}`);
      return false;
    }
  }

  remove(name, data) {
    try {
      if (data === DIRECTORY) this.fs.rmdir(`${this.root}/${name}`);
      else this.fs.unlink(`${this.root}/${name}`);
    } catch {
      // Already gone, or a folder the board still fills: nothing to undo.
    }
  }

  // Calls visit(name, full path, stat) for every file and folder of the flash, folders first.
  walk(visit, folder = this.root, prefix = "") {
    for (const entry of this.fs.readdir(folder)) {
      if (entry === "." || entry === "..") continue;
      const full = `${folder}/${entry}`;
      const stat = this.fs.stat(full);
      visit(prefix + entry, full, stat);
      if (this.fs.isDir(stat.mode)) this.walk(visit, full, `${prefix}${entry}/`);
    }
  }

  read() {
    const found = new Map();
    this.walk((name, full, stat) => found.set(name, this.fs.isDir(stat.mode) ? DIRECTORY : this.fs.readFile(full)));
    return found;
  }

  // ---- the limits: a board's size, and only names the host's folder can hold ----
  path(path) {
    const steps = [];
    for (const step of (path.startsWith("/") ? path : `${this.fs.cwd()}/${path}`).split("/")) {
      if (step === "..") steps.pop();
      else if (step && step !== ".") steps.push(step);
    }
    const full = "/" + steps.join("/");
    return full.startsWith(this.root + "/") ? full : null;
  }

  blocksOf(bytes) {
    return Math.ceil(bytes / this.size.block) * this.size.block;
  }

  used() {
    let used = 0;
    this.walk((name, full, stat) => { used += this.fs.isDir(stat.mode) ? this.size.block : this.blocksOf(stat.size); });
    return used;
  }

  checkName(path) {
    const full = this.path(path);
    if (!full) return;
    const name = full.slice(full.lastIndexOf("/") + 1);
    if (encoder.encode(name).length > 255 || FOLDER_UNFIT.test(name)) throw new this.fs.ErrnoError(EINVAL);
  }

  limit() {
    const flash = this;
    const FS = this.fs;
    const { mknod, rename, symlink, write } = FS;
    FS.mknod = function (path) {
      if (flash.limited) {
        flash.checkName(path);
        if (flash.path(path) && flash.used() + (FS.isDir(arguments[1]) ? flash.size.block : 0) > flash.size.bytes)
          throw new FS.ErrnoError(ENOSPC);
      }
      return mknod.apply(this, arguments);
    };
    FS.rename = function (oldPath, newPath) {
      if (flash.limited) flash.checkName(newPath);
      return rename.apply(this, arguments);
    };
    FS.symlink = function (target, path) {
      if (flash.limited && flash.path(path)) throw new FS.ErrnoError(EINVAL);
      return symlink.apply(this, arguments);
    };
    FS.write = function (stream, buffer, offset, length, position) {
      if (flash.limited && stream.path && flash.path(stream.path)) {
        const size = stream.node.usedBytes || 0;
        const end = stream.flags & O_APPEND ? size + length : (position ?? stream.position) + length;
        const grows = flash.blocksOf(end) - flash.blocksOf(size);
        if (grows > 0 && flash.used() + grows > flash.size.bytes) throw new FS.ErrnoError(ENOSPC);
      }
      return write.apply(this, arguments);
    };
  }
}
