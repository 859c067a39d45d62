// What every client test shares: the adapter started as an editor starts it, the debuggees the tests run,
// and short ways to walk a stopped debuggee's frames and variables.
'use strict';

const assert = require('assert');
const path = require('path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

// Set by the CMake test that runs mocha.
const ADAPTER = process.env.ZJDWP_DAP;
const JAVA = process.env.ZJDWP_JAVA;
const JVM_CLASSES = process.env.ZJDWP_JVM_CLASSES;
const JVM_FIXTURE = process.env.ZJDWP_JVM_FIXTURE;
const ZSIM = process.env.ZJDWP_ZSIM;
// zsim as a test starts it itself (under Wine, where ZSIM is the zsim.exe the adapter launches).
const ZSIM_COMMAND = process.env.ZJDWP_ZSIM_COMMAND || ZSIM;

// A file as the adapter names it: under Wine a Windows path, on the drive that stands for the root.
const WINE_DRIVE = process.env.ZJDWP_DAP_WINE_DRIVE;
function adapterPath(file) {
    return WINE_DRIVE ? WINE_DRIVE + file.replace(/\//g, '\\') : file;
}

// A generous bound for anything the adapter or a debuggee does; a test that needs it has failed.
const BOUND = 60000;

// The fixture's Java source of a unit, which the rule from file names maps to the unit.
function fixtureFile(relative) {
    return path.join(JVM_FIXTURE, relative);
}

function jvmCommand(mainClass, agent = 'server=n,address=127.0.0.1:{port},suspend=y') {
    return [JAVA, `-agentlib:jdwp=transport=dt_socket,${agent}`,
        '-XX:ErrorFile=/tmp/zjdwp-dap-jvm-crash-%p.log', '-cp', JVM_CLASSES, mainClass];
}

// The adapter over standard input and output, with its standard error kept for the end of the test.
async function startClient() {
    const dc = new DebugClient(ADAPTER, '--stdio', 'zemlo');
    dc.defaultTimeout = BOUND;
    await dc.start();
    // A request the adapter never answers fails, naming the request, instead of holding the test.
    const send = dc.send.bind(dc);
    dc.send = (command, args) => {
        let timer;
        const bound = new Promise((resolve, reject) => {
            timer = setTimeout(() => reject(new Error(`no response to ${command} after ${BOUND} ms`)), BOUND);
        });
        return Promise.race([send(command, args), bound]).finally(() => clearTimeout(timer));
    };
    const adapter = dc._adapterProcess;
    dc.stderrText = '';
    adapter.stderr.on('data', (data) => { dc.stderrText += data.toString(); });
    dc.exited = new Promise((resolve) => adapter.on('exit', (code, signal) => resolve({ code, signal })));
    return dc;
}

// Disconnects (when the session still runs) and checks that the adapter ended cleanly by itself: exit code
// 0 and nothing on standard error that a sanitizer would have written.
async function finish(dc, disconnect = true) {
    if (disconnect) await dc.disconnectRequest({});
    let timer;
    const bound = new Promise((resolve) => { timer = setTimeout(() => resolve(null), BOUND); });
    const end = await Promise.race([dc.exited, bound]);
    clearTimeout(timer);
    if (!end) dc._adapterProcess.kill('SIGKILL');
    assert.ok(end, 'the adapter did not end after disconnect');
    assert.strictEqual(end.code, 0, `the adapter ended with ${end.code} ${end.signal}:\n${dc.stderrText}`);
    assert.ok(!/Sanitizer|runtime error/.test(dc.stderrText), dc.stderrText);
}

// Initializes, launches and configures: the breakpoints ({path or sourceReference, lines, hitCondition}) and
// exception filters are set once the adapter says it is initialized. Waits for the first stop and answers
// the setBreakpoints answers and that stopped event.
async function launchAndStop(dc, launchArgs, { breakpoints = [], filters } = {}) {
    const stopped = dc.waitForEvent('stopped');
    const configured = dc.waitForEvent('initialized').then(async () => {
        const answers = [];
        for (const wanted of breakpoints) {
            const source = wanted.path ? { path: wanted.path } : { sourceReference: wanted.sourceReference };
            answers.push((await dc.setBreakpointsRequest({
                source,
                breakpoints: wanted.lines.map((line) => ({ line, hitCondition: wanted.hitCondition })),
            })).body.breakpoints);
        }
        if (filters) await dc.setExceptionBreakpointsRequest({ filters });
        await dc.configurationDoneRequest();
        return answers;
    });
    await dc.launch(launchArgs);
    const answers = await configured;
    return { answers, stopped: await stopped };
}

// Every output event of a category from now on: their texts joined, and the events' bodies.
function outputOf(dc, category) {
    const seen = { text: '', events: [] };
    dc.on('output', (event) => {
        if (event.body.category !== category) return;
        seen.text += event.body.output;
        seen.events.push(event.body);
    });
    return seen;
}

// Runs the request and waits for the event it causes; the wait is in place before the request goes.
async function requestAndWait(dc, eventName, request) {
    const event = dc.waitForEvent(eventName);
    await request();
    return event;
}

async function topFrame(dc, threadId) {
    const trace = await dc.stackTraceRequest({ threadId });
    return trace.body.stackFrames[0];
}

// The variables of every scope of the frame, by scope name and then by variable name.
async function scopesOf(dc, frameId) {
    const scopes = {};
    for (const scope of (await dc.scopesRequest({ frameId })).body.scopes) {
        const variables = (await dc.variablesRequest({ variablesReference: scope.variablesReference })).body.variables;
        scopes[scope.name] = { scope, variables: Object.fromEntries(variables.map((v) => [v.name, v])) };
    }
    return scopes;
}

async function childrenOf(dc, variable) {
    assert.ok(variable.variablesReference > 0, `${variable.name} has no children`);
    const variables = (await dc.variablesRequest({ variablesReference: variable.variablesReference })).body.variables;
    return Object.fromEntries(variables.map((v) => [v.name, v]));
}

// The port a child process prints on one of its streams, found by the pattern's first group.
function printedPort(child, stream, pattern) {
    return new Promise((resolve, reject) => {
        let text = '';
        child[stream].on('data', (data) => {
            text += data.toString();
            const found = pattern.exec(text);
            if (found) resolve(Number(found[1]));
        });
        child.on('exit', () => reject(new Error(`ended before it printed its port: ${text}`)));
    });
}

// Kills an adapter that a failed test left running; each test's own end is finish().
function killLeftAdapter(dc) {
    if (dc && dc._adapterProcess) dc._adapterProcess.kill('SIGKILL');
}

module.exports = {
    ADAPTER, BOUND, JAVA, JVM_CLASSES, JVM_FIXTURE, ZSIM, ZSIM_COMMAND,
    WINE_DRIVE, adapterPath, childrenOf, finish, fixtureFile, jvmCommand, killLeftAdapter, launchAndStop, outputOf, printedPort, requestAndWait, scopesOf,
    startClient, topFrame,
};
