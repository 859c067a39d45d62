// The adapter as a protocol peer: what initialize announces, error responses a person can read, input
// that is no DAP, and sessions over TCP.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const { DebugClient } = require('@vscode/debugadapter-testsupport');
const { ADAPTER, BOUND, WINE_DRIVE, finish, killLeftAdapter, printedPort, startClient } = require('./support');

function frame(text) {
    return `Content-Length: ${Buffer.byteLength(text, 'utf8')}\r\n\r\n${text}`;
}

// Runs the adapter on the bytes as its whole input; resolves with the messages it wrote, its standard
// error and its exit code.
function feed(bytes) {
    return new Promise((resolve, reject) => {
        const adapter = childProcess.spawn(ADAPTER, []);
        let out = Buffer.alloc(0);
        let err = '';
        const timer = setTimeout(() => { adapter.kill('SIGKILL'); reject(new Error('the adapter did not end')); }, BOUND);
        adapter.stdout.on('data', (data) => { out = Buffer.concat([out, data]); });
        adapter.stderr.on('data', (data) => { err += data.toString(); });
        adapter.on('exit', (code) => {
            clearTimeout(timer);
            const messages = [];
            const raw = [];
            let rest = out.toString('utf8');
            for (let found; (found = /^Content-Length: (\d+)\r\n\r\n/.exec(rest));) {
                const start = found[0].length;
                raw.push(rest.substr(start, Number(found[1])));
                messages.push(JSON.parse(raw[raw.length - 1]));
                rest = rest.substr(start + Number(found[1]));
            }
            resolve({ messages, raw, err, code });
        });
        adapter.stdin.end(bytes);
    });
}

describe('zjdwp-dap as a protocol peer', function () {
    let dc;
    afterEach(function () {
        killLeftAdapter(dc);
        dc = null;
    });

    it('announces what it supports, and refuses every request it does not claim', async function () {
        dc = await startClient();
        await assert.rejects(dc.launchRequest({}), /initialize comes first/);
        await assert.rejects(dc.attachRequest({ port: 5005 }), /initialize comes first/);
        const capabilities = (await dc.initializeRequest()).body;
        for (const supported of ['supportsConfigurationDoneRequest', 'supportsConditionalBreakpoints',
            'supportsHitConditionalBreakpoints', 'supportsLogPoints', 'supportsFunctionBreakpoints',
            'supportsBreakpointLocationsRequest', 'supportsEvaluateForHovers', 'supportsSetVariable',
            'supportsSetExpression', 'supportsCompletionsRequest', 'supportsExceptionInfoRequest',
            'supportsExceptionOptions', 'supportsExceptionFilterOptions', 'supportsLoadedSourcesRequest',
            'supportsTerminateRequest', 'supportTerminateDebuggee', 'supportsDataBreakpoints',
            'supportsDelayedStackTraceLoading', 'supportsSingleThreadExecutionRequests'])
            assert.strictEqual(capabilities[supported], true, supported);
        assert.deepStrictEqual(capabilities.exceptionBreakpointFilters.map((f) => [f.filter, f.supportsCondition]),
            [['caught', true], ['uncaught', true]]);
        // What it does not claim is announced false, and its request is refused.
        for (const [capability, command] of [['supportsStepBack', 'stepBack'], ['supportsStepBack', 'reverseContinue'],
            ['supportsRestartFrame', 'restartFrame'], ['supportsRestartRequest', 'restart'],
            ['supportsGotoTargetsRequest', 'gotoTargets'], ['supportsGotoTargetsRequest', 'goto'],
            ['supportsStepInTargetsRequest', 'stepInTargets'], ['supportsModulesRequest', 'modules'],
            ['supportsTerminateThreadsRequest', 'terminateThreads'], ['supportsCancelRequest', 'cancel'],
            ['supportsReadMemoryRequest', 'readMemory'], ['supportsWriteMemoryRequest', 'writeMemory'],
            ['supportsDisassembleRequest', 'disassemble'], ['supportsInstructionBreakpoints', 'setInstructionBreakpoints']]) {
            assert.strictEqual(capabilities[capability], false, capability);
            await assert.rejects(dc.customRequest(command, {}), new RegExp(`does not know the request "${command}"`));
        }
        await finish(dc);
    });

    it('answers requests it cannot carry out with a sentence', async function () {
        dc = await startClient();
        await dc.initializeRequest();
        await assert.rejects(dc.customRequest('rewind'), /does not know the request "rewind"/);
        await assert.rejects(dc.threadsRequest().then(() => dc.stackTraceRequest({ threadId: 1 })),
            /no debuggee is connected: launch or attach first/);
        await assert.rejects(dc.launchRequest({ command: ['/nonexistent/debuggee'] }),
            /cannot start \/nonexistent\/debuggee: (No such file or directory|File not found|The system cannot find)/);
        // A program of the adapter's system that tells why on its standard error and ends.
        const [shell, ending] = WINE_DRIVE ? ['cmd', ['/c', '>&2 echo no agent here& exit 4']]
            : ['sh', ['-c', 'echo no agent here >&2; exit 4']];
        await assert.rejects(dc.launchRequest({ command: [shell, ...ending] }),
            new RegExp(`${shell} ended \\(exit code 4\\) before it connected: no agent here`));
        await assert.rejects(dc.attachRequest({}), /attach needs listen/);
        await assert.rejects(dc.customRequest('setBreakpoints', { source: 7 }),
            /the arguments of setBreakpoints are not as the protocol has them/);
        await finish(dc);
    });

    it('answers a body that is no request, and goes on', async function () {
        const { messages, code } = await feed(
            frame('{"seq": 1, "type": "request", "command": "initialize", "arguments": {"adapterID": "zemlo"}') +
            frame('[1, 2]') + frame('{"seq": 2, "type": "request"}') + frame('[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[' +
            '[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]') +
            frame('{"seq": 3, "type": "request", "command": "initialize"}'));
        assert.strictEqual(code, 0);
        const answers = messages.filter((m) => m.type === 'response');
        assert.deepStrictEqual(answers.map((m) => [m.request_seq, m.success]),
            [[0, false], [0, false], [2, false], [0, false], [3, true]]);
        assert.match(answers[0].message, /no JSON/);
        assert.match(answers[2].message, /names no command/);
        assert.match(answers[3].message, /nests deeper than 64 levels/);
    });

    it('answers a request under the seq it came with, any whole number', async function () {
        const { messages, raw, code } = await feed(
            frame('{"seq": 18446744073709551615, "type": "request", "command": "initialize"}') +
            frame('{"seq": -9223372036854775808, "type": "request", "command": "threads"}') +
            frame('{"seq": 2.5, "type": "request", "command": "threads"}'));
        assert.strictEqual(code, 0);
        const answers = messages.filter((m) => m.type === 'response');
        assert.deepStrictEqual(answers.map((m) => [m.command, m.success]),
            [['initialize', true], ['threads', true], ['threads', false]]);
        assert.match(answers[2].message, /has no seq/);
        // A JavaScript number cannot hold 2^64 - 1: the bytes say what came back.
        const responses = raw.filter((text) => /"type":"response"/.test(text));
        assert.match(responses[0], /"request_seq":18446744073709551615[,}]/);
        assert.match(responses[1], /"request_seq":-9223372036854775808[,}]/);
    });

    it('ends the session with a message when the framing is lost', async function () {
        for (const [bytes, sentence] of [
            ['Content-Type: application/json\r\n\r\n{}', /no Content-Length/],
            ['Content-Length: 12x\r\n\r\n{}', /Content-Length is no number of bytes/],
            ['Content-Length: 99999999999\r\n\r\n', /over the limit of 16777216 bytes/],
            ['Content-Length: 10\r\n\r\n{"seq"', /ended inside a message's body/],
            ['x'.repeat(10000), /header is longer than 8192 bytes/],
        ]) {
            const { messages, err, code } = await feed(bytes);
            assert.strictEqual(code, 1, bytes.slice(0, 40));
            assert.match(err, sentence);
            const told = messages.find((m) => m.event === 'output' && m.body.category === 'important');
            assert.ok(told, 'the editor is told why the session ends');
            assert.match(told.body.output, sentence);
        }
    });

    it('serves one session after another on a TCP port', async function () {
        const adapter = childProcess.spawn(ADAPTER, ['--port', '127.0.0.1:0']);
        try {
            const port = await printedPort(adapter, 'stderr', /listening on 127\.0\.0\.1:(\d+)/);
            for (let session = 0; session < 2; ++session) {
                const dc = new DebugClient(ADAPTER, '', 'zemlo');
                await dc.start(port);
                assert.strictEqual((await dc.initializeRequest()).body.supportsConfigurationDoneRequest, true);
                await dc.disconnectRequest({});
                dc.stopAdapter();
            }
        } finally {
            adapter.kill('SIGKILL');
        }
    });

    it('prints its usage and refuses a command line that makes no sense', function () {
        const help = childProcess.spawnSync(ADAPTER, ['--help']);
        assert.strictEqual(help.status, 0);
        assert.match(help.stdout.toString(), /zjdwp-dap --port \[ADDRESS:\]PORT/);
        const wrong = childProcess.spawnSync(ADAPTER, ['--bogus']);
        assert.strictEqual(wrong.status, 2);
        assert.match(wrong.stderr.toString(), /unknown option --bogus/);
        const port = childProcess.spawnSync(ADAPTER, ['--port', '70000']);
        assert.strictEqual(port.status, 2);
    });
});
