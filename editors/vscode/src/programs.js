// Finding the programs a session runs: zjdwp-dap, and zsim where the adapter would find it.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

// Whether the path names a file that may be run.
function isProgram(file) {
    try {
        if (!fs.statSync(file).isFile()) return false;
        fs.accessSync(file, fs.constants.X_OK);
        return true;
    } catch (error) {
        return false;
    }
}

// A program's file name on this system: zsim, or zsim.exe on Windows.
function programFile(name, platform = process.platform) {
    return platform === 'win32' && !/\.exe$/i.test(name) ? `${name}.exe` : name;
}

// The first program of that name in the PATH's folders, or undefined.
function findOnPath(name, env) {
    for (const folder of (env.PATH || '').split(path.delimiter)) {
        if (!folder) continue;
        const candidate = path.join(folder, programFile(name));
        if (isProgram(candidate)) return candidate;
    }
    return undefined;
}

// A path as a person writes it in a setting: absolute, from the home folder (~/), or from the folder given.
function expandPath(file, folder) {
    if (file === '~' || file.startsWith('~/')) return path.join(os.homedir(), file.slice(1));
    if (path.isAbsolute(file) || !folder) return file;
    return path.resolve(folder, file);
}

// Where zjdwp-dap looks for zsim when a launch names none: beside the adapter's real file (an installation's
// bin/), in the build tree's tools/zsim beside tools/dap, then on the PATH.
function findZsim(adapter, env) {
    let real = adapter;
    try {
        real = fs.realpathSync(adapter);
    } catch (error) {
        // The adapter's own check reports a missing adapter.
    }
    const folder = path.dirname(real);
    for (const candidate of [path.join(folder, programFile('zsim')), path.join(folder, '..', 'zsim', programFile('zsim'))]) {
        if (isProgram(candidate)) return path.normalize(candidate);
    }
    return findOnPath('zsim', env);
}

module.exports = { expandPath, findOnPath, findZsim, isProgram, programFile };
