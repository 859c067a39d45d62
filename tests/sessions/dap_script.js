// Drives zjdwp-dap through a script of requests and awaited events, as an editor would, and prints what the
// adapter answered: each response, and each event the script waited for, as JSON without its seq (which
// counts the events that came between, in whatever order they raced). A recorded session's transcript is
// this output.
//
// Usage: node dap_script.js ADAPTER SCRIPT [NAME=VALUE ...]
// SCRIPT is a JSON array of steps: {"request": COMMAND, "arguments": {...}} sends a request and waits for its
// response; {"event": NAME} waits for the next event of that name not waited for yet. "{NAME}" in a string
// of the arguments becomes VALUE. Each wait is bounded: the script fails rather than hangs.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');

const BOUND_MS = 60000;

const [adapterPath, scriptPath, ...assignments] = process.argv.slice(2);
const values = Object.fromEntries(assignments.map((text) => {
    const equals = text.indexOf('=');
    return [text.slice(0, equals), text.slice(equals + 1)];
}));

// A string that is one "{NAME}" whose value is a number becomes that number (a port).
function substitute(value) {
    if (typeof value === 'string') {
        const whole = /^\{(\w+)\}$/.exec(value);
        if (whole && whole[1] in values && /^\d+$/.test(values[whole[1]])) return Number(values[whole[1]]);
        return value.replace(/\{(\w+)\}/g, (all, name) => (name in values ? values[name] : all));
    }
    if (Array.isArray(value)) return value.map(substitute);
    if (value && typeof value === 'object') {
        return Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, substitute(inner)]));
    }
    return value;
}

const adapter = childProcess.spawn(adapterPath, [], { stdio: ['pipe', 'pipe', 'inherit'] });
let buffered = Buffer.alloc(0);
const responses = new Map();  // request seq -> response
const events = [];            // in arrival order, each taken once
let waiter = null;            // called whenever a message comes
let exitCode = null;

adapter.on('exit', (code, signal) => {
    exitCode = code === null ? `signal ${signal}` : code;
    if (waiter) waiter();
});
adapter.stdout.on('data', (chunk) => {
    buffered = Buffer.concat([buffered, chunk]);
    for (;;) {
        const headerEnd = buffered.indexOf('\r\n\r\n');
        if (headerEnd < 0) return;
        const length = Number(/Content-Length: (\d+)/i.exec(buffered.slice(0, headerEnd).toString())[1]);
        if (buffered.length < headerEnd + 4 + length) return;
        const message = JSON.parse(buffered.slice(headerEnd + 4, headerEnd + 4 + length).toString());
        buffered = buffered.slice(headerEnd + 4 + length);
        if (message.type === 'response') responses.set(message.request_seq, message);
        else if (message.type === 'event') events.push(message);
        if (waiter) waiter();
    }
});

// Resolves with the first thing `find` finds, looking again whenever a message comes.
function waitFor(what, find) {
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no ${what} within ${BOUND_MS} ms`)), BOUND_MS);
        const look = () => {
            const found = find();
            if (found !== undefined) {
                clearTimeout(timer);
                waiter = null;
                resolve(found);
            } else if (exitCode !== null) {
                clearTimeout(timer);
                waiter = null;
                reject(new Error(`the adapter ended (${exitCode}) before ${what}`));
            }
        };
        waiter = look;
        look();
    });
}

function shown(message) {
    const { seq, ...rest } = message;
    return JSON.stringify(rest);
}

async function run() {
    const steps = JSON.parse(fs.readFileSync(scriptPath, 'utf8'));
    let seq = 0;
    const taken = new Set();
    for (const step of steps) {
        if (step.request) {
            const request = { seq: ++seq, type: 'request', command: step.request };
            if (step.arguments) request.arguments = substitute(step.arguments);
            const body = Buffer.from(JSON.stringify(request));
            adapter.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
            adapter.stdin.write(body);
            const id = seq;
            console.log(`<- ${shown(await waitFor(`the response to ${step.request}`, () => responses.get(id)))}`);
        } else {
            const index = await waitFor(`a ${step.event} event`, () => {
                const at = events.findIndex((event, i) => !taken.has(i) && event.event === step.event);
                return at < 0 ? undefined : at;
            });
            taken.add(index);
            console.log(`<- ${shown(events[index])}`);
        }
    }
    adapter.stdin.end();
    await waitFor('the adapter\'s end', () => (exitCode === null ? undefined : exitCode));
    console.log(`adapter exit code ${exitCode}`);
}

run().then(() => process.exit(0), (error) => {
    console.log(`FAILED: ${error.message}`);
    adapter.kill();
    process.exit(1);
});
