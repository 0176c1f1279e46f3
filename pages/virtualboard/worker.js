// The virtual board's processor: the board's VM in a worker of the page. Its files live in the
// VM's memory; every change is reported to the page, which has the program keep them.
import { runBoard } from "./vm.js";
import { OUT_SIZE } from "./shared.js";
import { loadMicroPython } from "./micropython.mjs";

const start = await new Promise((resolve) => {
  self.onmessage = (event) => resolve(event.data);
});
// The one way to the page that stays once the worker's ways out are closed.
const post = self.postMessage.bind(self);

// The browser's ways out of this worker, gone before the first program runs: the network, other
// workers, and the page (whose messages go through the one reference kept in post).
const WAYS_OUT = ["fetch", "XMLHttpRequest", "WebSocket", "WebSocketStream", "WebTransport", "EventSource",
  "Worker", "SharedWorker", "importScripts", "BroadcastChannel", "caches", "indexedDB", "navigator",
  "postMessage", "onmessage", "Request", "Response", "Headers", "MessageChannel", "MessagePort"];
function closeWaysOut() {
  for (let scope = self; scope && scope !== Object.prototype; scope = Object.getPrototypeOf(scope)) {
    for (const name of WAYS_OUT) {
      if (Object.getOwnPropertyDescriptor(scope, name)) delete scope[name];
    }
  }
}

await runBoard({
  control: start.control,
  reason: start.reason,
  firmware: "virtual",
  loadMicroPython,
  url: new URL("micropython.wasm", import.meta.url).href,
  shims: start.shims,
  store: {
    initial: () => new Map(Object.entries(start.files)),
    current: () => null,
    changed: (changes) => post({ type: "files", changes }),
  },
  flashSize: start.flashSize,
  outputLimit: OUT_SIZE,
  post,
  closeWaysOut,
});
