// The building blocks of what the page helpers add to a page: elements, buttons and the
// message lines that say what an action did.
"use strict";

(() => {
  // Builds an element with attributes and children in one call.
  function el(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) {
      if (name.startsWith("on")) node.addEventListener(name.slice(2), value);
      else node.setAttribute(name, value);
    }
    node.append(...children);
    return node;
  }

  function button(label, onClick, kind) {
    return el("button", { type: "button", class: kind || "", onclick: onClick }, label);
  }

  // A line that tells what an action did; it stays until the next message replaces it.
  // kind is "" (news), "busy", "ok" or "error"; extra holds buttons offered with the message.
  function messageLine(className) {
    const line = el("p", { class: "message " + className, role: "status", "aria-live": "polite" });
    line.hidden = true;
    const message = {
      node: line,
      // Set by the caller after say(): what the message is about, for whoever takes it back.
      topic: "",
      say(text, kind, ...extra) {
        line.replaceChildren(el("span", {}, text), ...extra);
        line.className = "message " + className + (kind ? " " + kind : "");
        line.hidden = !text;
        message.topic = "";
      },
      clear() {
        line.replaceChildren();
        line.hidden = true;
        message.topic = "";
      },
    };
    return message;
  }

  Object.assign(Vemto, { el, button, messageLine });
})();
