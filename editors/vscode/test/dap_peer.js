// The editor's side of a DAP session, as few framed messages as a test needs: requests answered by their
// responses, events kept in arrival order, every wait bounded.
'use strict';

const assert = require('assert');

// A generous bound for anything the adapter or zsim does; a test that needs it has failed.
const BOUND = 60000;

class DapPeer {
    // input: where the adapter's messages arrive; output: where the peer's go.
    constructor(input, output) {
        this.output = output;
        this.seq = 1;
        this.pending = new Map();
        this.events = [];
        this.waiters = [];
        this.buffer = Buffer.alloc(0);
        input.on('data', (data) => this.receive(data));
    }

    receive(data) {
        this.buffer = Buffer.concat([this.buffer, data]);
        for (;;) {
            const headerEnd = this.buffer.indexOf('\r\n\r\n');
            if (headerEnd < 0) return;
            const length = Number(/Content-Length: *(\d+)/i.exec(this.buffer.subarray(0, headerEnd).toString())[1]);
            if (this.buffer.length < headerEnd + 4 + length) return;
            const body = this.buffer.subarray(headerEnd + 4, headerEnd + 4 + length).toString('utf8');
            this.buffer = this.buffer.subarray(headerEnd + 4 + length);
            this.dispatch(JSON.parse(body));
        }
    }

    dispatch(message) {
        if (message.type === 'response') {
            const answer = this.pending.get(message.request_seq);
            this.pending.delete(message.request_seq);
            if (answer) answer(message);
        } else if (message.type === 'event') {
            this.events.push(message);
            this.waiters = this.waiters.filter((waiter) => !waiter());
        }
    }

    // The response to the request; a failed one rejects with the adapter's message.
    request(command, args) {
        const seq = this.seq++;
        const body = JSON.stringify({ seq, type: 'request', command, arguments: args });
        this.output.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
        return bounded(new Promise((resolve, reject) => {
            this.pending.set(seq, (response) => (response.success ? resolve(response)
                : reject(new Error(`${command} failed: ${response.message}`))));
        }), `the response to ${command}`);
    }

    // The first event of that name that arrived, or arrives, after the given count of events.
    event(name, after = 0) {
        return bounded(new Promise((resolve) => {
            const look = () => {
                const found = this.events.slice(after).find((event) => event.event === name);
                if (found) resolve(found);
                return Boolean(found);
            };
            if (!look()) this.waiters.push(look);
        }), `a ${name} event`);
    }

    // The console text of the output events so far.
    console() {
        return this.events.filter((event) => event.event === 'output').map((event) => event.body.output).join('');
    }
}

function bounded(promise, what) {
    let timer;
    const bound = new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(new Error(`no ${what} within ${BOUND} ms`)), BOUND);
    });
    return Promise.race([promise, bound]).finally(() => clearTimeout(timer));
}

// Initializes, launches with the settings, sets the breakpoints ({path: [lines]}) once the adapter is
// initialized, and answers the first stopped event and the top frame of its thread.
async function launchToFirstStop(peer, settings, breakpoints) {
    const initialize = await peer.request('initialize', { adapterID: 'zemlo', linesStartAt1: true, columnsStartAt1: true });
    const initialized = peer.event('initialized');
    const stopped = peer.event('stopped');
    await peer.request('launch', settings);
    await initialized;
    for (const [file, lines] of Object.entries(breakpoints)) {
        await peer.request('setBreakpoints', { source: { path: file }, breakpoints: lines.map((line) => ({ line })) });
    }
    await peer.request('configurationDone');
    const stop = await stopped;
    const trace = await peer.request('stackTrace', { threadId: stop.body.threadId, levels: 1 });
    return { capabilities: initialize.body, stop, top: trace.body.stackFrames[0] };
}

// Waits for a child process to end, within the bound; answers its exit code and signal.
function ended(child) {
    if (child.exitCode !== null || child.signalCode !== null) {
        return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
    }
    return bounded(new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal }))),
        'end of the adapter');
}

// Disconnects and checks that the adapter ended by itself, cleanly and with nothing from a sanitizer.
async function finish(peer, child, stderr) {
    await peer.request('disconnect', {});
    child.stdin.end();
    const end = await ended(child);
    assert.deepStrictEqual(end, { code: 0, signal: null }, stderr.text);
    assert.ok(!/Sanitizer|runtime error/.test(stderr.text), stderr.text);
}

// The text a stream has written so far, kept as it arrives.
function collect(stream) {
    const seen = { text: '' };
    stream.on('data', (data) => { seen.text += data.toString(); });
    return seen;
}

module.exports = { BOUND, DapPeer, collect, ended, finish, launchToFirstStop };
