// The units' text that a Zemlo session shows comes from the debuggee, in documents of the editor's debug:
// scheme named after the unit (APP.SHOP), which no file extension marks as Zemlo. They are given the
// language zemlo, so that they are highlighted and take breakpoints as .zem files do.
'use strict';

const LANGUAGE = 'zemlo';

class UnitSources {
    constructor(vscode, type) {
        this.vscode = vscode;
        this.type = type;
        this.sessions = new Set();
    }

    // Registers the listeners; what it returns is disposed with the extension.
    watch() {
        const { debug, workspace } = this.vscode;
        return [
            debug.onDidStartDebugSession((session) => {
                if (session.type === this.type) this.sessions.add(session.id);
            }),
            debug.onDidTerminateDebugSession((session) => this.sessions.delete(session.id)),
            workspace.onDidOpenTextDocument((document) => this.adopt(document)),
        ];
    }

    // The debug: scheme's query names the session the document's text came from: session=ID&ref=N.
    isUnitSource(document) {
        if (document.uri.scheme !== 'debug' || document.languageId === LANGUAGE) return false;
        const session = new URLSearchParams(document.uri.query).get('session');
        return session !== null && this.sessions.has(session);
    }

    adopt(document) {
        if (this.isUnitSource(document)) return this.vscode.languages.setTextDocumentLanguage(document, LANGUAGE);
        return undefined;
    }
}

module.exports = { LANGUAGE, UnitSources };
