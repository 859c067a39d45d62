// The README's configuration for Neovim's nvim-dap, as far as it runs without Neovim: its init.lua run in
// Lua with a stand-in for nvim-dap, and each adapter it defines started as nvim-dap starts it (the command
// with its arguments, ${port} replaced by a free port for the one over TCP), answering initialize and
// launching the demo to a first stop with the README's first configuration.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { DapPeer, collect, ended, finish, launchToFirstStop } = require('./dap_peer');

const ADAPTER = process.env.ZJDWP_DAP;
const ZSIM = process.env.ZJDWP_ZSIM;
const README = fs.readFileSync(path.join(__dirname, '..', '..', '..', 'README.md'), 'utf8');

function findLua() {
    if (process.env.ZJDWP_LUA) return process.env.ZJDWP_LUA;
    for (const name of ['lua5.4', 'lua5.3', 'lua', 'luajit']) {
        for (const folder of (process.env.PATH || '').split(path.delimiter)) {
            const file = path.join(folder, name);
            if (folder && fs.existsSync(file)) return file;
        }
    }
    return undefined;
}

// The README's init.lua for nvim-dap, run: the adapters and configurations it defines.
function readmeNvimDap(root) {
    const found = /Neovim with nvim-dap, in `init\.lua`[^\n]*\n\n```lua\n([\s\S]*?)```/.exec(README);
    assert.ok(found, "the README's init.lua for nvim-dap is not found");
    const file = path.join(root, 'init.lua');
    fs.writeFileSync(file, found[1]);
    return JSON.parse(childProcess.execFileSync(findLua(), [path.join(__dirname, 'nvim_dap.lua'), file], { encoding: 'utf8' }));
}

function freePort() {
    return new Promise((resolve, reject) => {
        const server = net.createServer();
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

// Resolves once the text the stream has written matches.
function printed(stream, pattern) {
    return new Promise((resolve) => {
        let text = '';
        stream.on('data', (data) => {
            text += data.toString();
            if (pattern.test(text)) resolve(text);
        });
    });
}

describe("the README's nvim-dap configuration", function () {
    let root;
    let nvim;
    let child;
    let env;
    before(function () {
        if (!ADAPTER || !ZSIM || !findLua()) this.skip();
        root = fs.mkdtempSync(path.join(os.tmpdir(), 'zemlo-nvim-'));
        fs.mkdirSync(path.join(root, 'bin'));
        fs.symlinkSync(ADAPTER, path.join(root, 'bin', 'zjdwp-dap'));
        env = { ...process.env, PATH: [path.join(root, 'bin'), process.env.PATH].join(path.delimiter) };
        nvim = readmeNvimDap(root);
    });
    after(function () {
        if (root) fs.rmSync(root, { recursive: true, force: true });
    });
    afterEach(function () {
        if (child && child.exitCode === null) child.kill('SIGKILL');
        child = null;
    });

    // The configuration nvim-dap starts with, ${workspaceFolder} replaced as nvim-dap replaces it.
    function demoConfiguration() {
        const config = nvim.configurations.zemlo.find((c) => c.request === 'launch' && !c.model);
        assert.ok(config, 'no launch of the demo among the configurations');
        return JSON.parse(JSON.stringify(config).replaceAll('${workspaceFolder}', root));
    }

    it('defines the adapter as a program, and configurations of the type zemlo', function () {
        assert.deepStrictEqual(nvim.adapters.zemlo, { type: 'executable', command: 'zjdwp-dap' });
        assert.strictEqual(nvim.adapters.zemlo_tcp.type, 'server');
        for (const config of nvim.configurations.zemlo) {
            assert.strictEqual(config.type, 'zemlo');
            assert.ok(['launch', 'attach'].includes(config.request), config.name);
        }
    });

    it('starts the program over standard input and output and launches the demo', async function () {
        const { command, args = [] } = nvim.adapters.zemlo;
        child = childProcess.spawn(command, args, { cwd: root, env, stdio: 'pipe' });
        const stderr = collect(child.stderr);
        const peer = new DapPeer(child.stdout, child.stdin);
        const invoice = path.join(root, 'APP.INVOICE.zem');
        const { capabilities, top } = await launchToFirstStop(peer, demoConfiguration(), { [invoice]: [9] });
        assert.strictEqual(capabilities.supportsConfigurationDoneRequest, true);
        assert.deepStrictEqual([top.name, top.line], ['APP.INVOICE', 9]);
        await finish(peer, child, stderr);
    });

    it('starts the program with --port on the port it is given, connects and launches the demo', async function () {
        const adapter = nvim.adapters.zemlo_tcp;
        const port = String(await freePort());
        const args = adapter.executable.args.map((arg) => arg.replaceAll('${port}', port));
        assert.strictEqual(adapter.port.replaceAll('${port}', port), port);
        child = childProcess.spawn(adapter.executable.command, args, { cwd: root, env, stdio: 'pipe' });
        const stderr = collect(child.stderr);
        await Promise.race([printed(child.stderr, new RegExp(`listening on 127\\.0\\.0\\.1:${port}`)),
            ended(child).then((end) => { throw new Error(`the adapter ended (${end.code}): ${stderr.text}`); })]);
        const socket = net.connect(Number(port), '127.0.0.1');
        await new Promise((resolve, reject) => socket.on('connect', resolve).on('error', reject));
        const peer = new DapPeer(socket, socket);
        const { top } = await launchToFirstStop(peer, demoConfiguration(), { [path.join(root, 'APP.INVOICE.zem')]: [9] });
        assert.deepStrictEqual([top.name, top.line], ['APP.INVOICE', 9]);
        await peer.request('disconnect', {});
        socket.end();
        // The adapter over TCP serves one session after another until it is ended.
        child.kill('SIGTERM');
        await ended(child);
        assert.ok(!/Sanitizer|runtime error/.test(stderr.text), stderr.text);
    });
});
