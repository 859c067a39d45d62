// zjdwp-dap driven by the DAP test client against zsim, which serves unit text over command set 128: its
// demo (tools/zsim/demo/shop.zem) and the small models of models/.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const path = require('path');
const {
    ZSIM, ZSIM_COMMAND, adapterPath, childrenOf, finish, killLeftAdapter, launchAndStop, outputOf, printedPort, requestAndWait, scopesOf,
    startClient, topFrame,
} = require('./support');

// Local files that the rule from file names maps to the demo's units; nothing reads them.
const UNITS = '/nonexistent/units';
const INVOICE = path.join(UNITS, 'APP.INVOICE.zem');
const SHOP_BODY = path.join(UNITS, 'APP.SHOP.zem');
const MODELS = path.join(__dirname, '..', 'models');

function launchZsim(settings = {}) {
    return { zsim: ZSIM, ...settings };
}

describe('zjdwp-dap with zsim', function () {
    let dc;
    before(function () {
        if (!ZSIM) this.skip();
    });
    afterEach(function () {
        killLeftAdapter(dc);
        dc = null;
    });

    it('stops at a pending breakpoint and shows units as sources with their text', async function () {
        dc = await startClient();
        const verified = dc.waitForEvent('breakpoint');
        const { answers, stopped } = await launchAndStop(dc, launchZsim(), { breakpoints: [{ path: INVOICE, lines: [9] }] });
        assert.strictEqual(answers[0][0].verified, false);
        assert.strictEqual((await verified).body.breakpoint.verified, true);
        const trace = (await dc.stackTraceRequest({ threadId: stopped.body.threadId })).body;
        const [invoice, day] = trace.stackFrames;
        assert.deepStrictEqual([invoice.name, invoice.line, invoice.source.path], ['APP.INVOICE', 9, adapterPath(INVOICE)]);
        assert.deepStrictEqual([day.name, day.line, day.source.origin], ['APP.DAY', 2, 'block']);
        const text = (await dc.sourceRequest({ sourceReference: day.source.sourceReference, source: day.source }))
            .body.content;
        assert.match(text, /^block APP\.DAY \{\n {4}APP\.INVOICE\("Ada", 2, 19\.99\)\n/);
        const sources = (await dc.customRequest('loadedSources')).body.sources;
        assert.deepStrictEqual(sources.map((s) => s.name).sort(), ['APP.DAY', 'APP.INVOICE']);

        // A breakpoint in a unit already loaded, by its source reference: the second invoice's call.
        const [third] = (await dc.setBreakpointsRequest({ source: day.source, breakpoints: [{ line: 3 }] })).body.breakpoints;
        assert.strictEqual(third.verified, true);
        const next = await requestAndWait(dc, 'stopped', () => dc.continueRequest({ threadId: stopped.body.threadId }));
        assert.deepStrictEqual(next.body.hitBreakpointIds, [third.id]);
        assert.deepStrictEqual([(await topFrame(dc, next.body.threadId)).name, (await topFrame(dc, next.body.threadId)).line],
            ['APP.DAY', 3]);
        await finish(dc);
    });

    it('shows the kinds with their attributes, and the program prints what was set', async function () {
        dc = await startClient();
        const printed = outputOf(dc, 'stdout');
        const { stopped } = await launchAndStop(dc, launchZsim(), { breakpoints: [{ path: INVOICE, lines: [9] }] });
        const threadId = stopped.body.threadId;
        const scopes = await scopesOf(dc, (await topFrame(dc, threadId)).id);
        const shown = (name, scope = 'Locals') => {
            const variable = scopes[scope].variables[name];
            return [variable.value, variable.type];
        };
        assert.deepStrictEqual(shown('CUSTOMER', 'Arguments'), ['"Ada"', 'VARCHAR2(30)']);
        assert.deepStrictEqual(shown('QUANTITY', 'Arguments'), ['2', 'KIV_INTEGER']);
        assert.deepStrictEqual(shown('PRICE', 'Arguments'), ['19.99', 'NUMBER(10, 2)']);
        assert.deepStrictEqual(shown('ISSUED'), ['2024-02-29', 'DATE']);
        assert.deepStrictEqual(shown('TERMS'), ['DOCS/terms.txt', 'BFILE']);
        assert.deepStrictEqual(shown('NOTE'), ['Thank you, Ada.', 'CLOB']);
        const customer = await childrenOf(dc, scopes.Arguments.variables.CUSTOMER);
        assert.strictEqual(customer._maxLength.value, '30');
        const note = await childrenOf(dc, scopes.Locals.variables.NOTE);
        assert.deepStrictEqual([note._isTemp.value, note._length.value, note._chunkSize.value], ['true', '15', '8192']);
        const terms = await childrenOf(dc, scopes.Locals.variables.TERMS);
        assert.strictEqual(terms._exists.value, 'true');
        assert.ok(!('_chunkSize' in terms), 'a BFILE has no chunk size');

        const reference = scopes.Arguments.scope.variablesReference;
        const set = (await dc.setVariableRequest({ variablesReference: reference, name: 'CUSTOMER', value: 'Zoe' })).body;
        assert.deepStrictEqual([set.value, set.type], ['"Zoe"', 'VARCHAR2(30)']);
        await assert.rejects(dc.setVariableRequest({ variablesReference: reference, name: 'PRICE', value: 'cheap' }),
            /cheap is no value of NUMBER\(10, 2\)/);
        const day = dc.waitForEvent('stopped');
        await dc.setBreakpointsRequest({ source: { path: INVOICE }, breakpoints: [] });
        await dc.setBreakpointsRequest({ source: (await dc.stackTraceRequest({ threadId })).body.stackFrames[1].source,
            breakpoints: [{ line: 3 }] });
        await dc.continueRequest({ threadId });
        await day;
        assert.match(printed.text, /^invoice for Zoe, 2 at 19\.99\r?\n/);
        await finish(dc);
    });

    it('steps into a package body routine, reads the package variables, steps out and over', async function () {
        dc = await startClient();
        // The second invoice's: the first call of the shop runs its packages' initialisers first.
        const { stopped } = await launchAndStop(dc, launchZsim(),
            { breakpoints: [{ path: INVOICE, lines: [11], hitCondition: '2' }] });
        const threadId = stopped.body.threadId;
        await requestAndWait(dc, 'stopped', () => dc.stepInRequest({ threadId }));
        let top = await topFrame(dc, threadId);
        assert.deepStrictEqual([top.name, top.line, top.source.origin], ['APP.SHOP.BOOK', 8, 'package body']);
        const packageVariables = (await scopesOf(dc, top.id))['Package variables'].variables;
        assert.deepStrictEqual(Object.keys(packageVariables).sort(), ['LAST_TOTAL', 'ORDERS_BOOKED', 'STOCK', 'TAX_RATE']);
        assert.deepStrictEqual([packageVariables.TAX_RATE.value, packageVariables.TAX_RATE.type], ['20', 'NUMBER(4, 2)']);
        const rate = (await dc.evaluateRequest({ expression: 'APP.SHOP.TAX_RATE', context: 'watch' })).body;
        assert.deepStrictEqual([rate.result, rate.type], ['20', 'NUMBER(4, 2)']);

        await requestAndWait(dc, 'stopped', () => dc.stepOutRequest({ threadId }));
        // Brian's order is refused: BOOK leaves by its exception, into the invoice's handler.
        top = await topFrame(dc, threadId);
        assert.deepStrictEqual([top.name, top.line], ['APP.INVOICE', 14]);
        await requestAndWait(dc, 'stopped', () => dc.nextRequest({ threadId }));
        assert.strictEqual((await topFrame(dc, threadId)).line, 15);
        await finish(dc);
    });

    it('stops where an exception is raised, caught or not', async function () {
        dc = await startClient();
        const { stopped } = await launchAndStop(dc, launchZsim({ model: path.join(MODELS, 'refuse.zem') }),
            { filters: ['uncaught'] });
        assert.strictEqual(stopped.body.reason, 'exception');
        // The launched model holds its units at their headers' lines: the raise is the file's line 4.
        const top = await topFrame(dc, stopped.body.threadId);
        assert.deepStrictEqual([top.name, top.line, top.source.path], ['APP.REFUSE', 4, adapterPath(path.join(MODELS, 'refuse.zem'))]);
        const info = (await dc.exceptionInfoRequest({ threadId: stopped.body.threadId })).body;
        assert.strictEqual(info.breakMode, 'unhandled');
        assert.strictEqual(info.exceptionId, 'BAD_VALUE');
        const exited = dc.waitForEvent('exited');
        await dc.continueRequest({ threadId: stopped.body.threadId });
        assert.strictEqual((await exited).body.exitCode, 1, 'zsim ends with 1 for an uncaught exception');
        await finish(dc);

        dc = await startClient();
        const caught = await launchAndStop(dc, launchZsim(), { filters: ['caught'] });
        const raised = await topFrame(dc, caught.stopped.body.threadId);
        assert.deepStrictEqual([raised.name, raised.line], ['APP.SHOP.BOOK', 8]);
        assert.strictEqual((await dc.exceptionInfoRequest({ threadId: caught.stopped.body.threadId })).body.breakMode,
            'always');
        await finish(dc);
    });

    it('watches a package variable and stops where it is written', async function () {
        dc = await startClient();
        const { stopped } = await launchAndStop(dc, launchZsim(), { breakpoints: [{ path: SHOP_BODY, lines: [8] }] });
        const threadId = stopped.body.threadId;
        const scope = (await scopesOf(dc, (await topFrame(dc, threadId)).id))['Package variables'].scope;
        const info = (await dc.dataBreakpointInfoRequest({ variablesReference: scope.variablesReference, name: 'LAST_TOTAL' })).body;
        assert.strictEqual(info.dataId, 'L$Ruvano/Package/APP/SHOP;#LAST_TOTAL');
        const [watch] = (await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.dataId, accessType: 'write' }] }))
            .body.breakpoints;
        assert.strictEqual(watch.verified, true);
        await dc.setBreakpointsRequest({ source: { path: SHOP_BODY }, breakpoints: [] });
        const hit = await requestAndWait(dc, 'stopped', () => dc.continueRequest({ threadId }));
        assert.strictEqual(hit.body.reason, 'data breakpoint');
        assert.deepStrictEqual(hit.body.hitBreakpointIds, [watch.id]);
        assert.deepStrictEqual([(await topFrame(dc, threadId)).name, (await topFrame(dc, threadId)).line], ['APP.SHOP.BOOK', 13]);
        await finish(dc);
    });

    it('pauses a running session and ends the debuggee on terminate', async function () {
        dc = await startClient();
        // Stopped once inside its loop and let go, the session runs there until it is paused.
        const spin = path.join(UNITS, 'APP.SPIN.zem');
        const { stopped } = await launchAndStop(dc, launchZsim({ model: path.join(MODELS, 'spin.zem') }),
            { breakpoints: [{ path: spin, lines: [4] }] });
        const threadId = stopped.body.threadId;
        await dc.setBreakpointsRequest({ source: { path: spin }, breakpoints: [] });
        await dc.continueRequest({ threadId });
        const paused = await requestAndWait(dc, 'stopped', () => dc.pauseRequest({ threadId }));
        assert.deepStrictEqual([paused.body.reason, paused.body.threadId], ['pause', threadId]);
        const top = await topFrame(dc, threadId);
        assert.strictEqual(top.name, 'APP.SPIN');
        const turns = (await scopesOf(dc, top.id)).Locals.variables.TURNS;
        assert.strictEqual(turns.type, 'NUMBER(12, 0)');
        assert.match(turns.value, /^\d+$/);
        const terminated = dc.waitForEvent('terminated');
        await dc.terminateRequest({});
        await terminated;
        await finish(dc);
    });

    it('stops several sessions on their own', async function () {
        dc = await startClient();
        const stops = [];
        const both = new Promise((resolve) => dc.on('stopped', (event) => {
            stops.push(event.body);
            if (stops.length === 2) resolve();
        }));
        const initialized = dc.waitForEvent('initialized').then(async () => {
            await dc.setBreakpointsRequest({ source: { path: INVOICE }, breakpoints: [{ line: 9 }] });
            await dc.configurationDoneRequest();
        });
        await dc.launch(launchZsim({ sessions: 2, idSize: 4 }));
        await initialized;
        await both;
        const [first, second] = stops;
        assert.notStrictEqual(first.threadId, second.threadId);
        assert.ok(stops.every((stop) => stop.reason === 'breakpoint' && !stop.allThreadsStopped));
        await dc.continueRequest({ threadId: first.threadId, singleThread: true });
        assert.strictEqual((await topFrame(dc, second.threadId)).line, 9, 'the other session still stands');
        await finish(dc);
    });

    it('attaches to zsim --listen and detaches, leaving it to run to its end', async function () {
        const zsim = childProcess.spawn(ZSIM_COMMAND, ['--listen', '0']);
        const exited = new Promise((resolve) => zsim.on('exit', (code) => resolve(code)));
        try {
            const port = await printedPort(zsim, 'stdout', /listening on 127\.0\.0\.1:(\d+)/);
            dc = await startClient();
            await dc.initializeRequest();
            const stopped = dc.waitForEvent('stopped');
            const initialized = dc.waitForEvent('initialized');
            await dc.attachRequest({ port });
            await initialized;
            await dc.setBreakpointsRequest({ source: { path: INVOICE }, breakpoints: [{ line: 9 }] });
            await dc.configurationDoneRequest();
            assert.strictEqual((await topFrame(dc, (await stopped).body.threadId)).name, 'APP.INVOICE');
            await dc.disconnectRequest({});
            assert.strictEqual(await exited, 0);
            await finish(dc, false);
        } finally {
            zsim.kill('SIGKILL');
        }
    });
});
