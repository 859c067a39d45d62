// The grammar as the editor runs it: vscode-textmate over the Oniguruma regular expressions of
// vscode-oniguruma, each line tokenized with the state the line before left.
'use strict';

const fs = require('fs');
const path = require('path');
const oniguruma = require('vscode-oniguruma');
const textmate = require('vscode-textmate');

const GRAMMAR = path.join(__dirname, '..', 'syntaxes', 'zemlo.tmLanguage.json');

let loaded;

function loadGrammar() {
    if (!loaded) {
        const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
        const onigLib = oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength))
            .then(() => ({
                createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
                createOnigString: (text) => new oniguruma.OnigString(text),
            }));
        const registry = new textmate.Registry({
            onigLib,
            loadGrammar: async (scopeName) => (scopeName === 'source.zemlo'
                ? textmate.parseRawGrammar(fs.readFileSync(GRAMMAR, 'utf8'), GRAMMAR)
                : null),
        });
        loaded = registry.loadGrammar('source.zemlo');
    }
    return loaded;
}

// Each line of the text as its tokens: the token's text and its scopes, outermost first.
async function tokenize(text) {
    const grammar = await loadGrammar();
    let state = textmate.INITIAL;
    return text.split('\n').map((line) => {
        const result = grammar.tokenizeLine(line, state);
        state = result.ruleStack;
        return result.tokens.map((token) => ({
            text: line.substring(token.startIndex, token.endIndex),
            scopes: token.scopes,
        }));
    });
}

module.exports = { tokenize };
