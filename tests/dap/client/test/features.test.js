// What every debugger has, through the adapter against zsim: conditions, hit conditions and log points on
// line breakpoints, breakpoints on routines, exceptions by name with their messages, expressions in
// watches, hovers and the console, setting a place by its name, completions, the lines that take a
// breakpoint, running without debugging and stopping at the first line. One table per feature, its errors
// among its rows.
'use strict';

const assert = require('assert');
const path = require('path');
const {
    ZSIM, adapterPath, finish, killLeftAdapter, outputOf, requestAndWait, scopesOf, startClient, topFrame,
} = require('./support');

const SHOP = path.resolve(__dirname, '../../../../tools/zsim/demo/shop.zem');
const MODELS = path.join(__dirname, '..', 'models');
const COUNT = path.join(MODELS, 'count.zem');
const REFUSE = path.join(MODELS, 'refuse.zem');
// count.zem's line in the loop, and shop.zem's first line of BOOK (Ada's order, then Brian's).
const TURN_LINE = 5;
const BOOK_LINE = 21;

// Runs the launched model to its end, continuing at each stop: what each stop showed, by `look`.
async function stopsUntilExit(dc, { first, exited }, look) {
    const seen = [];
    let ended = false;
    exited.then(() => { ended = true; });
    let stopped = first;
    while (stopped) {
        seen.push(await look(stopped));
        const next = dc.waitForEvent('stopped').catch(() => null);
        await dc.continueRequest({ threadId: stopped.body.threadId });
        stopped = await Promise.race([next, exited.then(() => null)]);
        if (ended) break;
    }
    const end = await exited;
    assert.ok(end, `the program did not end after ${JSON.stringify(seen)}`);
    return { seen, exitCode: end.body.exitCode };
}

async function localOf(dc, threadId, name) {
    const scopes = await scopesOf(dc, (await topFrame(dc, threadId)).id);
    const found = (scopes.Locals && scopes.Locals.variables[name]) || (scopes.Arguments && scopes.Arguments.variables[name]);
    return found && found.value;
}

// Launches the model with the breakpoints of its own file and answers them, with the first stop (null
// when the program ends without one).
async function launchWith(dc, model, breakpoints, extra = {}) {
    // Neither need come: a run without a stop, a stop that holds the program.
    const exited = dc.waitForEvent('exited').catch(() => null);
    const stopped = dc.waitForEvent('stopped').catch(() => null);
    const answered = dc.waitForEvent('initialized').then(async () => {
        const answer = (await dc.setBreakpointsRequest({ source: { path: model }, breakpoints })).body.breakpoints;
        if (extra.functions)
            extra.functionAnswers = (await dc.setFunctionBreakpointsRequest({ breakpoints: extra.functions })).body.breakpoints;
        if (extra.exceptions) extra.exceptionAnswers = (await dc.setExceptionBreakpointsRequest(extra.exceptions)).body.breakpoints;
        await dc.configurationDoneRequest();
        return answer;
    });
    await dc.launch({ zsim: ZSIM, model, ...(extra.launch || {}) });
    const answers = await answered;
    const first = await Promise.race([stopped, exited.then(() => null)]);
    return { answers, first, exited };
}

describe('zjdwp-dap: what every debugger has, with zsim', function () {
    let dc;
    before(function () {
        if (!ZSIM) this.skip();
    });
    afterEach(function () {
        killLeftAdapter(dc);
        dc = null;
    });

    it('stops where a condition holds, and says why where it does not parse or cannot be evaluated', async function () {
        for (const row of [
            { condition: 'quantity > 3', stops: [['Brian', '']] },
            { condition: 'customer == "Ada" and price > 10', stops: [['Ada', '']] },
            { condition: 'quantity > 100', stops: [] },
            { condition: '  ', stops: [['Ada', ''], ['Brian', '']] },
            // One that cannot be evaluated stops at every hit and says why.
            { condition: 'nosuch > 1', stops: [['Ada', /nosuch > 1 cannot be evaluated: .*NOSUCH/i], ['Brian', /NOSUCH/i]] },
            { condition: 'quantity >', refused: /the condition quantity > is no expression: column 11: /, stops: [] },
            { condition: 'quantity > 3', hitCondition: 'x3', refused: /x3/, stops: [] },
        ]) {
            dc = await startClient();
            const launched = await launchWith(dc, SHOP,
                [{ line: BOOK_LINE, condition: row.condition, hitCondition: row.hitCondition }]);
            const { answers } = launched;
            const [answer] = answers;
            if (row.refused) {
                assert.strictEqual(answer.verified, false, row.condition);
                assert.match(answer.message, row.refused);
            }
            const { seen } = await stopsUntilExit(dc, launched, async (stopped) =>
                [await localOf(dc, stopped.body.threadId, 'CUSTOMER'), stopped.body.text || '']);
            assert.strictEqual(seen.length, row.stops.length, `${row.condition}: ${JSON.stringify(seen)}`);
            row.stops.forEach(([customer, text], i) => {
                assert.strictEqual(seen[i][0], `"${customer}"`, row.condition);
                if (text instanceof RegExp) assert.match(seen[i][1], text);
                else assert.strictEqual(seen[i][1], text, row.condition);
            });
            await finish(dc);
        }
    });

    it('stops at the hits its hit condition names, counting only where the condition holds', async function () {
        for (const [hitCondition, condition, turns] of [
            ['3', undefined, ['3']],
            ['==3', undefined, ['3']],
            ['>=5', undefined, ['5', '6']],
            ['>4', undefined, ['5', '6']],
            ['%2', undefined, ['2', '4', '6']],
            ['%2', 'turn > 2', ['4', '6']],
            ['2', 'turn > 2', ['4']],
        ]) {
            dc = await startClient();
            const launched = await launchWith(dc, COUNT, [{ line: TURN_LINE, hitCondition, condition }]);
            assert.match(launched.answers[0].message, /^pending: APP.COUNT is not loaded yet$/, hitCondition);
            const { seen } = await stopsUntilExit(dc, launched, (stopped) => localOf(dc, stopped.body.threadId, 'TURN'));
            assert.deepStrictEqual(seen, turns, `${hitCondition} ${condition || ''}`);
            await finish(dc);
        }
    });

    it('prints a log point\'s message with its parts filled in and goes on', async function () {
        for (const row of [
            { logMessage: 'turn {turn}, total {total + turn}', lines: ['turn 1, total 1', 'turn 2, total 3', 'turn 3, total 6',
                'turn 4, total 10', 'turn 5, total 15', 'turn 6, total 21'] },
            { logMessage: 'even {turn}', condition: 'turn == 2 or turn == 4 or turn == 6', lines: ['even 2', 'even 4', 'even 6'] },
            { logMessage: 'from {{turn}} {turn}', hitCondition: '>=6', lines: ['from {turn} 6'] },
            { logMessage: '{nosuch} at {turn}', hitCondition: '1', lines: [/^<nosuch: .*NOSUCH.*> at 1$/i] },
            { logMessage: 'open {turn', refused: /the log message does not parse: column \d+/, lines: [] },
        ]) {
            dc = await startClient();
            const console = outputOf(dc, 'console');
            const printed = outputOf(dc, 'stdout');
            const { answers, first, exited } = await launchWith(dc, COUNT,
                [{ line: TURN_LINE, logMessage: row.logMessage, condition: row.condition, hitCondition: row.hitCondition }]);
            assert.strictEqual(first, null, `${row.logMessage}: a log point does not stop`);
            assert.strictEqual((await exited).body.exitCode, 0);
            if (row.refused) {
                assert.strictEqual(answers[0].verified, false);
                assert.match(answers[0].message, row.refused);
            } else {
                assert.match(answers[0].message, /^pending: APP.COUNT is not loaded yet$/);
            }
            const logged = console.events.filter((e) => e.source);
            assert.strictEqual(logged.length, row.lines.length, JSON.stringify(console.events));
            row.lines.forEach((line, i) => {
                if (line instanceof RegExp) assert.match(logged[i].output.trimEnd(), line);
                else assert.strictEqual(logged[i].output, `${line}\n`);
                assert.strictEqual(logged[i].line, TURN_LINE);
                assert.strictEqual(logged[i].source.path, adapterPath(COUNT));
            });
            assert.match(printed.text, /total 21/);
            await finish(dc);
        }
    });

    it('stops at a routine by its name, a local unit\'s too, and tells where it stands', async function () {
        for (const row of [
            { name: 'APP.SHOP.BOOK', at: ['APP.SHOP.BOOK', BOOK_LINE] },
            { name: 'app.shop.book', condition: 'quantity > 3', at: ['APP.SHOP.BOOK', BOOK_LINE], customer: '"Brian"' },
            // A local unit by its owner's name and its own; zsim names it by its own, its lines counted from its header.
            { name: 'APP.INVOICE.LINE', at: ['LINE', 2], ownText: true },
            { name: 'APP.TAX_ON', hitCondition: '>=1', at: ['APP.TAX_ON', 32] },
            { name: 'APP.SHOP.BOOK', condition: 'quantity >', refused: /column 11/ },
            { name: 'APP.SHOP.BOOK', hitCondition: '>', refused: /./ },
            { name: '  ', refused: /names a routine/ },
            { name: 'APP.SHOP.NOTHING', refused: /NOTHING/ },
        ]) {
            dc = await startClient();
            const changed = [];
            dc.on('breakpoint', (event) => changed.push(event.body.breakpoint));
            const extra = { functions: [{ name: row.name, condition: row.condition, hitCondition: row.hitCondition }] };
            const { first } = await launchWith(dc, SHOP, [], extra);
            const [answer] = extra.functionAnswers;
            if (row.refused) {
                const told = [answer, ...changed.filter((b) => b.id === answer.id)];
                assert.ok(told.every((b) => !b.verified), row.name);
                assert.match(told.map((b) => b.message || '').join(' '), row.refused);
                if (first) await dc.continueRequest({ threadId: first.body.threadId });
                await finish(dc);
                continue;
            }
            assert.ok(first, `${row.name} stopped nothing`);
            assert.deepStrictEqual(first.body.hitBreakpointIds, [answer.id]);
            const top = await topFrame(dc, first.body.threadId);
            assert.deepStrictEqual([top.name, top.line], row.at);
            const where = [answer, ...changed.filter((b) => b.id === answer.id)].find((b) => b.verified);
            assert.ok(where, `${row.name} is never told verified`);
            assert.strictEqual(where.line, row.at[1]);
            if (!row.ownText) assert.deepStrictEqual([top.source.path, where.source.path], [adapterPath(SHOP), adapterPath(SHOP)]);
            else assert.strictEqual(where.source.sourceReference, top.source.sourceReference);
            if (row.customer) assert.strictEqual(await localOf(dc, first.body.threadId, 'CUSTOMER'), row.customer);
            await finish(dc);
        }
    });

    it('stops at exceptions by name, and tells the message they were raised with', async function () {
        for (const row of [
            { exceptions: { filters: [], filterOptions: [{ filterId: 'caught', condition: 'OUT_OF_STOCK' }] },
                at: ['APP.SHOP.BOOK', 23], id: 'OUT_OF_STOCK', message: 'only 3 left for Brian', mode: 'always',
                description: 'OUT_OF_STOCK: only 3 left for Brian (caught, raised in APP.SHOP line 10)' },
            { exceptions: { filters: [], filterOptions: [{ filterId: 'caught', condition: 'NO_DATA, app.shop.out_of_stock' }] },
                at: ['APP.SHOP.BOOK', 23], id: 'OUT_OF_STOCK' },
            { exceptions: { filters: [], exceptionOptions: [{ path: [{ names: ['TOO_LARGE'] }], breakMode: 'always' }] },
                at: ['APP.SHOP.BOOK', 21], id: 'TOO_LARGE' },
            { exceptions: { filters: [], exceptionOptions: [{ path: [{ names: ['OUT_OF_STOCK'] }], breakMode: 'unhandled' }] } },
            { model: REFUSE, exceptions: { filters: [], filterOptions: [{ filterId: 'uncaught', condition: 'BAD_VALUE' }] },
                at: ['APP.REFUSE', 4], id: 'BAD_VALUE', message: 'too much: 500', mode: 'unhandled' },
            { model: REFUSE, exceptions: { filters: ['uncaught'], exceptionOptions: [{ path: [], breakMode: 'never' }] },
                at: ['APP.REFUSE', 4], id: 'BAD_VALUE', answers: [true, true] },
            { exceptions: { filters: ['everything'], filterOptions: [{ filterId: 'caught', condition: 'OUT OF STOCK' },
                { filterId: 'raised', condition: 'X' }],
            exceptionOptions: [{ path: [{ names: ['X'], negate: true }], breakMode: 'always' }, { breakMode: 'sometimes' }] },
            answers: [/no exception filter is named everything/, /OUT OF STOCK is no name/, /no exception filter is named raised/,
                /negate is not supported/, /never, always, unhandled or userUnhandled, not sometimes/] },
        ]) {
            dc = await startClient();
            const extra = { exceptions: row.exceptions };
            const { first } = await launchWith(dc, row.model || SHOP, [], extra);
            (row.answers || []).forEach((expected, i) => {
                const answer = extra.exceptionAnswers[i];
                if (expected === true) assert.strictEqual(answer.verified, true, JSON.stringify(answer));
                else assert.ok(!answer.verified && expected.test(answer.message), JSON.stringify(answer));
            });
            if (!row.at) {
                assert.strictEqual(first, null, JSON.stringify(row.exceptions));
                await finish(dc);
                continue;
            }
            assert.ok(first, JSON.stringify(row.exceptions));
            assert.strictEqual(first.body.reason, 'exception');
            const threadId = first.body.threadId;
            const top = await topFrame(dc, threadId);
            assert.deepStrictEqual([top.name, top.line], row.at);
            const info = (await dc.exceptionInfoRequest({ threadId })).body;
            assert.strictEqual(info.exceptionId, row.id);
            if (row.message) {
                assert.strictEqual(info.details.message, row.message);
                assert.strictEqual(info.breakMode, row.mode);
                assert.ok(first.body.text.includes(row.message), first.body.text);
                if (row.description) assert.strictEqual(info.description, row.description);
            }
            await finish(dc);
        }
    });

    it('evaluates expressions in watches, hovers and the console, and refuses with the column', async function () {
        dc = await startClient();
        const { first } = await launchWith(dc, SHOP, [{ line: BOOK_LINE }]);
        const frameId = (await topFrame(dc, first.body.threadId)).id;
        for (const [expression, context, frame, result, type] of [
            ['quantity * price', 'watch', true, '39.98', 'NUMBER'],
            ['upper(customer) & "!"', 'hover', true, '"ADA!"', 'VARCHAR2'],
            ['stock > 2 and tax_rate == 20', 'repl', true, 'TRUE', 'BOOLEAN'],
            ['customer', 'hover', true, '"Ada"', 'VARCHAR2(30)'],
            ['APP.SHOP.TAX_RATE + 1', 'repl', false, '21', 'NUMBER'],
            ['APP.SHOP.TAX_RATE', 'watch', false, '20', 'NUMBER(4, 2)'],
            ['length("Zemlo") * 2', 'repl', false, '10', 'NUMBER'],
            ['quantity *', 'watch', true, /column 11: expected a value/],
            ['nosuch + 1', 'repl', true, /NOSUCH/i],
            ['quantity', 'hover', false, /no variable quantity is known/],
            ['1 / 0', 'repl', false, /ZERO_DIVIDE|divi/i],
            ['   ', 'repl', true, /nothing to evaluate/],
        ]) {
            const request = dc.evaluateRequest({ expression, context, frameId: frame ? frameId : undefined });
            if (result instanceof RegExp) {
                await assert.rejects(request, result, expression);
                continue;
            }
            const body = (await request).body;
            assert.deepStrictEqual([body.result, body.type], [result, type], expression);
        }
        await assert.rejects(dc.evaluateRequest({ expression: 'quantity', frameId: 999, context: 'watch' }), /frame 999 is gone/);
        await finish(dc);
    });

    it('sets a place named by an expression, and refuses what the kind cannot hold before the debuggee is asked', async function () {
        dc = await startClient();
        const printed = outputOf(dc, 'stdout');
        const { first } = await launchWith(dc, SHOP, [{ line: BOOK_LINE }]);
        const threadId = first.body.threadId;
        const frameId = (await topFrame(dc, threadId)).id;
        for (const [expression, value, frame, result, type] of [
            ['quantity', '1', true, '1', 'KIV_INTEGER'],
            ['customer', 'Zoe', true, '"Zoe"', 'VARCHAR2(30)'],
            ['APP.SHOP.TAX_RATE', '10', false, '10', 'NUMBER(4, 2)'],
            ['stock', '50', true, '50', 'KIV_INTEGER'],
            ['customer', '""', true, /a VARCHAR2\(30\) holds no empty text; NULL clears it/],
            ['customer', '', true, /a VARCHAR2\(30\) holds no empty text; NULL clears it/],
            ['tax_rate', 'NULL', true, /TAX_RATE is a NUMBER\(4, 2\) that may not be NULL/],
            ['stock', '500', true, /500/],
            ['quantity * 2', '3', true, /quantity \* 2 is no place to set/],
            ['nosuch', '3', true, /no variable nosuch is in scope here/],
            ['price', 'cheap', true, /cheap is no value of NUMBER\(10, 2\)/],
        ]) {
            const request = dc.customRequest('setExpression', { expression, value, frameId: frame ? frameId : undefined });
            if (result instanceof RegExp) {
                const failure = await request.then(() => null, (error) => error);
                assert.ok(failure, `${expression} = ${value} was taken`);
                assert.match(failure.message, result, expression);
                assert.doesNotMatch(failure.message, /debuggee/, `${expression} = ${value}: blamed on the debuggee`);
                continue;
            }
            const body = (await request).body;
            assert.deepStrictEqual([body.value, body.type], [result, type], expression);
        }
        // setVariable refuses the same.
        const scopes = await scopesOf(dc, frameId);
        await assert.rejects(dc.setVariableRequest({ variablesReference: scopes.Arguments.scope.variablesReference,
            name: 'CUSTOMER', value: '""' }), /a VARCHAR2\(30\) holds no empty text; NULL clears it/);
        await assert.rejects(dc.setVariableRequest({ variablesReference: scopes['Package variables'].scope.variablesReference,
            name: 'TAX_RATE', value: 'null' }), /TAX_RATE is a NUMBER\(4, 2\) that may not be NULL/);
        await dc.setBreakpointsRequest({ source: { path: SHOP }, breakpoints: [] });
        const exited = dc.waitForEvent('exited');
        await dc.continueRequest({ threadId });
        await exited;
        assert.match(printed.text, /invoice for Ada/);
        await finish(dc);
    });

    it('completes names in scope, units, their variables, words and functions', async function () {
        dc = await startClient();
        const { first } = await launchWith(dc, SHOP, [{ line: BOOK_LINE }]);
        const frameId = (await topFrame(dc, first.body.threadId)).id;
        for (const [text, column, frame, expected, absent, start] of [
            ['qua', 4, true, [['QUANTITY', 'variable']], [], 1],
            ['net + cus', 10, true, [['CUSTOMER', 'variable']], ['QUANTITY'], 7],
            ['tax', 4, true, [['TAX_RATE', 'variable']], [], 1],
            ['APP.SH', 7, false, [['APP.SHOP', 'module'], ['APP.SHOP.TAX_RATE', 'variable']], ['APP.DAY'], 1],
            ['an', 3, false, [['AND', 'keyword']], [], 1],
            ['up', 3, false, [['upper', 'function']], [], 1],
            ['qua', 4, false, [], ['QUANTITY'], 1],
            ['quantity and', 4, true, [['QUANTITY', 'variable']], [], 1],
        ]) {
            const targets = (await dc.completionsRequest({ text, column, frameId: frame ? frameId : undefined })).body.targets;
            const labels = targets.map((t) => t.label);
            for (const [label, kind] of expected) {
                const target = targets.find((t) => t.label === label);
                assert.ok(target, `${text}: no ${label} in ${labels}`);
                assert.strictEqual(target.type, kind, label);
                assert.strictEqual(target.start, start, label);
            }
            for (const label of absent) assert.ok(!labels.includes(label), `${text}: ${label} in ${labels}`);
        }
        await assert.rejects(dc.completionsRequest({ text: 'ab', column: 9 }), /column 9 is outside the text/);
        await finish(dc);
    });

    it('tells the lines that take a breakpoint', async function () {
        dc = await startClient();
        const { first } = await launchWith(dc, SHOP, [{ line: BOOK_LINE }]);
        for (const [source, line, endLine, lines] of [
            // zsim's line tables hold a block's closing lines too.
            [{ path: SHOP }, 17, 28, [21, 22, 23, 25, 26, 27, 28]],
            [{ path: SHOP }, 21, undefined, [21]],
            [{ path: SHOP }, 18, undefined, []],
            // APP.TAX_ON is not loaded yet.
            [{ path: SHOP }, 30, 35, []],
            [{ path: '/nonexistent/APP.NOTHING.zem' }, 1, 10, []],
        ]) {
            const found = (await dc.customRequest('breakpointLocations', { source, line, endLine })).body.breakpoints;
            assert.deepStrictEqual(found.map((b) => b.line), lines, `${line}-${endLine}`);
        }
        await assert.rejects(dc.customRequest('breakpointLocations', { source: { sourceReference: 999 }, line: 1 }),
            /no unit of this session has source reference 999/);
        await finish(dc);
    });

    it('runs without debugging, and stops at the first line on entry', async function () {
        for (const [launch, stops] of [
            [{ noDebug: true }, null],
            [{ noDebug: true, stopOnEntry: true }, null],
            [{ stopOnEntry: true }, ['entry', 'APP.DAY', 58]],
        ]) {
            dc = await startClient();
            const printed = outputOf(dc, 'stdout');
            const extra = { launch, functions: [{ name: 'APP.SHOP.BOOK' }], exceptions: { filters: ['caught'] } };
            const { answers, first, exited } = await launchWith(dc, SHOP, [{ line: BOOK_LINE }], extra);
            if (!stops) {
                assert.strictEqual(first, null, JSON.stringify(launch));
                for (const answer of [...answers, ...extra.functionAnswers, ...extra.exceptionAnswers]) {
                    assert.strictEqual(answer.verified, false);
                    assert.match(answer.message, /runs without debugging/);
                }
                assert.strictEqual((await exited).body.exitCode, 0);
                assert.match(printed.text, /orders booked: 1/);
                await finish(dc);
                continue;
            }
            assert.strictEqual(first.body.reason, stops[0]);
            const top = await topFrame(dc, first.body.threadId);
            assert.deepStrictEqual([top.name, top.line], stops.slice(1));
            assert.strictEqual(printed.text, '', 'nothing ran before the entry');
            const next = await requestAndWait(dc, 'stopped', () => dc.continueRequest({ threadId: first.body.threadId }));
            assert.strictEqual(next.body.reason, 'breakpoint');
            await finish(dc);
        }
    });
});
