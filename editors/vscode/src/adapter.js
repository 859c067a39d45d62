// Which zjdwp-dap a session starts, and how: the program of the zjdwp.adapterPath setting or the one on the
// PATH, talking DAP over its standard input and output, started in the session's workspace folder (where
// the adapter takes relative paths from).
'use strict';

const path = require('path');
const { expandPath, findOnPath, isProgram } = require('./programs');

const ADAPTER = 'zjdwp-dap';

// The adapter's path, or an Error whose message says what to do.
function locateAdapter(vscode, folder, env) {
    const folderPath = folder ? folder.uri.fsPath : undefined;
    const setting = vscode.workspace.getConfiguration('zjdwp', folder ? folder.uri : undefined).get('adapterPath', '');
    if (typeof setting === 'string' && setting.trim() !== '') {
        const wanted = setting.trim();
        const file = expandPath(wanted, folderPath);
        if (!path.isAbsolute(file)) {
            return new Error(`The setting zjdwp.adapterPath (${wanted}) is a relative path, and no workspace `
                + 'folder is open to take it from.');
        }
        if (!isProgram(file)) {
            return new Error(`The setting zjdwp.adapterPath names ${file}, which is no program that can be run.`);
        }
        return file;
    }
    const found = findOnPath(ADAPTER, env);
    if (!found) {
        return new Error(`${ADAPTER} was not found on the PATH: install zjdwp (cmake --install puts it in bin/) `
            + 'or set zjdwp.adapterPath to the program.');
    }
    return found;
}

class AdapterDescriptorFactory {
    constructor(vscode, env) {
        this.vscode = vscode;
        this.env = env;
    }

    createDebugAdapterDescriptor(session) {
        const adapter = locateAdapter(this.vscode, session.workspaceFolder, this.env);
        if (adapter instanceof Error) throw adapter;
        const options = session.workspaceFolder ? { cwd: session.workspaceFolder.uri.fsPath } : undefined;
        return new this.vscode.DebugAdapterExecutable(adapter, ['--stdio'], options);
    }
}

module.exports = { ADAPTER, AdapterDescriptorFactory, locateAdapter };
