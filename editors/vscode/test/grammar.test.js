// The Zemlo grammar as the editor runs it (vscode-textmate with vscode-oniguruma): lines of every form with
// the scope each token gets, and every line of the repository's models tokenized with nothing left over.
'use strict';

const assert = require('assert');
const { tokenize } = require('./tokenizer');
const { joinLiterals, modelsInSource, repositoryModels } = require('./models');

// A token's innermost scope, without the language's suffix.
function shown(token) {
    return token.scopes[token.scopes.length - 1].replace(/\.zemlo$/, '');
}

// Each line's tokens that are not blank: [text, innermost scope].
async function scoped(text) {
    return (await tokenize(text)).map((tokens) => tokens
        .filter((token) => token.text.trim() !== '')
        .map((token) => [token.text.trim(), shown(token)]));
}

const UNIT = 'storage.type.unit';
const KIND = 'support.type.builtin';
const ATTRIBUTE = 'constant.numeric.attribute';
const NUMBER = 'constant.numeric.decimal';
const OPEN_ATTRIBUTES = ['(', 'punctuation.section.attributes.begin'];
const CLOSE_ATTRIBUTES = [')', 'punctuation.section.attributes.end'];
const COMMA = [',', 'punctuation.separator.comma'];
const COLON = [':', 'punctuation.separator.type'];
const OPEN_BLOCK = ['{', 'punctuation.section.block.begin'];
const CLOSE_BLOCK = ['}', 'punctuation.section.block.end'];
const OPEN = ['(', 'punctuation.section.parens.begin'];
const CLOSE = [')', 'punctuation.section.parens.end'];
const ASSIGN = ['=', 'keyword.operator.assignment'];
const AMP = ['&', 'keyword.operator.concatenation'];
const DOT = ['.', 'punctuation.accessor'];

function text(content) {
    return [['"', 'punctuation.definition.string.begin'], ...(content ? [[content, 'string.quoted.double']] : []),
        ['"', 'punctuation.definition.string.end']];
}
function variable(name) {
    return [name, 'variable.other'];
}
function declared(name) {
    return [['var', 'storage.type.var'], [name, 'variable.other.declaration'], COLON];
}

const LINES = [
    // unit headers
    ['procedure APP.BOOK(customer: VARCHAR2(30), out done: BOOLEAN, inout n: NUMBER) {', [
        ['procedure', UNIT], ['APP.BOOK', 'entity.name.function'], ['(', 'punctuation.section.parameters.begin'],
        ['customer', 'variable.parameter'], COLON, ['VARCHAR2', KIND], OPEN_ATTRIBUTES, ['30', ATTRIBUTE], CLOSE_ATTRIBUTES,
        COMMA, ['out', 'storage.modifier.parameter'], ['done', 'variable.parameter'], COLON, ['BOOLEAN', KIND], COMMA,
        ['inout', 'storage.modifier.parameter'], ['n', 'variable.parameter'], COLON, ['NUMBER', KIND],
        [')', 'punctuation.section.parameters.end'], OPEN_BLOCK]],
    ['function APP.TAX_ON(in amount: NUMBER) -> NUMBER(12, 2) {', [
        ['function', UNIT], ['APP.TAX_ON', 'entity.name.function'], ['(', 'punctuation.section.parameters.begin'],
        ['in', 'storage.modifier.parameter'], ['amount', 'variable.parameter'], COLON, ['NUMBER', KIND],
        [')', 'punctuation.section.parameters.end'], ['->', 'punctuation.separator.return-type'], ['NUMBER', KIND],
        OPEN_ATTRIBUTES, ['12', ATTRIBUTE], COMMA, ['2', ATTRIBUTE], CLOSE_ATTRIBUTES, OPEN_BLOCK]],
    ['    procedure MID() {', [['procedure', UNIT], ['MID', 'entity.name.function'],
        ['(', 'punctuation.section.parameters.begin'], [')', 'punctuation.section.parameters.end'], OPEN_BLOCK]],
    ['package APP.SHOP {', [['package', UNIT], ['APP.SHOP', 'entity.name.type.package'], OPEN_BLOCK]],
    ['PACKAGE Body app.shop {', [['PACKAGE', UNIT], ['Body', UNIT], ['app.shop', 'entity.name.type.package'], OPEN_BLOCK]],
    ['trigger APP.LEDGER on APP.SHOP.last_total {', [['trigger', UNIT], ['APP.LEDGER', 'entity.name.function.trigger'],
        ['on', 'keyword.other.on'], ['APP.SHOP.last_total', 'variable.other.package'], OPEN_BLOCK]],
    ['block APP.DAY {', [['block', UNIT], ['APP.DAY', 'entity.name.section.block'], OPEN_BLOCK]],
    ['block {', [['block', UNIT], OPEN_BLOCK]],
    // declarations: the kinds with their attributes, not null, the server's files
    ['    var tax_rate: NUMBER(4, 2)! = 20', [...declared('tax_rate'), ['NUMBER', KIND], OPEN_ATTRIBUTES, ['4', ATTRIBUTE],
        COMMA, ['2', ATTRIBUTE], CLOSE_ATTRIBUTES, ['!', 'keyword.operator.not-null'], ASSIGN, ['20', NUMBER]]],
    ['    var tiny: NUMBER(3, -84)', [...declared('tiny'), ['NUMBER', KIND], OPEN_ATTRIBUTES, ['3', ATTRIBUTE], COMMA,
        ['-84', ATTRIBUTE], CLOSE_ATTRIBUTES]],
    ['    VAR span: interval_day_to_second(2, 6)!', [...declared('span').map((t) => (t[0] === 'var' ? ['VAR', t[1]] : t)),
        ['interval_day_to_second', KIND], OPEN_ATTRIBUTES, ['2', ATTRIBUTE], COMMA, ['6', ATTRIBUTE], CLOSE_ATTRIBUTES,
        ['!', 'keyword.operator.not-null']]],
    ['    var at: TIMESTAMP_WITH_LOCAL_TIMEZONE', [...declared('at'), ['TIMESTAMP_WITH_LOCAL_TIMEZONE', KIND]]],
    ['    exception OUT_OF_STOCK', [['exception', 'storage.type.exception'], ['OUT_OF_STOCK', 'entity.name.type.exception']]],
    ['file "DOCS/terms.txt" = "Due in 30 days."', [['file', 'keyword.other.file'], ...text('DOCS/terms.txt'), ASSIGN,
        ...text('Due in 30 days.')]],
    // literals of every kind
    ['    x = 150.25 + 1e3 - 2.5E-7 * 0', [variable('x'), ASSIGN, ['150.25', NUMBER], ['+', 'keyword.operator.arithmetic'],
        ['1e3', NUMBER], ['-', 'keyword.operator.arithmetic'], ['2.5E-7', NUMBER], ['*', 'keyword.operator.arithmetic'],
        ['0', NUMBER]]],
    ['    print "say \\"hi\\"\\n\\t\\\\" & "" & "\\q"', [['print', 'keyword.other.print'],
        ['"', 'punctuation.definition.string.begin'], ['say', 'string.quoted.double'], ['\\"', 'constant.character.escape'],
        ['hi', 'string.quoted.double'], ['\\"', 'constant.character.escape'], ['\\n', 'constant.character.escape'],
        ['\\t', 'constant.character.escape'], ['\\\\', 'constant.character.escape'],
        ['"', 'punctuation.definition.string.end'], AMP, ...text(''), AMP, ['"', 'punctuation.definition.string.begin'],
        ['\\q', 'invalid.illegal.escape'], ['"', 'punctuation.definition.string.end']]],
    ['    ok = TRUE and not False or x == NULL', [variable('ok'), ASSIGN, ['TRUE', 'constant.language.boolean'],
        ['and', 'keyword.operator.logical'], ['not', 'keyword.operator.logical'], ['False', 'constant.language.boolean'],
        ['or', 'keyword.operator.logical'], variable('x'), ['==', 'keyword.operator.comparison'],
        ['NULL', 'constant.language.null']]],
    ['    if note is not null and total IS NULL {', [['if', 'keyword.control'], variable('note'),
        ['is', 'keyword.operator.comparison'], ['not', 'keyword.operator.logical'], ['null', 'constant.language.null'],
        ['and', 'keyword.operator.logical'], variable('total'), ['IS', 'keyword.operator.comparison'],
        ['NULL', 'constant.language.null'], OPEN_BLOCK]],
    ['    d = DATE "2024-02-29" + INTERVAL_YEAR_TO_MONTH "+01-06"', [variable('d'), ASSIGN, ['DATE', KIND],
        ...text('2024-02-29'), ['+', 'keyword.operator.arithmetic'], ['INTERVAL_YEAR_TO_MONTH', KIND], ...text('+01-06')]],
    ['    b = BLOB "0AFF" != bfile "DOCS/a.txt"', [variable('b'), ASSIGN, ['BLOB', KIND], ...text('0AFF'),
        ['!=', 'keyword.operator.comparison'], ['bfile', KIND], ...text('DOCS/a.txt')]],
    ['    t = TIMESTAMP_WITH_TIMEZONE "2024-02-29 12:30:45.5 +02:00"', [variable('t'), ASSIGN,
        ['TIMESTAMP_WITH_TIMEZONE', KIND], ...text('2024-02-29 12:30:45.5 +02:00')]],
    // statements
    ['    if a < 1 {', [['if', 'keyword.control'], variable('a'), ['<', 'keyword.operator.comparison'], ['1', NUMBER], OPEN_BLOCK]],
    ['    } else if a >= 2 {', [CLOSE_BLOCK, ['else', 'keyword.control'], ['if', 'keyword.control'], variable('a'),
        ['>=', 'keyword.operator.comparison'], ['2', NUMBER], OPEN_BLOCK]],
    ['    while n <= 10 {', [['while', 'keyword.control'], variable('n'), ['<=', 'keyword.operator.comparison'], ['10', NUMBER], OPEN_BLOCK]],
    ['    for i in 10 to 1 step -2 {', [['for', 'keyword.control'], variable('i'), ['in', 'keyword.control'], ['10', NUMBER],
        ['to', 'keyword.control'], ['1', NUMBER], ['step', 'keyword.control'], ['-', 'keyword.operator.arithmetic'],
        ['2', NUMBER], OPEN_BLOCK]],
    ['    try {', [['try', 'keyword.control'], OPEN_BLOCK]],
    ['    } catch TOO_LARGE, APP.SHOP.OUT_OF_STOCK {', [CLOSE_BLOCK, ['catch', 'keyword.control.catch'],
        ['TOO_LARGE', 'support.class.exception'], COMMA, ['APP.SHOP.OUT_OF_STOCK', 'entity.name.type.exception'], OPEN_BLOCK]],
    ['    } catch any {', [CLOSE_BLOCK, ['catch', 'keyword.control.catch'], ['any', 'keyword.control.any'], OPEN_BLOCK]],
    ['        raise OUT_OF_STOCK("only " & stock)', [['raise', 'keyword.control.raise'],
        ['OUT_OF_STOCK', 'entity.name.type.exception'], OPEN, ...text('only'), AMP, variable('stock'), CLOSE]],
    ['        raise bad_value', [['raise', 'keyword.control.raise'], ['bad_value', 'support.class.exception']]],
    ['        raise', [['raise', 'keyword.control.raise']]],
    ['    return amount * APP.SHOP.tax_rate / 100', [['return', 'keyword.control'], variable('amount'),
        ['*', 'keyword.operator.arithmetic'], variable('APP'), DOT, variable('SHOP'), DOT, variable('tax_rate'),
        ['/', 'keyword.operator.arithmetic'], ['100', NUMBER]]],
    ['    APP.SHOP.BOOK(customer, 2)', [['APP.SHOP.BOOK', 'entity.name.function.call'], OPEN, variable('customer'), COMMA,
        ['2', NUMBER], CLOSE]],
    ['    append(note, substr(text, 1, length(text)))', [['append', 'support.function.builtin'], OPEN, variable('note'),
        COMMA, ['substr', 'support.function.builtin'], OPEN, variable('text'), COMMA, ['1', NUMBER], COMMA,
        ['length', 'support.function.builtin'], OPEN, variable('text'), CLOSE, CLOSE, CLOSE]],
    ['    print "  ledger: " & old & " -> " & new  # after each write', [['print', 'keyword.other.print'],
        ...text('ledger:'), AMP, ['old', 'variable.language.trigger'], AMP, ...text('->'), AMP,
        ['new', 'variable.language.trigger'], ['#', 'punctuation.definition.comment'], ['after each write', 'comment.line.number-sign']]],
    ['# var x: NUMBER = "not code"', [['#', 'punctuation.definition.comment'], ['var x: NUMBER = "not code"', 'comment.line.number-sign']]],
    // what the lexer refuses
    ['    x = 1 @ 2', [variable('x'), ASSIGN, ['1', NUMBER], ['@', 'invalid.illegal.character'], ['2', NUMBER]]],
];

describe('the Zemlo grammar', function () {
    it('gives each token of a line its scope', async function () {
        for (const [line, expected] of LINES) {
            assert.deepStrictEqual((await scoped(line))[0], expected, line);
        }
    });

    it('ends a text left open, a kind\'s attributes and a header at the end of their line', async function () {
        const lines = await scoped([
            '    print "not closed',
            '    var n: NUMBER(10,',
            'procedure APP.P(a: NUMBER',
            '    x = 1',
        ].join('\n'));
        for (const line of lines.slice(0, 3)) assert.ok(line.length > 0);
        assert.deepStrictEqual(lines[3], [variable('x'), ASSIGN, ['1', NUMBER]]);
    });

    it('leaves no character of the repository\'s models outside a token, and finds nothing it refuses', async function () {
        const models = repositoryModels();
        assert.ok(models.some((model) => model.name === 'tools/zsim/demo/shop.zem'));
        assert.ok(models.some((model) => model.name.endsWith('.cpp (model 1)')), 'no model found in the test sources');
        for (const model of models) {
            (await tokenize(model.text)).forEach((tokens, index) => {
                for (const token of tokens) {
                    const where = `${model.name}:${index + 1}: "${token.text}"`;
                    if (token.text.trim() !== '') assert.ok(token.scopes.length > 1, `${where} is in no token`);
                    assert.ok(!token.scopes.some((scope) => scope.startsWith('invalid.')), `${where} is ${token.scopes.join(' ')}`);
                }
            });
        }
    });

    it('finds the models that test sources write to files for zsim', function () {
        const source = [
            'const char kKinds[] =',
            '    "block APP.KINDS {\\n"',
            '    "    var ch: CHAR(4) = \\"ab\\"\\n"',
            '    "}\\n";',
            'const std::string kNoUnit = "print 1\\n";',
            'options.model = "block APP.FAIL {\\n}\\n";',
            'ModelFile("hello.zem", "block APP.HELLO {\\n    print \\"hello\\"\\n}\\n");',
            'Load(R"(procedure APP.OUTER() {',
            '})");',
            'InBlock("    print @");',
        ].join('\n');
        assert.deepStrictEqual(modelsInSource(source), [
            'block APP.KINDS {\n    var ch: CHAR(4) = "ab"\n}\n',
            'block APP.FAIL {\n}\n',
            'block APP.HELLO {\n    print "hello"\n}\n',
            'procedure APP.OUTER() {\n}',
        ]);
        assert.strictEqual(joinLiterals('"a\\x01\\\\" "b"'), 'a\x01\\b');
    });
});
