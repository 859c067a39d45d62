// zjdwp-dap driven by the DAP test client against a JVM playing a Zemlo server: the Java classes of
// tests/jvm/fixture, whose units have no text (a JVM's agent dies of command set 128), so the tests set
// breakpoints in the fixture's own files, which the rule from file names maps to the units.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const {
    JAVA, JVM_CLASSES, childrenOf, finish, fixtureFile, jvmCommand, killLeftAdapter, launchAndStop, outputOf,
    printedPort, requestAndWait, scopesOf, startClient, topFrame,
} = require('./support');

const CALC_TOTAL = fixtureFile('Ruvano/Procedure/APP/CALC_TOTAL.java');
const ORDER_LINE = fixtureFile('Ruvano/Procedure/APP/ORDER_LINE.java');
const PKG_A_BODY = fixtureFile('Ruvano/PackageBody/APP/PKG_A.java');
const F_TAX = fixtureFile('Ruvano/Function/APP/F_TAX.java');
const GREETER = fixtureFile('Ruvano/PackageBody/APP/GREETER.java');

function launchJvm(mainClass, settings = {}) {
    return { command: jvmCommand(mainClass), ...settings };
}

// A JVM whose agent listens; resolves with the process and the port it printed.
function listeningJvm(mainClass) {
    const jvm = childProcess.spawn(JAVA, jvmCommand(mainClass, 'server=y,address=127.0.0.1:0,suspend=y').slice(1));
    const exited = new Promise((resolve) => jvm.on('exit', (code) => resolve(code)));
    const port = printedPort(jvm, 'stdout', /Listening for transport dt_socket at address: (\d+)/);
    return { jvm, exited, port };
}

describe('zjdwp-dap with a JVM debuggee', function () {
    let dc;
    before(function () {
        if (!JAVA || !JVM_CLASSES) this.skip();
    });
    afterEach(function () {
        killLeftAdapter(dc);
        dc = null;
    });

    it('keeps a breakpoint pending until its unit loads, then stops with the stack and typed variables', async function () {
        dc = await startClient();
        const verified = dc.waitForEvent('breakpoint');
        const loaded = dc.waitForEvent('loadedSource');
        const { answers, stopped } = await launchAndStop(dc, launchJvm('ZemloServer'),
            { breakpoints: [{ path: CALC_TOTAL, lines: [10] }] });
        const [pending] = answers[0];
        assert.strictEqual(pending.verified, false);
        assert.match(pending.message, /pending/);
        const changed = await verified;
        assert.strictEqual(changed.body.breakpoint.id, pending.id);
        assert.strictEqual(changed.body.breakpoint.verified, true);
        assert.strictEqual(changed.body.breakpoint.line, 10);
        assert.strictEqual((await loaded).body.source.name, 'APP.CALC_TOTAL');

        assert.strictEqual(stopped.body.reason, 'breakpoint');
        assert.deepStrictEqual(stopped.body.hitBreakpointIds, [pending.id]);
        const trace = (await dc.stackTraceRequest({ threadId: stopped.body.threadId })).body;
        const [top, caller] = trace.stackFrames;
        assert.strictEqual(top.name, 'APP.CALC_TOTAL.execute');
        assert.strictEqual(top.line, 10);
        assert.strictEqual(top.source.path, CALC_TOTAL);
        assert.strictEqual(top.source.name, 'APP.CALC_TOTAL');
        assert.strictEqual(caller.name, 'ZemloServer.main');
        assert.strictEqual(caller.presentationHint, 'subtle');
        assert.strictEqual(trace.totalFrames, 2);

        const scopes = await scopesOf(dc, top.id);
        assert.deepStrictEqual(Object.keys(scopes), ['Locals', 'Arguments']);
        assert.deepStrictEqual(scopes.Locals.variables.total, {
            name: 'total', value: '0', type: 'long', evaluateName: 'total', variablesReference: 0,
        });
        assert.strictEqual(scopes.Locals.variables.i.type, 'int');
        const amounts = scopes.Arguments.variables.amounts;
        assert.strictEqual(amounts.type, 'long[]');
        assert.strictEqual(amounts.value, 'long[3]');
        assert.strictEqual(amounts.indexedVariables, 3);
        const page = (await dc.variablesRequest({
            variablesReference: amounts.variablesReference, filter: 'indexed', start: 1, count: 2,
        })).body.variables;
        assert.deepStrictEqual(page.map((v) => [v.name, v.value, v.type]), [['[1]', '45', 'long'], ['[2]', '7', 'long']]);

        const sources = (await dc.customRequest('loadedSources')).body.sources;
        assert.ok(sources.some((s) => s.name === 'APP.CALC_TOTAL' && s.origin.startsWith('procedure')));
        await finish(dc);
    });

    it('sets a breakpoint in a loaded unit at once and stops only at the hit its count names', async function () {
        dc = await startClient();
        const { stopped } = await launchAndStop(dc, launchJvm('ZemloServer'),
            { breakpoints: [{ path: CALC_TOTAL, lines: [10], hitCondition: '2' }] });
        const threadId = stopped.body.threadId;
        let locals = (await scopesOf(dc, (await topFrame(dc, threadId)).id)).Locals.variables;
        assert.strictEqual(locals.i.value, '1', 'the second hit is the second pass through the loop');
        assert.strictEqual(locals.total.value, '120');

        const moved = (await dc.setBreakpointsRequest({ source: { path: CALC_TOTAL }, breakpoints: [{ line: 12 }] }))
            .body.breakpoints[0];
        assert.strictEqual(moved.verified, true);
        assert.strictEqual(moved.line, 12);
        const next = await requestAndWait(dc, 'stopped', () => dc.continueRequest({ threadId }));
        assert.deepStrictEqual(next.body.hitBreakpointIds, [moved.id]);
        const top = await topFrame(dc, threadId);
        assert.strictEqual(top.line, 12);
        locals = (await scopesOf(dc, top.id)).Locals.variables;
        assert.strictEqual(locals.total.value, '172');
        await finish(dc);
    });

    it('stops where a condition holds and at a routine by name, prints a log point and goes on', async function () {
        dc = await startClient();
        const console = outputOf(dc, 'console');
        const stopped = dc.waitForEvent('stopped');
        const answers = {};
        const configured = dc.waitForEvent('initialized').then(async () => {
            answers.loop = (await dc.setBreakpointsRequest({ source: { path: CALC_TOTAL },
                breakpoints: [{ line: 10, condition: 'i == 2 and total > 100' }, { line: 12, condition: 'total >' }] }))
                .body.breakpoints;
            answers.greet = (await dc.setBreakpointsRequest({ source: { path: GREETER },
                breakpoints: [{ line: 13, logMessage: 'greeting {name} with {length(name)} letters' }] })).body.breakpoints;
            answers.routine = (await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'APP.ORDER_LINE' }] }))
                .body.breakpoints;
            await dc.configurationDoneRequest();
        });
        await dc.launch(launchJvm('ZemloServer'));
        await configured;
        assert.match(answers.loop[1].message, /the condition total > is no expression: column 8/);
        const atLoop = await stopped;
        assert.deepStrictEqual(atLoop.body.hitBreakpointIds, [answers.loop[0].id]);
        let top = await topFrame(dc, atLoop.body.threadId);
        assert.strictEqual(top.line, 10);
        const total = (await dc.evaluateRequest({ expression: 'total + i', frameId: top.id, context: 'watch' })).body;
        assert.strictEqual(total.result, '167');

        const atOrder = await requestAndWait(dc, 'stopped', () => dc.continueRequest({ threadId: atLoop.body.threadId }));
        assert.deepStrictEqual(atOrder.body.hitBreakpointIds, [answers.routine[0].id]);
        top = await topFrame(dc, atOrder.body.threadId);
        assert.deepStrictEqual([top.name, top.line], ['APP.ORDER_LINE.execute', 12]);
        assert.deepStrictEqual(console.events.filter((e) => e.source).map((e) => [e.output, e.line]),
            [['greeting Zemlo with 5 letters\n', 13]]);
        await finish(dc);
    });

    it('shows Zemlo values with their kinds and attributes, and the unit uses what was set', async function () {
        dc = await startClient();
        const { stopped } = await launchAndStop(dc, launchJvm('ZemloServer'),
            { breakpoints: [{ path: ORDER_LINE, lines: [14] }] });
        const threadId = stopped.body.threadId;
        const scopes = await scopesOf(dc, (await topFrame(dc, threadId)).id);
        const price = scopes.Locals.variables.price;
        assert.strictEqual(price.value, '2.50');
        assert.strictEqual(price.type, 'NUMBER(10, 2)');
        assert.strictEqual(scopes.Locals.variables.unit.value, '"each"');
        assert.strictEqual(scopes.Arguments.variables.quantity.value, '3');
        const attributes = await childrenOf(dc, price);
        assert.strictEqual(attributes._precision.value, '10');
        assert.strictEqual(attributes._scale.value, '2');
        assert.strictEqual(attributes._canBeNull.value, 'true');

        const quantity = (await dc.setVariableRequest({
            variablesReference: scopes.Arguments.scope.variablesReference, name: 'quantity', value: '7',
        })).body;
        assert.deepStrictEqual([quantity.value, quantity.type], ['7', 'int']);
        const changed = (await dc.setVariableRequest({
            variablesReference: scopes.Locals.scope.variablesReference, name: 'price', value: '9.99',
        })).body;
        assert.deepStrictEqual([changed.value, changed.type], ['9.99', 'NUMBER(10, 2)']);
        await assert.rejects(dc.setVariableRequest({
            variablesReference: scopes.Arguments.scope.variablesReference, name: 'quantity', value: 'seven',
        }), /"seven" is no value of type int/);

        await dc.setBreakpointsRequest({ source: { path: ORDER_LINE }, breakpoints: [{ line: 16 }] });
        await requestAndWait(dc, 'stopped', () => dc.continueRequest({ threadId }));
        const top = await topFrame(dc, threadId);
        assert.strictEqual(top.line, 16);
        const line = (await dc.evaluateRequest({ expression: 'line', frameId: top.id, context: 'hover' })).body;
        assert.deepStrictEqual([line.result, line.type], ['"7 x 9.99 each"', 'String']);
        await assert.rejects(dc.evaluateRequest({ expression: 'nothing', frameId: top.id, context: 'watch' }),
            /no variable nothing is in scope here/);
        await finish(dc);
    });

    it('steps into a function, out of it and over the next line', async function () {
        dc = await startClient();
        // F_TAX has no breakpoint: the source map ties its file to it.
        const { stopped } = await launchAndStop(dc, launchJvm('ConformanceServer', { sourceMap: { [F_TAX]: 'APP.F_TAX' } }),
            { breakpoints: [{ path: PKG_A_BODY, lines: [28] }] });
        const threadId = stopped.body.threadId;
        const into = await requestAndWait(dc, 'stopped', () => dc.stepInRequest({ threadId }));
        assert.strictEqual(into.body.reason, 'step');
        let top = await topFrame(dc, threadId);
        assert.deepStrictEqual([top.name, top.line, top.source.path], ['APP.F_TAX.compute', 12, F_TAX]);

        await requestAndWait(dc, 'stopped', () => dc.stepOutRequest({ threadId }));
        top = await topFrame(dc, threadId);
        assert.deepStrictEqual([top.name, top.line], ['APP.PKG_A.book', 28]);

        await requestAndWait(dc, 'stopped', () => dc.nextRequest({ threadId }));
        top = await topFrame(dc, threadId);
        assert.deepStrictEqual([top.name, top.line], ['APP.PKG_A.book', 29]);
        const tax = (await scopesOf(dc, top.id)).Locals.variables.tax;
        assert.deepStrictEqual([tax.value, tax.type], ['30.0500', 'NUMBER(10, 2)']);
        await finish(dc);
    });

    it('stops where a unit raises an exception, caught or not, and tells which', async function () {
        dc = await startClient();
        const { stopped } = await launchAndStop(dc, launchJvm('ConformanceServer'), { filters: ['caught', 'uncaught'] });
        assert.strictEqual(stopped.body.reason, 'exception');
        let threadId = stopped.body.threadId;
        let top = await topFrame(dc, threadId);
        assert.deepStrictEqual([top.name, top.line], ['APP.TRG_AUDIT.check', 18]);
        let info = (await dc.exceptionInfoRequest({ threadId })).body;
        assert.strictEqual(info.breakMode, 'always');
        assert.strictEqual(info.exceptionId, 'IllegalStateException');
        assert.deepStrictEqual(info.details, { typeName: 'java.lang.IllegalStateException', message: 'empty batch' });
        assert.match(info.description, /caught, raised in APP.TRG_AUDIT line 18/);

        const uncaught = await requestAndWait(dc, 'stopped', () => dc.continueRequest({ threadId }));
        threadId = uncaught.body.threadId;
        top = await topFrame(dc, threadId);
        assert.deepStrictEqual([top.name, top.line], ['INNER_BLOCK.raise', 8]);
        info = (await dc.exceptionInfoRequest({ threadId })).body;
        assert.strictEqual(info.breakMode, 'unhandled');
        assert.strictEqual(info.details.typeName, 'java.lang.AssertionError');
        await finish(dc);
    });

    it('watches a package variable and stops where the unit writes it', async function () {
        dc = await startClient();
        const { stopped } = await launchAndStop(dc, launchJvm('ConformanceServer'),
            { breakpoints: [{ path: PKG_A_BODY, lines: [27] }] });
        const threadId = stopped.body.threadId;
        const top = await topFrame(dc, threadId);
        const packageScope = (await scopesOf(dc, top.id))['Package variables'];
        assert.deepStrictEqual([packageScope.variables.g_total.value, packageScope.variables.g_total.type], ['NULL', 'NUMBER']);
        assert.strictEqual(packageScope.variables.g_calls.evaluateName, 'APP.PKG_A.g_calls');
        const calls = (await dc.evaluateRequest({ expression: 'APP.PKG_A.g_calls', context: 'watch' })).body;
        assert.deepStrictEqual([calls.result, calls.type], ['0', 'int']);

        const info = (await dc.dataBreakpointInfoRequest({
            variablesReference: packageScope.scope.variablesReference, name: 'g_total',
        })).body;
        assert.strictEqual(info.dataId, 'L$Ruvano/PackageBody/APP/PKG_A;#g_total');
        assert.deepStrictEqual(info.accessTypes, ['read', 'write', 'readWrite']);
        const local = (await dc.dataBreakpointInfoRequest({
            variablesReference: (await dc.scopesRequest({ frameId: top.id })).body.scopes[0].variablesReference,
            name: 'note',
        })).body;
        assert.strictEqual(local.dataId, null);
        const [watch] = (await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.dataId, accessType: 'write' }] }))
            .body.breakpoints;
        assert.strictEqual(watch.verified, true);

        const hit = await requestAndWait(dc, 'stopped', () => dc.continueRequest({ threadId }));
        assert.strictEqual(hit.body.reason, 'data breakpoint');
        assert.deepStrictEqual(hit.body.hitBreakpointIds, [watch.id]);
        assert.strictEqual(hit.body.description, 'APP.PKG_A.g_total is written');
        assert.strictEqual((await topFrame(dc, threadId)).line, 29);
        await finish(dc);
    });

    it('pauses a thread while another stands at a breakpoint, and both run on', async function () {
        dc = await startClient();
        const { stopped } = await launchAndStop(dc, launchJvm('ZemloServer'),
            { breakpoints: [{ path: CALC_TOTAL, lines: [12] }] });
        const threads = (await dc.threadsRequest()).body.threads;
        const other = threads.find((t) => t.name === 'Reference Handler');
        assert.ok(other, JSON.stringify(threads));
        const paused = await requestAndWait(dc, 'stopped', () => dc.pauseRequest({ threadId: other.id }));
        assert.deepStrictEqual([paused.body.reason, paused.body.threadId], ['pause', other.id]);
        const frames = (await dc.stackTraceRequest({ threadId: other.id })).body.stackFrames;
        assert.ok(frames.length > 0 && frames.every((f) => f.presentationHint === 'subtle'));

        const resumed = await dc.continueRequest({ threadId: other.id, singleThread: true });
        assert.strictEqual(resumed.body.allThreadsContinued, false);
        await assert.rejects(dc.stackTraceRequest({ threadId: other.id }), /is running/);
        assert.strictEqual((await topFrame(dc, stopped.body.threadId)).line, 12);

        const exited = dc.waitForEvent('exited');
        const terminated = dc.waitForEvent('terminated');
        await dc.continueRequest({ threadId: stopped.body.threadId });
        assert.strictEqual((await exited).body.exitCode, 0);
        await terminated;
        await finish(dc);
    });

    it('ends a launched debuggee on terminate', async function () {
        dc = await startClient();
        await launchAndStop(dc, launchJvm('ZemloServer'), { breakpoints: [{ path: CALC_TOTAL, lines: [10] }] });
        const terminated = dc.waitForEvent('terminated');
        await dc.terminateRequest({});
        await terminated;
        await finish(dc);
    });

    it('attaches to a JVM that listens and detaches, leaving it to run to its end', async function () {
        const { jvm, exited, port } = listeningJvm('ZemloServer');
        try {
            dc = await startClient();
            await dc.initializeRequest();
            const stopped = dc.waitForEvent('stopped');
            const initialized = dc.waitForEvent('initialized');
            await dc.attachRequest({ address: '127.0.0.1', port: await port });
            await initialized;
            await dc.setBreakpointsRequest({ source: { path: CALC_TOTAL }, breakpoints: [{ line: 10 }] });
            await dc.configurationDoneRequest();
            assert.strictEqual((await topFrame(dc, (await stopped).body.threadId)).name, 'APP.CALC_TOTAL.execute');
            await dc.disconnectRequest({ terminateDebuggee: false });
            assert.strictEqual(await exited, 0, 'the JVM runs to its end once the debugger is gone');
            await finish(dc, false);
        } finally {
            jvm.kill('SIGKILL');
        }
    });

    it('waits for a server that connects to the address it listens on', async function () {
        dc = await startClient();
        await dc.initializeRequest();
        let jvm;
        const waiting = new Promise((resolve) => dc.on('output', (event) => {
            const found = /waiting for the debuggee to connect to 127\.0\.0\.1:(\d+)/.exec(event.body.output);
            if (found) resolve(Number(found[1]));
        }));
        const initialized = dc.waitForEvent('initialized');
        const attached = dc.attachRequest({ listen: '127.0.0.1:0' });
        const port = await waiting;
        jvm = childProcess.spawn(JAVA, jvmCommand('ZemloServer', `server=n,address=127.0.0.1:${port},suspend=y`).slice(1));
        try {
            await attached;
            await initialized;
            const stopped = dc.waitForEvent('stopped');
            await dc.setBreakpointsRequest({ source: { path: CALC_TOTAL }, breakpoints: [{ line: 12 }] });
            await dc.configurationDoneRequest();
            assert.strictEqual((await topFrame(dc, (await stopped).body.threadId)).line, 12);
            await finish(dc);
        } finally {
            jvm.kill('SIGKILL');
        }
    });
});
