// The extension's own logic with a stand-in for the editor: the configuration provider's defaults and
// refusals, the adapter it starts, the language of the units' sources, and what activation registers.
'use strict';

const assert = require('assert');
const os = require('os');
const path = require('path');
const { activateWith } = require('../src/extension');
const { makeFixtures } = require('./fixtures');
const { fakeVscode, fileUri, folderOf } = require('./fake_vscode');

function activated(options, env) {
    const vscode = fakeVscode(options);
    const context = { subscriptions: [] };
    activateWith(vscode, context, env);
    return {
        vscode,
        context,
        provider: vscode.seen.providers[0].provider,
        factory: vscode.seen.factories[0].factory,
    };
}

describe('the configuration provider', function () {
    let fx;
    before(function () { fx = makeFixtures(); });
    after(function () { fx.remove(); });

    // What the editor does with a configuration from launch.json: both steps, variables already substituted.
    function resolve(config, { settings = {}, env = { PATH: path.dirname(fx.installed) }, folder = fx.workspace } = {}) {
        const { vscode, provider } = activated({ settings }, env);
        const workspace = folder ? folderOf(folder) : undefined;
        const first = provider.resolveDebugConfiguration(workspace, config);
        return { result: provider.resolveDebugConfigurationWithSubstitutedVariables(workspace, first), errors: vscode.seen.errors };
    }

    it('fills what launch.json leaves out, as the adapter would take it', function () {
        const cases = [
            {
                what: 'zsim beside an installed adapter, the demo',
                config: { type: 'zemlo', request: 'launch', name: 'demo' },
                expected: {
                    type: 'zemlo', request: 'launch', name: 'demo', zsim: fx.installedZsim, sessions: 1, idSize: 8,
                    cwd: fx.workspace, timeout: 30000, sourceText: true,
                },
            },
            {
                what: "zsim in the build tree beside the adapter's tools/dap",
                config: { type: 'zemlo', request: 'launch', name: 'built', model: 'units.zem', sessions: 3, idSize: 4 },
                settings: { adapterPath: fx.built },
                expected: { zsim: fx.builtZsim, model: fx.model, sessions: 3, idSize: 4 },
            },
            {
                what: 'zsim on the PATH when none stands beside the adapter; relative paths from the workspace folder',
                config: {
                    type: 'zemlo', request: 'launch', name: 'path', cwd: 'sub', trace: 'jdwp.log',
                    sourceMap: { 'book.zem': 'APP.SHOP', '/abs/tax.zem': 'APP.TAX_ON' }, timeout: 500, sourceText: false,
                },
                env: { PATH: [path.dirname(fx.alone), path.dirname(fx.elsewhereZsim)].join(path.delimiter) },
                expected: {
                    zsim: fx.elsewhereZsim, cwd: path.join(fx.workspace, 'sub'), trace: path.join(fx.workspace, 'jdwp.log'),
                    sourceMap: { [path.join(fx.workspace, 'book.zem')]: 'APP.SHOP', '/abs/tax.zem': 'APP.TAX_ON' },
                    timeout: 500, sourceText: false,
                },
            },
            {
                what: 'a zsim named by its program name, found on the PATH',
                config: { type: 'zemlo', request: 'launch', name: 'named', zsim: 'zsim' },
                env: { PATH: [path.dirname(fx.alone), path.dirname(fx.elsewhereZsim)].join(path.delimiter) },
                expected: { zsim: fx.elsewhereZsim },
            },
            {
                what: 'another debuggee: no zsim settings added',
                config: { type: 'zemlo', request: 'launch', name: 'jvm', command: ['java', '-agentlib:jdwp=address=127.0.0.1:{port}'] },
                env: { PATH: path.dirname(fx.alone) },
                absent: ['zsim', 'sessions', 'idSize'],
                expected: { command: ['java', '-agentlib:jdwp=address=127.0.0.1:{port}'], cwd: fx.workspace },
            },
            {
                what: 'Run Without Debugging outweighs a stop at the start',
                config: { type: 'zemlo', request: 'launch', name: 'run', noDebug: true, stopOnEntry: true },
                absent: ['stopOnEntry'],
                expected: { noDebug: true },
            },
            {
                what: 'no workspace folder: no cwd of its own',
                config: { type: 'zemlo', request: 'launch', name: 'alone', model: fx.model },
                folder: null,
                absent: ['cwd'],
                expected: { model: fx.model },
            },
            {
                what: 'attach to a debuggee that listens: loopback unless told',
                config: { type: 'zemlo', request: 'attach', name: 'port', port: 5005 },
                absent: ['cwd', 'zsim'],
                expected: { address: '127.0.0.1', port: 5005, timeout: 30000, sourceText: true },
            },
            {
                what: 'attach by waiting for the server',
                config: { type: 'zemlo', request: 'attach', name: 'wait', listen: '0.0.0.0:4000' },
                absent: ['address', 'port'],
                expected: { listen: '0.0.0.0:4000' },
            },
        ];
        for (const { what, config, expected, absent = [], ...options } of cases) {
            const { result, errors } = resolve(config, options);
            assert.deepStrictEqual(errors, [], what);
            for (const [name, value] of Object.entries(expected)) assert.deepStrictEqual(result[name], value, `${what}: ${name}`);
            for (const name of absent) assert.ok(!(name in result), `${what}: ${name} is ${result[name]}`);
        }
    });

    it('refuses settings that contradict each other or name what is not there, in one sentence', function () {
        const launch = (settings) => ({ type: 'zemlo', request: 'launch', name: 'l', ...settings });
        const attach = (settings) => ({ type: 'zemlo', request: 'attach', name: 'a', ...settings });
        const cases = [
            [launch({ model: 'units.zem', command: ['java', '{port}'] }), /^command starts a debuggee of its own, so it does not go with model \(zsim's settings\)/],
            [launch({ command: ['run', '{port}'], zsim: 'zsim', sessions: 2 }), /does not go with zsim and sessions/],
            [launch({ command: ['java', '-jar', 'server.jar'] }), /^command passes no \{port\} to the debuggee/],
            [launch({ command: [] }), /^command is a list of texts, not \[\]\.$/],
            [launch({ command: 'java -jar x' }), /^command is a list of texts/],
            [launch({ listen: '4000' }), /^listen is a setting of attach: a launch starts its debuggee/],
            [launch({ address: 'h', port: 1 }), /^address and port are settings of attach/],
            [launch({ model: 'missing.zem' }), new RegExp(`^The model file ${path.join(fx.workspace, 'missing.zem')} does not exist\\.$`)],
            [launch({ zsim: fx.plainFile }), /^zsim names .*notes\.txt, which is no program that can be run\.$/],
            [launch({ zsim: 'no-such-zsim' }), /^zsim names no-such-zsim, which is no program/],
            [launch({ sessions: 0 }), /^sessions goes from 1 to 64, not 0\.$/],
            [launch({ sessions: 65 }), /^sessions goes from 1 to 64, not 65\.$/],
            [launch({ sessions: '2' }), /^sessions is a whole number, not "2"\.$/],
            [launch({ idSize: 2 }), /^idSize is 4 or 8, not 2\.$/],
            [launch({ timeout: 0 }), /^timeout is a number of milliseconds above 0, not 0\.$/],
            [launch({ cwd: 'units.zem' }), /^cwd names .*units\.zem, which is no folder\.$/],
            [launch({ sourceMap: { 'a.zem': 3 } }), /^sourceMap is an object of texts \(file: unit\)/],
            [launch({ sourceText: 'yes' }), /^sourceText is true or false, not "yes"\.$/],
            [attach({ listen: '4000', port: 4000 }), /^listen waits for the server to connect, and port reach a debuggee that listens itself: give one or the other\.$/],
            [attach({ listen: '127.0.0.1:4000', address: '127.0.0.1' }), /and address reach/],
            [attach({ listen: 'localhost' }), /^listen takes \[ADDRESS:\]PORT with a port from 0 to 65535, not "localhost"\.$/],
            [attach({ listen: '70000' }), /not "70000"/],
            [attach({}), /^An attach needs listen/],
            [attach({ address: '127.0.0.1' }), /^An attach needs listen/],
            [attach({ port: 0 }), /^port goes from 1 to 65535, not 0\.$/],
            [attach({ port: 5005, model: 'units.zem', stopOnEntry: true }), /^model and stopOnEntry are settings of launch: an attach starts no debuggee\.$/],
            [{ type: 'zemlo', request: 'run', name: 'r' }, /^request is launch or attach, not "run"\.$/],
        ];
        for (const [config, message] of cases) {
            const { result, errors } = resolve(config);
            assert.strictEqual(result, null, JSON.stringify(config));
            assert.strictEqual(errors.length, 1, JSON.stringify(config));
            assert.match(errors[0], message, JSON.stringify(config));
        }
    });

    it('refuses a launch with no zsim to be found, and any session without an adapter', function () {
        const cases = [
            [{ type: 'zemlo', request: 'launch', name: 'l' }, { env: { PATH: path.dirname(fx.alone) } },
                new RegExp(`^zsim was not found beside ${fx.alone} nor on the PATH: set zsim to the program, or command to another debuggee's command line\\.$`)],
            [{ type: 'zemlo', request: 'attach', name: 'a', port: 5005 }, { env: { PATH: '' } },
                /^zjdwp-dap was not found on the PATH: install zjdwp \(cmake --install puts it in bin\/\) or set zjdwp\.adapterPath to the program\.$/],
            [{ type: 'zemlo', request: 'attach', name: 'a', port: 5005 }, { settings: { adapterPath: fx.plainFile } },
                /^The setting zjdwp\.adapterPath names .*notes\.txt, which is no program that can be run\.$/],
            [{ type: 'zemlo', request: 'attach', name: 'a', port: 5005 }, { settings: { adapterPath: 'bin/zjdwp-dap' }, folder: null },
                /^The setting zjdwp\.adapterPath \(bin\/zjdwp-dap\) is a relative path, and no workspace folder is open/],
        ];
        for (const [config, options, message] of cases) {
            const { result, errors } = resolve(config, options);
            assert.strictEqual(result, null);
            assert.deepStrictEqual(errors.length, 1);
            assert.match(errors[0], message);
        }
    });

    it('debugs the open model file, or else the demo, when there is no launch.json', function () {
        const env = { PATH: path.dirname(fx.installed) };
        const cases = [
            [{ languageId: 'zemlo', uri: fileUri(fx.model) }, { name: 'zsim: units.zem', model: fx.model }],
            [{ languageId: 'zemlo', uri: { scheme: 'untitled', fsPath: 'Untitled-1', query: '' } }, { name: 'zsim: the shop demo' }],
            [{ languageId: 'plaintext', uri: fileUri(fx.plainFile) }, { name: 'zsim: the shop demo' }],
            [undefined, { name: 'zsim: the shop demo' }],
        ];
        for (const [editor, expected] of cases) {
            const { provider } = activated({ editor }, env);
            const config = provider.resolveDebugConfiguration(folderOf(fx.workspace), {});
            assert.deepStrictEqual(config, { type: 'zemlo', request: 'launch', ...expected });
        }
        // A configuration of its own is kept as it is, named when it has no name.
        const { provider } = activated({}, env);
        assert.deepStrictEqual(provider.resolveDebugConfiguration(undefined, { type: 'zemlo', request: 'attach', port: 1 }),
            { type: 'zemlo', name: 'Zemlo attach', request: 'attach', port: 1 });
    });
});

describe('the adapter descriptor', function () {
    let fx;
    before(function () { fx = makeFixtures(); });
    after(function () { fx.remove(); });

    it('starts zjdwp-dap --stdio in the workspace folder, from the setting or else the PATH', function () {
        const home = path.relative(os.homedir(), fx.built);
        const cases = [
            ['on the PATH', {}, { PATH: ['/nonexistent', path.dirname(fx.installed)].join(path.delimiter) }, fx.installed],
            ['an absolute setting before the PATH', { adapterPath: fx.built }, { PATH: path.dirname(fx.installed) }, fx.built],
            ['a setting from the workspace folder', { adapterPath: path.relative(fx.workspace, fx.alone) }, { PATH: '' }, fx.alone],
            ['a setting from the home folder', { adapterPath: `~/${home}` }, { PATH: '' }, fx.built],
            ['an empty setting means the PATH', { adapterPath: '  ' }, { PATH: path.dirname(fx.alone) }, fx.alone],
        ];
        if (home.startsWith('..')) cases.splice(3, 1);  // the fixtures are not under the home folder here
        for (const [what, settings, env, expected] of cases) {
            const { vscode, factory } = activated({ settings }, env);
            const descriptor = factory.createDebugAdapterDescriptor({ type: 'zemlo', workspaceFolder: folderOf(fx.workspace) });
            assert.ok(descriptor instanceof vscode.DebugAdapterExecutable, what);
            assert.deepStrictEqual([descriptor.command, descriptor.args, descriptor.options],
                [expected, ['--stdio'], { cwd: fx.workspace }], what);
            assert.ok(vscode.seen.sections.every((section) => section === 'zjdwp'), what);
        }
        const { factory } = activated({}, { PATH: path.dirname(fx.installed) });
        const descriptor = factory.createDebugAdapterDescriptor({ type: 'zemlo' });
        assert.deepStrictEqual([descriptor.command, descriptor.options], [fx.installed, undefined]);
    });

    it('says what to do when there is no adapter to start', function () {
        const cases = [
            [{}, { PATH: path.dirname(fx.elsewhereZsim) }, /^zjdwp-dap was not found on the PATH/],
            [{}, {}, /^zjdwp-dap was not found on the PATH/],
            [{ adapterPath: path.join(fx.root, 'nothing') }, { PATH: path.dirname(fx.installed) }, /names .*nothing, which is no program/],
            [{ adapterPath: fx.workspace }, { PATH: path.dirname(fx.installed) }, /names .*workspace, which is no program/],
        ];
        for (const [settings, env, message] of cases) {
            const { factory } = activated({ settings }, env);
            assert.throws(() => factory.createDebugAdapterDescriptor({ type: 'zemlo', workspaceFolder: folderOf(fx.workspace) }),
                (error) => message.test(error.message));
        }
    });
});

describe('activation', function () {
    it('registers the provider and the adapter factory for zemlo, and lets them go with the extension', function () {
        const { vscode, context } = activated({}, { PATH: '' });
        assert.deepStrictEqual(vscode.seen.providers.map((p) => p.type), ['zemlo']);
        assert.deepStrictEqual(vscode.seen.factories.map((f) => f.type), ['zemlo']);
        assert.strictEqual(context.subscriptions.length, 5);
        assert.ok(context.subscriptions.every((s) => typeof s.dispose === 'function'));
    });

    it("gives the language zemlo to the units' text of a Zemlo session, and to nothing else", function () {
        const { vscode } = activated({}, { PATH: '' });
        const ours = { id: 'a1', type: 'zemlo' };
        const other = { id: 'b2', type: 'node' };
        vscode.startSession(ours);
        vscode.startSession(other);
        const debugDocument = (session, languageId = 'plaintext') => ({
            languageId, uri: { scheme: 'debug', path: 'APP.SHOP', fsPath: 'APP.SHOP', query: `session=${session}&ref=5` },
        });
        const unit = debugDocument('a1');
        for (const document of [unit, debugDocument('b2'), debugDocument('a1', 'zemlo'),
            { languageId: 'plaintext', uri: fileUri('/x/APP.SHOP') }]) {
            vscode.openDocument(document);
        }
        vscode.terminateSession(ours);
        vscode.openDocument(debugDocument('a1'));
        assert.deepStrictEqual(vscode.seen.languages, [{ document: unit, languageId: 'zemlo' }]);
    });
});
