// Writes, at build time, what the wrapper must know of each highlight.js grammar before it loads
// it: the aliases it answers to, the languages it highlights parts of its code in, and whether it
// picks such a language among all of them. With that the wrapper loads a grammar only when a call
// names it, and every grammar that call can reach. The grammars are listed in the order the
// package's index registers them, which settles an alias two grammars claim and the order in which
// highlight.js tries grammars when it detects a language among all.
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

// The ".js.js" files are the same grammars again, as ES modules.
const files = readdirSync(join(packageFolder, 'lib', 'languages'))
  .filter((file) => file.endsWith('.js') && !file.endsWith('.js.js'))
  .map((file) => file.slice(0, -'.js'.length));
const registered = require('./lib/index.js').listLanguages();
if ([...registered].sort().join() !== [...files].sort().join()) {
  throw new Error('the package index does not register exactly the grammars of lib/languages');
}
const grammars = registered.map((name) => {
  const grammar = require(`./lib/languages/${name}.js`)(hljs);
  // highlight.js keeps aliases in lower case.
  const aliases = [].concat(grammar.aliases || []).map((alias) => alias.toLowerCase());
  return { name, aliases, ...subLanguagesOf(grammar) };
});
writeFileSync(output, JSON.stringify(grammars));
