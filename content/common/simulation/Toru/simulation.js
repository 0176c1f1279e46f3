// Draws the Toru board and keeps its picture in step with the board's "RunJS" events; the
// functions are listed at the top of index.html.
"use strict";

(() => {
  const NS = "http://www.w3.org/2000/svg";
  const T = VemtoTexts.section("Simulation");
  // The two pin rows of the board, left to right; numbers are GPIO pins.
  const TOP = ["3V3", "GND", 15, 2, 4, 16, 17, 5, 18, 19, 21, 3, 1, 22, 23];
  const BOTTOM = ["VIN", "GND", 13, 12, 14, 27, 26, 25, 33, 32, 35, 34, 39, 36, "EN"];
  const BOARD_LED_PIN = 2;
  // The BOOT button pulls GPIO 0 low while it is held; a program on the virtual board reads it
  // with machine.Pin(0, machine.Pin.IN).
  const BUTTON_PIN = 0;
  const LED_SLOTS = 8;
  const FULL_DUTY = 1023;

  const svg = document.getElementById("board");
  const pins = new Map();
  const leds = new Map();
  const levels = new Map();
  const brightness = new Map();

  function add(parent, tag, attributes, text) {
    const node = document.createElementNS(NS, tag);
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    if (text !== undefined) node.textContent = text;
    parent.appendChild(node);
    return node;
  }

  function drawRow(names, pinY, labelY) {
    names.forEach((name, index) => {
      const x = 48 + index * 22;
      const circle = add(svg, "circle", { class: "pin", cx: x, cy: pinY, r: 6 });
      add(svg, "text", { class: "pin-label", x, y: labelY }, String(name));
      if (typeof name === "number") pins.set(name, circle);
    });
  }

  function drawBoard() {
    add(svg, "rect", { class: "pcb", x: 20, y: 20, width: 360, height: 150, rx: 8 });
    add(svg, "rect", { class: "usb", x: 6, y: 78, width: 28, height: 36, rx: 3 });
    add(svg, "rect", { class: "module", x: 160, y: 62, width: 150, height: 70, rx: 4 });
    add(svg, "text", { class: "module-label", x: 235, y: 101, "text-anchor": "middle" }, "ESP32");
    add(svg, "circle", { cx: 70, cy: 116, r: 4, fill: "#ff3b30" });
    add(svg, "text", { class: "board-led-label", x: 80, y: 119, "text-anchor": "start" }, "PWR");
    drawRow(TOP, 34, 50);
    drawRow(BOTTOM, 156, 144);
    leds.set(BOARD_LED_PIN, add(svg, "circle", { class: "led-body led-off", cx: 70, cy: 88, r: 8 }));
    add(svg, "text", { class: "board-led-label", x: 82, y: 91, "text-anchor": "start" }, "LED 2");
    drawButton();
    add(svg, "text", { id: "hint", class: "hint", x: 200, y: 236 }, T.hint);
  }

  // Pressing tells the program, which has the virtual board's pin follow; a real board's
  // button is on the board, so there the picture's button changes nothing.
  function drawButton() {
    const group = add(svg, "g", { id: "boot-button", class: "button", role: "button", tabindex: "0",
      "aria-label": "BOOT (GPIO " + BUTTON_PIN + ")" });
    add(group, "rect", { class: "button-base", x: 110, y: 98, width: 30, height: 30, rx: 3 });
    add(group, "circle", { class: "button-cap", cx: 125, cy: 113, r: 9 });
    add(svg, "text", { class: "board-led-label", x: 125, y: 92 }, "BOOT");
    const press = (pressed) => {
      if (group.classList.contains("pressed") === pressed) return;
      group.classList.toggle("pressed", pressed);
      if (typeof App !== "undefined") App.run_cmd("Code=VirtualButton/Pressed=" + (pressed ? "1" : "0"));
    };
    group.addEventListener("pointerdown", (event) => { group.setPointerCapture(event.pointerId); press(true); });
    group.addEventListener("pointerup", () => press(false));
    group.addEventListener("pointercancel", () => press(false));
    group.addEventListener("keydown", (event) => { if (event.key === " " || event.key === "Enter") press(true); });
    group.addEventListener("keyup", () => press(false));
  }

  // The LED of a pin other than 2 stands below the board once the program uses it.
  function ledOf(pin) {
    if (leds.has(pin)) return leds.get(pin);
    const slot = leds.size - 1;
    if (slot >= LED_SLOTS) return null;
    const x = 44 + slot * 45;
    add(svg, "line", { x1: x - 4, y1: 236, x2: x - 4, y2: 252, stroke: "#888", "stroke-width": 2 });
    add(svg, "line", { x1: x + 4, y1: 236, x2: x + 4, y2: 248, stroke: "#888", "stroke-width": 2 });
    const body = add(svg, "circle", { class: "led-body led-off", cx: x, cy: 222, r: 13 });
    add(svg, "text", { class: "led-label", x, y: 270 }, "GPIO " + pin);
    leds.set(pin, body);
    return body;
  }

  function paintLed(pin) {
    const body = pin === BOARD_LED_PIN ? leds.get(pin) : ledOf(pin);
    if (!body) return;
    const level = brightness.get(pin) || 0;
    const colour = pin === BOARD_LED_PIN ? "#3d8bff" : "#ff3b30";
    if (level > 0) {
      body.setAttribute("class", "led-body");
      body.setAttribute("fill", colour);
      body.setAttribute("fill-opacity", String(0.25 + 0.75 * level));
      body.style.filter = "drop-shadow(0 0 " + Math.round(2 + 8 * level) + "px " + colour + ")";
    } else {
      body.setAttribute("class", "led-body led-off");
      body.removeAttribute("fill");
      body.removeAttribute("fill-opacity");
      body.style.filter = "";
    }
  }

  function paintPin(pin) {
    const circle = pins.get(pin);
    if (circle) circle.setAttribute("class", levels.get(pin) ? "pin high" : "pin");
  }

  function started() {
    const hint = document.getElementById("hint");
    if (hint) hint.remove();
  }

  function setPin(pin, value) {
    started();
    levels.set(pin, value ? 1 : 0);
    paintPin(pin);
    if (pin === BOARD_LED_PIN) {
      brightness.set(pin, value ? 1 : 0);
      paintLed(pin);
    }
  }

  const VemtoSim = {
    led(pin, value) {
      started();
      levels.set(pin, value ? 1 : 0);
      brightness.set(pin, value ? 1 : 0);
      paintPin(pin);
      paintLed(pin);
    },
    pin: setPin,
    pwm(pin, duty) {
      started();
      const share = Math.max(0, Math.min(FULL_DUTY, Number(duty) || 0)) / FULL_DUTY;
      levels.set(pin, share > 0 ? 1 : 0);
      brightness.set(pin, share);
      paintPin(pin);
      paintLed(pin);
    },
    reset() {
      for (const pin of new Set([...levels.keys(), ...brightness.keys()])) {
        levels.set(pin, 0);
        brightness.set(pin, 0);
        paintPin(pin);
        if (leds.has(pin)) paintLed(pin);
      }
    },
    state(pin) {
      return { level: levels.get(pin) || 0, brightness: brightness.get(pin) || 0, led: leds.has(pin) };
    },
  };

  drawBoard();
  window.VemtoSim = VemtoSim;
})();
