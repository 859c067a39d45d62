// The extension's manifest against what the adapter takes (the README's table of launch and attach
// settings), the configurations it offers, and the files its .vsix holds.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

const HERE = path.join(__dirname, '..');
const MANIFEST = JSON.parse(fs.readFileSync(path.join(HERE, 'package.json'), 'utf8'));
const README = fs.readFileSync(path.join(HERE, '..', '..', 'README.md'), 'utf8');
const DEBUGGER = MANIFEST.contributes.debuggers.find((d) => d.type === 'zemlo');
const SCHEMA = { launch: DEBUGGER.configurationAttributes.launch.properties, attach: DEBUGGER.configurationAttributes.attach.properties };

// The rows of the README's table of the adapter's settings: each setting's names, requests and default.
function readmeSettings() {
    const lines = README.split('\n');
    const start = lines.findIndex((line) => /^\| setting \| request \| meaning \| default \|$/.test(line));
    assert.ok(start >= 0, "the README's table of launch and attach settings is not found");
    const rows = [];
    for (const line of lines.slice(start + 2)) {
        if (!line.startsWith('|')) break;
        const [names, request, , fallback] = line.split('|').slice(1).map((cell) => cell.trim());
        rows.push({
            names: [...names.matchAll(/`(\w+)`/g)].map((m) => m[1]),
            requests: request === 'both' ? ['launch', 'attach'] : [request],
            fallback,
        });
    }
    return rows;
}

// The configurations of the README's launch.json example.
function readmeConfigurations() {
    const found = /```json\n(\{\n {2}"version": "0\.2\.0",[\s\S]*?)```/.exec(README);
    assert.ok(found, "the README's launch.json example is not found");
    return JSON.parse(found[1]).configurations;
}

function assertKnown(config, what) {
    const schema = SCHEMA[config.request];
    assert.ok(schema, `${what}: request ${config.request}`);
    for (const name of Object.keys(config)) {
        if (['type', 'request', 'name'].includes(name)) continue;
        assert.ok(name in schema, `${what}: ${name} is no ${config.request} setting of the schema`);
    }
}

describe('the extension manifest', function () {
    it('describes every setting the adapter takes, for the requests that take it, with its default', function () {
        const rows = readmeSettings();
        assert.ok(rows.length >= 10, `only ${rows.length} settings read from the README`);
        for (const { names, requests, fallback } of rows) {
            names.forEach((name, index) => {
                for (const request of ['launch', 'attach']) {
                    const property = SCHEMA[request][name];
                    assert.strictEqual(Boolean(property), requests.includes(request), `${name} in ${request}`);
                    if (!property) continue;
                    assert.ok(property.markdownDescription.length > 20, `${name} has no description`);
                    // A plain default of the README (a number, true, an address) is the schema's too: one for
                    // each name, or one for the first (`address`, `port` | 127.0.0.1).
                    const parts = fallback.split(',').map((part) => part.trim());
                    const plain = parts.length === names.length ? parts[index] : (index === 0 ? fallback : '');
                    if (/^(\d+|true|false|127\.0\.0\.1)$/.test(plain)) assert.strictEqual(String(property.default), plain, name);
                }
            });
        }
        const expected = { noDebug: ['launch'], stopOnEntry: ['launch'], trace: ['launch', 'attach'] };
        for (const [name, requests] of Object.entries(expected)) {
            for (const request of requests) assert.ok(SCHEMA[request][name].markdownDescription, `${name} in ${request}`);
        }
        assert.match(SCHEMA.launch.trace.markdownDescription, /trace of the JDWP connection/);
        assert.match(SCHEMA.launch.stopOnEntry.markdownDescription, /first line/);
        assert.match(SCHEMA.launch.noDebug.markdownDescription, /without debugging/);
    });

    it("offers configurations that use only the schema's settings, the README's among them", function () {
        DEBUGGER.initialConfigurations.forEach((config) => assertKnown(config, `initial ${config.name}`));
        DEBUGGER.configurationSnippets.forEach((snippet) => assertKnown(snippet.body, `snippet ${snippet.label}`));
        readmeConfigurations().forEach((config) => assertKnown(config, `README ${config.name}`));
        const requests = DEBUGGER.configurationSnippets.map((snippet) => snippet.body.request);
        assert.ok(requests.includes('launch') && requests.includes('attach'));
    });

    it('contributes the debugger, the language with its grammar, breakpoints in it and the adapter setting', function () {
        const { contributes } = MANIFEST;
        assert.deepStrictEqual(contributes.languages.map((l) => [l.id, l.extensions]), [['zemlo', ['.zem']]]);
        assert.deepStrictEqual(contributes.breakpoints, [{ language: 'zemlo' }]);
        assert.deepStrictEqual(contributes.grammars.map((g) => [g.language, g.scopeName]), [['zemlo', 'source.zemlo']]);
        for (const file of [contributes.grammars[0].path, contributes.languages[0].configuration, MANIFEST.main]) {
            assert.ok(fs.existsSync(path.join(HERE, file)), file);
        }
        const language = JSON.parse(fs.readFileSync(path.join(HERE, contributes.languages[0].configuration), 'utf8'));
        assert.deepStrictEqual([language.comments.lineComment, language.brackets], ['#', [['{', '}'], ['(', ')']]]);
        assert.strictEqual(contributes.configuration.properties['zjdwp.adapterPath'].type, 'string');
        assert.ok(MANIFEST.activationEvents.includes('onDebugResolve:zemlo'));
    });

    it('packages the code, the grammar and the language settings, and no test or node module', function () {
        const listed = childProcess.execFileSync(process.execPath,
            [require.resolve('@vscode/vsce/vsce'), 'ls', '--no-dependencies'], { cwd: HERE, encoding: 'utf8' })
            .split('\n').filter(Boolean).sort();
        assert.deepStrictEqual(listed, ['README.md', 'language-configuration.json', 'package.json',
            ...fs.readdirSync(path.join(HERE, 'src')).map((file) => `src/${file}`), 'syntaxes/zemlo.tmLanguage.json'].sort());
    });
});
