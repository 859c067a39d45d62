// The extension against the real zjdwp-dap and zsim: the configuration the provider resolves and the
// adapter its descriptor names, started as the editor starts it, brought to a first stop in zsim's demo.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { activateWith } = require('../src/extension');
const { DapPeer, collect, finish, launchToFirstStop } = require('./dap_peer');
const { fakeVscode, fileUri, folderOf } = require('./fake_vscode');

// Set by the CTest test; the adapter is found on the PATH through a link, as an installed one is.
const ADAPTER = process.env.ZJDWP_DAP;
const ZSIM = process.env.ZJDWP_ZSIM;

describe('the extension with zjdwp-dap and zsim', function () {
    let root;
    let child;
    before(function () {
        if (!ADAPTER || !ZSIM) this.skip();
        root = fs.mkdtempSync(path.join(os.tmpdir(), 'zemlo-session-'));
        fs.mkdirSync(path.join(root, 'bin'));
        fs.symlinkSync(ADAPTER, path.join(root, 'bin', 'zjdwp-dap'));
        fs.mkdirSync(path.join(root, 'workspace'));
    });
    after(function () {
        if (root) fs.rmSync(root, { recursive: true, force: true });
    });
    afterEach(function () {
        if (child && child.exitCode === null) child.kill('SIGKILL');
        child = null;
    });

    // What the editor does between F5 and the adapter's first message: resolve the configuration in both
    // steps, ask the factory for the adapter, start it.
    function startSession(vscode, folder, config) {
        const context = { subscriptions: [] };
        activateWith(vscode, context, { PATH: path.join(root, 'bin') });
        const provider = vscode.seen.providers[0].provider;
        const resolved = provider.resolveDebugConfigurationWithSubstitutedVariables(folder,
            provider.resolveDebugConfiguration(folder, config));
        assert.deepStrictEqual(vscode.seen.errors, []);
        const descriptor = vscode.seen.factories[0].factory.createDebugAdapterDescriptor({ type: 'zemlo', workspaceFolder: folder });
        child = childProcess.spawn(descriptor.command, descriptor.args, { ...descriptor.options, stdio: 'pipe' });
        const stderr = collect(child.stderr);
        return { resolved, descriptor, peer: new DapPeer(child.stdout, child.stdin), stderr };
    }

    it("stops at a breakpoint in the demo's invoice, zsim found beside the adapter", async function () {
        const workspace = path.join(root, 'workspace');
        const vscode = fakeVscode();
        const { resolved, descriptor, peer, stderr } = startSession(vscode, folderOf(workspace), {});
        assert.strictEqual(descriptor.command, path.join(root, 'bin', 'zjdwp-dap'));
        assert.strictEqual(resolved.zsim, fs.realpathSync(ZSIM));
        // The rule from file names: a file of the workspace named after the unit holds it.
        const invoice = path.join(workspace, 'APP.INVOICE.zem');
        const { capabilities, stop, top } = await launchToFirstStop(peer, resolved, { [invoice]: [9] });
        assert.strictEqual(capabilities.supportsConfigurationDoneRequest, true);
        assert.strictEqual(stop.body.reason, 'breakpoint');
        assert.deepStrictEqual([top.name, top.line, top.source.path], ['APP.INVOICE', 9, invoice]);
        await finish(peer, child, stderr);
    });

    it("follows the README's steps: a caught exception stops the demo, then a breakpoint in a unit's text", async function () {
        const vscode = fakeVscode();
        const { resolved, peer, stderr } = startSession(vscode, folderOf(path.join(root, 'workspace')), {});
        await peer.request('initialize', { adapterID: 'zemlo', linesStartAt1: true, columnsStartAt1: true });
        const initialized = peer.event('initialized');
        const stopped = peer.event('stopped');
        await peer.request('launch', resolved);
        await initialized;
        await peer.request('setExceptionBreakpoints', { filters: ['caught'] });
        await peer.request('configurationDone');
        const stop = await stopped;
        assert.strictEqual(stop.body.reason, 'exception');
        const threadId = stop.body.threadId;
        const frames = (await peer.request('stackTrace', { threadId })).body.stackFrames;
        assert.deepStrictEqual(frames.map((frame) => frame.name), ['APP.SHOP.BOOK', 'APP.INVOICE', 'APP.DAY']);
        const scopes = (await peer.request('scopes', { frameId: frames[0].id })).body.scopes;
        const shown = {};
        for (const scope of scopes) {
            for (const v of (await peer.request('variables', { variablesReference: scope.variablesReference })).body.variables) {
                shown[v.name] = `${v.type} = ${v.value}`;
            }
        }
        assert.strictEqual(shown.CUSTOMER, 'VARCHAR2(30) = "Brian"');
        assert.strictEqual(shown.QUANTITY, 'KIV_INTEGER = 4');
        assert.ok(shown.STOCK, Object.keys(shown).join(' '));
        // The invoice's text, as the editor shows it from the call stack, and a breakpoint in its gutter.
        const invoice = frames[1].source;
        const text = (await peer.request('source', { source: invoice, sourceReference: invoice.sourceReference })).body.content;
        assert.match(text.split('\n')[14], /print " {2}refused: " & error_text\(\)/);
        const [breakpoint] = (await peer.request('setBreakpoints', { source: invoice, breakpoints: [{ line: 15 }] })).body.breakpoints;
        assert.strictEqual(breakpoint.verified, true);
        // On first to the shop's own exception, raised in its place for the invoice to catch, then to the breakpoint.
        const raised = peer.event('stopped', peer.events.length);
        await peer.request('continue', { threadId });
        assert.strictEqual((await raised).body.reason, 'exception');
        assert.match((await peer.request('exceptionInfo', { threadId })).body.exceptionId, /OUT_OF_STOCK/);
        const next = peer.event('stopped', peer.events.length);
        await peer.request('continue', { threadId });
        assert.deepStrictEqual((await next).body.hitBreakpointIds, [breakpoint.id]);
        const top = (await peer.request('stackTrace', { threadId, levels: 1 })).body.stackFrames[0];
        assert.deepStrictEqual([top.name, top.line], ['APP.INVOICE', 15]);
        await finish(peer, child, stderr);
    });

    it('runs the open model file with F5 and no launch.json, its output in the console', async function () {
        const workspace = path.join(root, 'workspace');
        const model = path.join(workspace, 'square.zem');
        fs.writeFileSync(model, [
            'function APP.SQUARE(n: NUMBER(10, 2)) -> NUMBER(20, 4) {',
            '    return n * n',
            '}',
            '',
            'block APP.MAIN {',
            '    var x: NUMBER(10, 2) = 1.5',
            '    print "square " & APP.SQUARE(x)',
            '}',
            '',
        ].join('\n'));
        const vscode = fakeVscode({ editor: { languageId: 'zemlo', uri: fileUri(model) } });
        const { resolved, peer, stderr } = startSession(vscode, folderOf(workspace), {});
        assert.strictEqual(resolved.model, model);
        const { stop, top } = await launchToFirstStop(peer, resolved, { [path.join(workspace, 'APP.SQUARE.zem')]: [2] });
        assert.deepStrictEqual([top.name, top.line], ['APP.SQUARE', 2]);
        const exited = peer.event('exited');
        await peer.request('continue', { threadId: stop.body.threadId });
        assert.strictEqual((await exited).body.exitCode, 0);
        assert.match(peer.console(), /square 2\.25/);
        await finish(peer, child, stderr);
    });
});
