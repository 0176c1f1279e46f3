// Getting around the content, through the program when it is there:
//   header.top           gets a switch to the same page in the other language
//   data-home, data-back links that go home or back
//   data-lessons         the lesson list read from lessons.json; data-folder is the folder of
//                        the lesson pages, data-level-from-query keeps only the level in ?gcode=
//   data-account         who is signed in (?user_id=), hidden in the free version (?free=1)
//   data-version         the program's name and version (empty outside the program)
//   data-country         on a button with data-language: choose country and language
//   data-login           a sign-in form (accounts live on the learning platform)
//   data-without-account a link home that also remembers to go on without an account
//   data-command         a button that sends the message of that Code, with the member "ID"
//                        from data-id when it has one (the block set of a block lesson)
"use strict";

(() => {
  const T = VemtoTexts.section("Lesson");
  const { el, button, messageLine, command, hasApp } = Vemto;
  const CODE = VemtoTexts.code;
  // The content root, where the Select folder is; this script lives in its common/js folder.
  const ROOT = document.currentScript.src.replace(/common\/js\/navigation\.js(\?.*)?$/, "");

  function goHome(event) {
    if (!hasApp()) return;
    event.preventDefault();
    command({ Code: "GoHome" });
  }

  function goBack(event) {
    event.preventDefault();
    if (hasApp()) command({ Code: "GoBack" });
    else history.back();
  }

  // The same page in the other language, and the country that goes with that language.
  const COUNTERPARTS = [
    [/\/English(-Toru)?\//, "/Korean$1/", "Korea", "Korean"],
    [/\/Korean(-Toru)?\//, "/English$1/", "AWS", "English"],
    [/\/(login|list)-AWS\.html/, "/$1-Korea.html", "Korea", "Korean"],
    [/\/(login|list)-Korea\.html/, "/$1-AWS.html", "AWS", "English"],
    [/\/connect_English\.html/, "/connect_Korean.html", "Korea", "Korean"],
    [/\/connect_Korean\.html/, "/connect_English.html", "AWS", "English"],
  ];

  function addLanguageSwitch(header) {
    const match = COUNTERPARTS.find(([pattern]) => pattern.test(location.pathname));
    if (!match) return;
    const [pattern, replacement, country, language] = match;
    const url = new URL(location.href);
    url.pathname = url.pathname.replace(pattern, replacement);
    header.append(el("a", {
      class: "language-switch", href: url.href, lang: CODE === "ko" ? "en" : "ko",
      onclick: (event) => {
        if (command({ Code: "SetCountry", Country: country, Language: language, URL: url.href })) {
          event.preventDefault();
        }
      },
    }, T.otherLanguage));
  }

  // Reads a JSON file of the Select folder: through the program when it is there (its
  // loader looks in that folder), else by a plain request beside this script's content root.
  function loadJson(name) {
    if (hasApp()) {
      return new Promise((resolve) => resolve(JSON.parse(App.load("./" + name))));
    }
    return fetch(ROOT + "VemtoCode/Select/" + name).then((response) => response.json());
  }

  function query(name) {
    return new URLSearchParams(location.search).get(name) || "";
  }

  function lessonItem(lesson, folder) {
    return el("li", {},
      el("a", { href: folder + lesson.page + ".html" }, lesson.title[CODE]),
      el("span", { class: "summary" }, lesson.summary[CODE]));
  }

  function buildLessons(list) {
    const folder = list.dataset.folder || "";
    loadJson("lessons.json").then((data) => {
      let levels = data.levels;
      if (list.hasAttribute("data-level-from-query")) {
        const chosen = levels.filter((level) => level.level === query("gcode"));
        if (chosen.length) levels = chosen;
        else list.append(el("p", { class: "hint" }, T.otherLevel));
      }
      for (const level of levels) {
        list.append(
          el("h3", {}, T.level + " " + level.level + " · " + level.title[CODE]),
          el("ol", { class: "lessons" }, ...level.lessons.map((lesson) => lessonItem(lesson, folder))));
      }
    }).catch(() => list.append(el("p", { class: "hint" }, T.noLessons)));
  }

  function buildAccount(box) {
    if (query("free") === "1") {
      box.hidden = true;
      return;
    }
    const user = query("user_id");
    if (user) {
      box.append(T.signedIn + " ", el("strong", {}, user), " ",
        button(T.signOut, () => hasApp() && App.logout(), "quiet"));
    } else {
      box.append(T.notSignedIn + " ", el("a", { href: box.dataset.login }, T.signIn));
    }
  }

  function buildVersion(box) {
    const version = hasApp() ? App.GetString("program.version") : "";
    box.textContent = version ? "VemtoCODE " + version : "";
  }

  function chooseCountry(event) {
    const choice = event.currentTarget.dataset;
    if (!command({ Code: "SetCountry", Country: choice.country, Language: choice.language })) {
      location.href = "login-" + choice.country + ".html";
    }
  }

  function buildLogin(form) {
    const message = messageLine("form-message");
    form.append(message.node);
    form.addEventListener("submit", (event) => {
      event.preventDefault();
      message.say(T.loginOffline, "error");
    });
  }

  function start() {
    document.querySelectorAll("header.top").forEach(addLanguageSwitch);
    document.querySelectorAll("[data-lessons]").forEach(buildLessons);
    document.querySelectorAll("[data-account]").forEach(buildAccount);
    document.querySelectorAll("[data-version]").forEach(buildVersion);
    document.querySelectorAll("[data-country]").forEach((b) => b.addEventListener("click", chooseCountry));
    document.querySelectorAll("[data-login]").forEach(buildLogin);
    document.querySelectorAll("[data-without-account]").forEach((a) => a.addEventListener("click", (event) => {
      if (command({ Code: "SetAccount", Account: "none" })) goHome(event);
    }));
    document.querySelectorAll("[data-home]").forEach((a) => a.addEventListener("click", goHome));
    document.querySelectorAll("[data-back]").forEach((a) => a.addEventListener("click", goBack));
    document.querySelectorAll("[data-command]").forEach((b) => b.addEventListener("click",
      () => command(b.dataset.id ? { Code: b.dataset.command, ID: b.dataset.id } : { Code: b.dataset.command })));
  }

  document.addEventListener("DOMContentLoaded", start);

  Object.assign(Vemto, { loadJson });
})();
