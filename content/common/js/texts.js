// The interface texts of a page. They live in the program's language files beside the content
// (English.ini, Korean.ini), one section per page or part, where the program reads its own:
//   const T = VemtoTexts.section("Lesson");   T.run is "Run" on an English page
//   VemtoTexts.fill(T.saving, { name })       "{name}" places filled with the values
// The page's language is the one its address names (?language=Korean, as the program's windows
// pass it), else the one of its <html lang>, which then follows it: VemtoTexts.code is its lang
// code ("en", "ko"), VemtoTexts.language the name of its file ("English", "Korean"). Inside the
// program App reads a section; elsewhere the language file is read beside the content. A key
// the language lacks has its English text, and a text that cannot be read at all shows its key.
"use strict";

const VemtoTexts = (() => {
  // The languages a page can be in: its lang code and the name of its language file.
  const LANGUAGES = { en: "English", ko: "Korean" };
  const ENGLISH = "English";
  // The content root holds the language files; this script lives in its common/js folder.
  const ROOT = document.currentScript.src.replace(/common\/js\/texts\.js(\?.*)?$/, "");

  // The lang code of the page's language.
  function pageLanguage() {
    const named = new URLSearchParams(location.search).get("language");
    const code = Object.keys(LANGUAGES).find((key) => LANGUAGES[key] === named)
      || (document.documentElement.lang === "ko" ? "ko" : "en");
    document.documentElement.lang = code;
    return code;
  }

  const CODE = pageLanguage();
  const LANGUAGE = LANGUAGES[CODE];
  const files = Object.create(null);
  const sections = Object.create(null);

  function hasApp() {
    return typeof App === "object" && App !== null && typeof App.language_section === "function";
  }

  // The "key=value" lines of one section of an ini text, sections and keys read as the program
  // reads them: names without case, a value the text after the first "=", ";" a comment.
  function parseSection(text, name) {
    const lines = Object.create(null);
    let inside = false;
    for (const raw of text.split(/\r?\n/)) {
      const line = raw.trim();
      if (line.startsWith("[") && line.endsWith("]")) {
        inside = line.slice(1, -1).trim().toLowerCase() === name.toLowerCase();
      } else if (inside && line && !line.startsWith(";") && line.includes("=")) {
        const key = line.slice(0, line.indexOf("=")).trim();
        if (!(key in lines)) lines[key] = raw.slice(raw.indexOf("=") + 1);
      }
    }
    return lines;
  }

  // The language file's text, read once; "" where the browser may not read it (a page opened
  // from a disk outside the program).
  function fileText(language) {
    if (!(language in files)) {
      files[language] = "";
      try {
        const request = new XMLHttpRequest();
        request.open("GET", ROOT + language + ".ini", false);
        request.overrideMimeType("text/plain; charset=utf-8");
        request.send();
        if (request.status === 200 || request.status === 0) files[language] = request.responseText;
      } catch (error) {
        console.warn("VemtoTexts: " + language + ".ini cannot be read here");
      }
    }
    return files[language];
  }

  function readSection(language, name) {
    if (hasApp()) {
      try {
        const table = JSON.parse(App.language_section(language, name) || "{}");
        return table && typeof table === "object" ? table : {};
      } catch (error) {
        return {};
      }
    }
    return parseSection(fileText(language), name);
  }

  // The section in the page's language over its English, "\n" read as a line break.
  function section(name) {
    if (!(name in sections)) {
      const table = Object.create(null);
      for (const language of new Set([ENGLISH, LANGUAGE])) {
        for (const [key, value] of Object.entries(readSection(language, name))) {
          if (value || !Object.hasOwn(table, key)) table[key] = String(value).replace(/\\n/g, "\n");
        }
      }
      sections[name] = new Proxy(table, {
        get: (texts, key) => (Object.hasOwn(texts, key) || typeof key !== "string" ? texts[key] : key),
      });
    }
    return sections[name];
  }

  function fill(template, values) {
    return template.replace(/\{(\w+)\}/g, (all, name) => (name in values ? String(values[name]) : all));
  }

  return { code: CODE, language: LANGUAGE, section, fill };
})();
