// The extension's entry: the debugger type zemlo, served by zjdwp-dap. Everything it does goes through the
// editor's API object handed in, so that the same code runs inside the editor and in the tests without it.
'use strict';

const { AdapterDescriptorFactory } = require('./adapter');
const { ConfigurationProvider, TYPE } = require('./configuration');
const { UnitSources } = require('./unit_sources');

function activateWith(vscode, context, env) {
    context.subscriptions.push(
        vscode.debug.registerDebugConfigurationProvider(TYPE, new ConfigurationProvider(vscode, env)),
        vscode.debug.registerDebugAdapterDescriptorFactory(TYPE, new AdapterDescriptorFactory(vscode, env)),
        ...new UnitSources(vscode, TYPE).watch(),
    );
}

function activate(context) {
    // Only the editor has this module: it is required here and nowhere else.
    activateWith(require('vscode'), context, process.env);
}

function deactivate() {}

module.exports = { activate, activateWith, deactivate };
