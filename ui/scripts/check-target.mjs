// Fails when a built script or style sheet uses syntax that Chromium 102 (Qt 6.4's engine) lacks,
// and when the build leaves anything besides the page's fixed set of files.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { parse } from "acorn";
import postcss from "postcss";

const dir = process.argv[2] ?? "dist";

// ES2022 is the newest edition whose syntax Chromium 102 runs in full.
const SCRIPT_EDITION = 2022;

// CSS that Chromium 102 does not understand, by what it looks like in a minified sheet.
const CSS_FEATURES = [
  [/:has\(/, ":has() (Chromium 105)"],
  [/(^|[^-\w])(color-mix|oklch|oklab|lab|lch|light-dark)\(/, "a colour function newer than Chromium 102"],
  [/\d(dvh|svh|lvh|dvw|svw|lvw|cqw|cqh|cqi|cqb|cqmin|cqmax)\b/, "viewport or container units (Chromium 108)"],
  [/text-wrap\s*:/, "text-wrap (Chromium 114)"],
];
const AT_RULES = new Set(["container", "scope", "starting-style", "position-try", "view-transition"]);

function files(root) {
  return readdirSync(root, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? files(join(root, entry.name)) : [join(root, entry.name)],
  );
}

const problems = [];
const all = files(dir).map((file) => relative(dir, file));
const allowed = /^(index\.html|assets\/index\.(js|css)|assets\/[\w-]+\.(woff2|png))$/;
for (const file of all) {
  if (!allowed.test(file)) problems.push(`${file}: not one of the page's files`);
}
if (all.filter((file) => file.endsWith(".js")).length !== 1) problems.push("expected exactly one script");
if (all.filter((file) => file.endsWith(".css")).length !== 1) problems.push("expected exactly one style sheet");

for (const file of all.filter((name) => name.endsWith(".js"))) {
  try {
    parse(readFileSync(join(dir, file), "utf8"), { ecmaVersion: SCRIPT_EDITION, sourceType: "module" });
  } catch (error) {
    problems.push(`${file}: syntax newer than ES${SCRIPT_EDITION}: ${error.message}`);
  }
}

for (const file of all.filter((name) => name.endsWith(".css"))) {
  const root = postcss.parse(readFileSync(join(dir, file), "utf8"));
  root.walkRules((rule) => {
    if (rule.parent?.type === "rule") problems.push(`${file}: nested rule "${rule.selector}"`);
    for (const [pattern, what] of CSS_FEATURES) {
      if (pattern.test(rule.selector)) problems.push(`${file}: ${what} in "${rule.selector}"`);
    }
  });
  root.walkDecls((decl) => {
    const text = `${decl.prop}: ${decl.value}`;
    for (const [pattern, what] of CSS_FEATURES) {
      if (pattern.test(text)) problems.push(`${file}: ${what} in "${text}"`);
    }
  });
  root.walkAtRules((atRule) => {
    if (AT_RULES.has(atRule.name)) problems.push(`${file}: @${atRule.name}`);
    if (atRule.parent?.type === "rule") problems.push(`${file}: @${atRule.name} nested in a rule`);
  });
}

if (problems.length) {
  console.error(`check-target: ${dir} is not fit for Chromium 102:\n  ${problems.join("\n  ")}`);
  process.exit(1);
}
console.log(`check-target: ${all.length} files in ${dir} fit Chromium 102`);
