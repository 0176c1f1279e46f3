// Forwarding pages. The lessons are written for the ESP32 board and live in the "-Toru"
// folders; the plain language folders, which the program opens before it knows the board,
// forward each page to the same page there, keeping the query (platform codes, user id).
// With data-to the page forwards to that address instead, relative to its own folder.
"use strict";

(() => {
  const target = document.currentScript.dataset.to;
  if (target) {
    location.replace(target);
    return;
  }
  const url = new URL(location.href);
  url.pathname = url.pathname.replace(/\/([^/]+)\/([^/]*)$/, "/$1-Toru/$2");
  location.replace(url.href);
})();
