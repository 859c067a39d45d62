// Folders a test of the extension finds programs in: an installation (zjdwp-dap with zsim beside it), a
// build tree (tools/dap/zjdwp-dap and tools/zsim/zsim), an adapter alone, and a workspace folder with a
// model file. The programs are stand-ins that are never run.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

function program(file) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, '#!/bin/sh\nexit 0\n', { mode: 0o755 });
    return file;
}

function makeFixtures() {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'zemlo-extension-'));
    const at = (...parts) => path.join(root, ...parts);
    const fixtures = {
        root,
        installed: program(at('install', 'bin', 'zjdwp-dap')),
        installedZsim: program(at('install', 'bin', 'zsim')),
        built: program(at('build', 'tools', 'dap', 'zjdwp-dap')),
        builtZsim: program(at('build', 'tools', 'zsim', 'zsim')),
        alone: program(at('alone', 'zjdwp-dap')),
        elsewhereZsim: program(at('elsewhere', 'zsim')),
        workspace: at('workspace'),
        model: at('workspace', 'units.zem'),
        plainFile: at('workspace', 'notes.txt'),
    };
    fs.mkdirSync(at('workspace', 'sub'), { recursive: true });
    fs.writeFileSync(fixtures.model, 'block APP.MAIN {\n    print 1\n}\n');
    fs.writeFileSync(fixtures.plainFile, 'not a program\n');
    fixtures.remove = () => fs.rmSync(root, { recursive: true, force: true });
    return fixtures;
}

module.exports = { makeFixtures };
