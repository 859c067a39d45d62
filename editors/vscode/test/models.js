// The Zemlo models of the repository that zsim loads as files: the demo, the tests' .zem files, and the
// models that zsim's test sources hold and write to files for it.
'use strict';

const fs = require('fs');
const path = require('path');

const ROOT = path.join(__dirname, '..', '..', '..');
const UNIT_HEADER = /^\s*(?:procedure|function|package|trigger|block)\b/im;

function filesUnder(folder, suffix) {
    const found = [];
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
        const file = path.join(folder, entry.name);
        if (entry.isDirectory() && entry.name !== 'node_modules') found.push(...filesUnder(file, suffix));
        else if (entry.isFile() && entry.name.endsWith(suffix)) found.push(file);
    }
    return found.sort();
}

// The text of a run of C++ string literals, "a\n" "b", as the compiler joins them.
function joinLiterals(source) {
    let text = '';
    for (const [, body] of source.matchAll(/"((?:[^"\\\n]|\\.)*)"/g)) {
        text += body.replace(/\\(x[0-9a-fA-F]{2}|.)/g, (escape, what) => {
            if (what[0] === 'x') return String.fromCharCode(parseInt(what.slice(1), 16));
            return { n: '\n', t: '\t', r: '\r', 0: '\0' }[what] ?? what;
        });
    }
    return text;
}

const LITERALS = String.raw`((?:\s*"(?:[^"\\\n]|\\.)*")+)`;
// Where a test source holds a model that becomes a file for zsim: a named constant (const char kX[] = "..."
// "...";, const std::string kX = ...;), a model option (options.model = "...";), a model file written
// (ModelFile("x.zem", "...")), and raw strings R"(...)"; each kept where it holds a unit.
const MODEL_PLACES = [
    new RegExp(String.raw`const\s+(?:char\s+\w+\s*\[\]|std::string\s+\w+)\s*=${LITERALS}\s*;`, 'g'),
    new RegExp(String.raw`\bmodel\s*=${LITERALS}\s*;`, 'g'),
    new RegExp(String.raw`\bModelFile\(\s*"[^"]*"\s*,${LITERALS}\s*\)`, 'g'),
];

function modelsInSource(source) {
    const models = [];
    for (const place of MODEL_PLACES) {
        for (const [, literals] of source.matchAll(place)) models.push(joinLiterals(literals));
    }
    for (const [, , body] of source.matchAll(/R"([^(\s]*)\(([\s\S]*?)\)\1"/g)) models.push(body);
    return models.filter((text) => UNIT_HEADER.test(text));
}

// Every model, as {name, text}.
function repositoryModels() {
    const models = [path.join(ROOT, 'tools', 'zsim', 'demo', 'shop.zem'), ...filesUnder(path.join(ROOT, 'tests'), '.zem')]
        .map((file) => ({ name: path.relative(ROOT, file), text: fs.readFileSync(file, 'utf8') }));
    for (const file of filesUnder(path.join(ROOT, 'tests'), '.cpp')) {
        // Other test sources hold units' text that a fake debuggee sends, in no language of zsim's.
        const source = fs.readFileSync(file, 'utf8');
        if (!/zsim/i.test(source)) continue;
        modelsInSource(source).forEach((text, index) => {
            models.push({ name: `${path.relative(ROOT, file)} (model ${index + 1})`, text });
        });
    }
    return models;
}

module.exports = { joinLiterals, modelsInSource, repositoryModels };
