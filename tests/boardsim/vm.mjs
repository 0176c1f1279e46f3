// The simulated board's processor: the board's VM, as the program's virtual board runs it,
// played as the firmware the test asked for, with its flash mirrored into a folder of the host.
import { workerData, parentPort } from "node:worker_threads";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { loadMicroPython } from "@micropython/micropython-webassembly-pyscript";
import { runBoard } from "../../pages/virtualboard/vm.js";
import { TFolderStore } from "./flash.mjs";

// The VM waits once this much of its output is still on its way, like a full UART buffer.
const OUTPUT_LIMIT = 4096;
// An ESP32's 4 MB flash in blocks of 4 KB, as the virtual board has.
const FLASH_SIZE = { bytes: 4 * 1024 * 1024, block: 4096 };

const shimFolder = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "pages", "virtualboard", "py");
const shims = {};
for (const name of fs.readdirSync(shimFolder)) shims[name] = fs.readFileSync(path.join(shimFolder, name), "utf8");

await runBoard({
  control: workerData.control,
  reason: workerData.reason,
  firmware: workerData.firmware,
  loadMicroPython,
  shims,
  store: new TFolderStore(workerData.flash),
  flashSize: FLASH_SIZE,
  outputLimit: OUTPUT_LIMIT,
  post: (message) => parentPort.postMessage(message),
});
