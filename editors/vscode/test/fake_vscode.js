// The part of the editor's API that the extension uses, recording what the extension asks of it.
'use strict';

class DebugAdapterExecutable {
    constructor(command, args, options) {
        this.command = command;
        this.args = args;
        this.options = options;
    }
}

function fileUri(fsPath) {
    return { scheme: 'file', fsPath, path: fsPath, query: '' };
}

function folderOf(fsPath) {
    return { uri: fileUri(fsPath), name: require('path').basename(fsPath), index: 0 };
}

function event(listeners) {
    return (listener) => {
        listeners.push(listener);
        return { dispose: () => listeners.splice(listeners.indexOf(listener), 1) };
    };
}

// settings: the zjdwp section's values; editor: the document of the active editor ({languageId, uri}).
function fakeVscode({ settings = {}, editor } = {}) {
    const started = [];
    const terminated = [];
    const opened = [];
    const seen = { errors: [], providers: [], factories: [], languages: [], sections: [] };
    const vscode = {
        seen,
        DebugAdapterExecutable,
        window: {
            activeTextEditor: editor ? { document: editor } : undefined,
            showErrorMessage: (message) => {
                seen.errors.push(message);
                return Promise.resolve(undefined);
            },
        },
        workspace: {
            getConfiguration: (section) => {
                seen.sections.push(section);
                return { get: (key, fallback) => (key in settings ? settings[key] : fallback) };
            },
            onDidOpenTextDocument: event(opened),
        },
        debug: {
            registerDebugConfigurationProvider: (type, provider) => {
                seen.providers.push({ type, provider });
                return { dispose() {} };
            },
            registerDebugAdapterDescriptorFactory: (type, factory) => {
                seen.factories.push({ type, factory });
                return { dispose() {} };
            },
            onDidStartDebugSession: event(started),
            onDidTerminateDebugSession: event(terminated),
        },
        languages: {
            setTextDocumentLanguage: (document, languageId) => {
                seen.languages.push({ document, languageId });
                return Promise.resolve({ ...document, languageId });
            },
        },
        // What the editor does: tells the listeners.
        startSession: (session) => started.forEach((listener) => listener(session)),
        terminateSession: (session) => terminated.forEach((listener) => listener(session)),
        openDocument: (document) => opened.forEach((listener) => listener(document)),
    };
    return vscode;
}

module.exports = { fakeVscode, fileUri, folderOf };
