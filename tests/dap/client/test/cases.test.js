// What a new user met in an editor, mended: a breakpoint in the model file that was launched, one on a
// comment before a routine's first code line, a pending one that turns out to have no code, a package
// variable hovered by its bare name, a launched command that never connects, a text longer than the
// display limit; and expressions of the language in watches and hovers.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {
    ZSIM, BOUND, adapterPath, childrenOf, finish, killLeftAdapter, launchAndStop, requestAndWait, scopesOf, startClient, topFrame,
} = require('./support');

const SHOP = path.resolve(__dirname, '../../../../tools/zsim/demo/shop.zem');

// The processes of a group that still live (a killed one stays a zombie until it is reaped).
function livingMembers(group) {
    const living = [];
    for (const name of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(name)) continue;
        let stat;
        try { stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8'); } catch (e) { continue; }
        const [state, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        if (Number(pgrp) === group && state !== 'Z' && state !== 'X') living.push(Number(name));
    }
    return living;
}

async function eventually(test, what) {
    const deadline = Date.now() + BOUND;
    while (!test()) {
        if (Date.now() > deadline) throw new Error(`${what} did not happen`);
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
}

describe('zjdwp-dap: the cases a new user met', function () {
    let dc;
    before(function () {
        if (!ZSIM) this.skip();
    });
    afterEach(function () {
        killLeftAdapter(dc);
        dc = null;
    });

    it('stops in the launched model file at its own lines, a comment moved to the code below it', async function () {
        dc = await startClient();
        const changed = [];
        dc.on('breakpoint', (event) => changed.push(event.body.breakpoint));
        const { answers, stopped } = await launchAndStop(dc, { zsim: ZSIM, model: SHOP },
            { breakpoints: [{ path: SHOP, lines: [18, 32] }] });
        const [comment, tax] = answers[0];
        assert.strictEqual(tax.verified, false);
        assert.match(tax.message, /pending: APP.TAX_ON is not loaded yet/);
        // The comment's breakpoint took effect in BOOK's first code line as the body loaded.
        assert.deepStrictEqual(changed.map((b) => [b.id, b.verified, b.line]), [[comment.id, true, 21]]);
        let top = await topFrame(dc, stopped.body.threadId);
        assert.deepStrictEqual([top.name, top.line, top.source.path], ['APP.SHOP.BOOK', 21, adapterPath(SHOP)]);
        assert.deepStrictEqual(stopped.body.hitBreakpointIds, [comment.id]);

        // Hovering the body's package variable by its bare name, and an expression over the frame.
        const hover = (await dc.evaluateRequest({ expression: 'last_total', frameId: top.id, context: 'hover' })).body;
        assert.deepStrictEqual([hover.result, hover.type], ['0', 'NUMBER(12, 2)']);
        const watch = (await dc.evaluateRequest({ expression: 'quantity * price + stock', frameId: top.id, context: 'watch' })).body;
        assert.deepStrictEqual([watch.result, watch.type], ['44.98', 'NUMBER']);
        await assert.rejects(dc.evaluateRequest({ expression: 'quantity *', frameId: top.id, context: 'watch' }),
            /column 11: expected a value/);

        const atTax = await requestAndWait(dc, 'stopped', () => dc.continueRequest({ threadId: stopped.body.threadId }));
        top = await topFrame(dc, atTax.body.threadId);
        assert.deepStrictEqual([top.name, top.line, top.source.path], ['APP.TAX_ON', 32, adapterPath(SHOP)]);
        assert.deepStrictEqual(atTax.body.hitBreakpointIds, [tax.id]);
        assert.ok(changed.some((b) => b.id === tax.id && b.verified && b.line === 32));
        await finish(dc);
    });

    it('tells once, with its reason, that a pending breakpoint has no code', async function () {
        dc = await startClient();
        const changed = [];
        dc.on('breakpoint', (event) => changed.push(event.body.breakpoint));
        const TAX = '/nonexistent/units/APP.TAX_ON.zem';
        const { answers } = await launchAndStop(dc, { zsim: ZSIM },
            { breakpoints: [{ path: TAX, lines: [40, 2] }] });
        const [pastTheEnd] = answers[0];
        assert.match(pastTheEnd.message, /^pending/);
        const told = changed.filter((b) => b.id === pastTheEnd.id);
        assert.deepStrictEqual(told.map((b) => [b.verified, b.message]), [[false, 'APP.TAX_ON has no code at line 40']]);
        await finish(dc);
    });

    it('shows a long text with its cut and its length, and the whole as a child', async function () {
        const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zjdwp-dap-long-'));
        const text = Array.from({ length: 1503 }, (_, i) => String(i % 10)).join('');
        const model = path.join(folder, 'long.zem');
        fs.writeFileSync(model, `block APP.NOTE {\n    var note: VARCHAR2(2000) = "${text}"\n    print length(note)\n}\n`);
        try {
            dc = await startClient();
            const { stopped } = await launchAndStop(dc, { zsim: ZSIM, model }, { breakpoints: [{ path: model, lines: [3] }] });
            const note = (await scopesOf(dc, (await topFrame(dc, stopped.body.threadId)).id)).Locals.variables.NOTE;
            assert.strictEqual(note.value, `"${text.slice(0, 1000)}\u2026" (1,503 characters)`);
            assert.strictEqual((await childrenOf(dc, note))._value.value, `"${text}"`);
            await finish(dc);
        } finally {
            fs.rmSync(folder, { recursive: true, force: true });
        }
    });

    it('ends a launched command that never connects within its timeout, with all it started', async function () {
        dc = await startClient();
        let printed = '';
        dc.on('output', (event) => { if (event.body.category === 'stderr') printed += event.body.output; });
        await dc.initializeRequest();
        await assert.rejects(dc.launchRequest({ command: ['sh', '-c', 'echo $$ >&2; sleep 600 & wait'], timeout: 1000 }),
            /sh did not connect to 127\.0\.0\.1:\d+ within 1000 ms/);
        const group = Number(printed.trim());
        assert.ok(group > 0, printed);
        await eventually(() => livingMembers(group).length === 0, 'the end of the launched group');
        await finish(dc);
    });
});
