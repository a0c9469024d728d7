// Writes, at build time, what the wrapper must know of each highlight.js grammar before it loads
// it: the aliases it answers to, the languages it highlights parts of its code in, and whether it
// picks such a language among all of them. With that the wrapper loads a grammar only when a call
// names it, and every grammar that call can reach.
//
// Usage: node highlightGrammars.mjs <highlight.js package folder> <output JSON file>

import { readdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { createRequire } from 'node:module';

const [packageFolder, output] = process.argv.slice(2);
const require = createRequire(resolve(packageFolder, 'package.json'));
const hljs = require('./lib/core.js');

// Every mode a grammar can enter is an object reachable from the grammar's own.
function subLanguagesOf(grammar) {
  const seen = new Set();
  const names = new Set();
  let detectsAmongAll = false;
  const visit = (mode) => {
    if (!mode || typeof mode !== 'object' || seen.has(mode)) return;
    seen.add(mode);
    if (typeof mode.subLanguage === 'string') {
      names.add(mode.subLanguage);
    } else if (Array.isArray(mode.subLanguage)) {
      // highlight.js detects an empty list's language among every registered grammar.
      if (mode.subLanguage.length === 0) detectsAmongAll = true;
      mode.subLanguage.forEach((name) => names.add(name));
    }
    Object.values(mode).forEach(visit);
  };
  visit(grammar);
  return { subLanguages: [...names].sort(), detectsAmongAll };
}

const grammars = {};
// The ".js.js" files are the same grammars again, as ES modules.
const files = readdirSync(join(packageFolder, 'lib', 'languages'))
  .filter((file) => file.endsWith('.js') && !file.endsWith('.js.js'));
for (const file of files.sort()) {
  const grammar = require(`./lib/languages/${file}`)(hljs);
  // highlight.js keeps aliases in lower case.
  const aliases = [].concat(grammar.aliases || []).map((alias) => alias.toLowerCase());
  grammars[file.slice(0, -'.js'.length)] = { aliases, ...subLanguagesOf(grammar) };
}
writeFileSync(output, JSON.stringify(grammars));
