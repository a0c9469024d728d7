// The reference for the code highlighting: the same highlight.js version (node_modules, pinned by
// package-lock.json) under Node highlights the same 200 lines of Swift and of C++ with the same
// options as the wrapper. Prints one JSON object: per language, the median milliseconds of one
// warm highlight over five runs of 50.
//
// Usage: node highlightReference.mjs

import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const hljs = require('highlight.js');
const here = dirname(fileURLToPath(import.meta.url));

const samples = { swift: 'cart.swift', cpp: 'cart.cpp' };
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const result = {};
for (const [language, file] of Object.entries(samples)) {
  // The sample file's lines, repeated to 200 lines (as HighlightBenchmark does).
  const block = readFileSync(join(here, 'samples', file), 'utf8').split('\n').slice(0, -1);
  let lines = [];
  while (lines.length < 200) lines = lines.concat(block);
  const code = lines.slice(0, 200).join('\n') + '\n';
  for (let i = 0; i < 20; i++) hljs.highlight(code, { language, ignoreIllegals: true });
  const runs = [];
  for (let run = 0; run < 5; run++) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < 50; i++) hljs.highlight(code, { language, ignoreIllegals: true });
    runs.push(Number(process.hrtime.bigint() - start) / 1e6 / 50);
  }
  result[language] = median(runs);
}
console.log(JSON.stringify(result));
