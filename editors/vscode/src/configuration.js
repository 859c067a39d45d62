// The debug configurations of type zemlo: a configuration filled in where launch.json leaves settings out
// (F5 with no launch.json debugs the open model file, or zsim's demo), and refused with one sentence where
// its settings contradict each other or name what is not there, before any adapter starts.
'use strict';

const fs = require('fs');
const path = require('path');
const { locateAdapter } = require('./adapter');
const { expandPath, findOnPath, findZsim, isProgram } = require('./programs');

const TYPE = 'zemlo';

// Each setting's form, checked before what it means.
const FORMS = {
    model: 'path', zsim: 'path', cwd: 'path', trace: 'path', listen: 'text', address: 'text',
    sessions: 'integer', idSize: 'integer', timeout: 'integer', port: 'integer',
    command: 'list', sourceMap: 'map', sourceText: 'boolean', noDebug: 'boolean', stopOnEntry: 'boolean',
};
const FORM_WORDS = {
    path: 'a path', text: 'a text', integer: 'a whole number', list: 'a list of texts',
    map: 'an object of texts (file: unit)', boolean: 'true or false',
};
const ZSIM_SETTINGS = ['model', 'zsim', 'sessions', 'idSize'];
const LAUNCH_SETTINGS = [...ZSIM_SETTINGS, 'command', 'cwd', 'stopOnEntry'];
const ATTACH_SETTINGS = ['listen', 'address', 'port'];

class Refusal extends Error {}

function hasForm(value, form) {
    switch (form) {
    case 'path': return typeof value === 'string' && value.trim() !== '';
    case 'text': return typeof value === 'string';
    case 'integer': return Number.isInteger(value);
    case 'list': return Array.isArray(value) && value.length > 0 && value.every((v) => typeof v === 'string');
    case 'map': return value !== null && typeof value === 'object' && !Array.isArray(value)
        && Object.values(value).every((v) => typeof v === 'string');
    default: return typeof value === 'boolean';
    }
}

function given(config, names) {
    return names.filter((name) => config[name] !== undefined);
}

function listed(names) {
    return names.length === 1 ? names[0] : `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;
}

function checkRange(config, name, least, greatest) {
    const value = config[name];
    if (value !== undefined && (value < least || value > greatest)) {
        throw new Refusal(`${name} goes from ${least} to ${greatest}, not ${value}.`);
    }
}

function resolveLaunch(config, folder, adapter, env) {
    const wrong = given(config, ATTACH_SETTINGS);
    if (wrong.length) {
        throw new Refusal(`${listed(wrong)} ${wrong.length === 1 ? 'is a setting' : 'are settings'} of attach: `
            + 'a launch starts its debuggee, which connects to the adapter on a port of its own.');
    }
    if (config.command) {
        const clash = given(config, ZSIM_SETTINGS);
        if (clash.length) {
            throw new Refusal(`command starts a debuggee of its own, so it does not go with ${listed(clash)} `
                + "(zsim's settings): keep one or the other.");
        }
        if (!config.command.some((argument) => argument.includes('{port}'))) {
            throw new Refusal('command passes no {port} to the debuggee, so it could not know where the adapter '
                + 'waits for it: put {port} in the argument that names the address to connect to.');
        }
    } else {
        if (config.zsim) {
            const named = /[\\/]/.test(config.zsim) ? expandPath(config.zsim, folder) : findOnPath(config.zsim, env);
            if (!named || !isProgram(named)) {
                throw new Refusal(`zsim names ${config.zsim}, which is no program that can be run.`);
            }
            config.zsim = named;
        } else {
            config.zsim = findZsim(adapter, env);
            if (!config.zsim) {
                throw new Refusal(`zsim was not found beside ${adapter} nor on the PATH: set zsim to the program, `
                    + "or command to another debuggee's command line.");
            }
        }
        if (config.model) {
            config.model = expandPath(config.model, folder);
            if (!isFile(config.model)) throw new Refusal(`The model file ${config.model} does not exist.`);
        }
        checkRange(config, 'sessions', 1, 64);
        if (config.idSize !== undefined && config.idSize !== 4 && config.idSize !== 8) {
            throw new Refusal(`idSize is 4 or 8, not ${config.idSize}.`);
        }
        config.sessions = config.sessions || 1;
        config.idSize = config.idSize || 8;
    }
    if (config.cwd || folder) {
        config.cwd = expandPath(config.cwd || folder, folder);
        if (!isFolder(config.cwd)) throw new Refusal(`cwd names ${config.cwd}, which is no folder.`);
    }
    // Run Without Debugging sets noDebug on any configuration: it outweighs a stop at the start.
    if (config.noDebug) delete config.stopOnEntry;
}

function resolveAttach(config) {
    const wrong = given(config, LAUNCH_SETTINGS);
    if (wrong.length) {
        throw new Refusal(`${listed(wrong)} ${wrong.length === 1 ? 'is a setting' : 'are settings'} of launch: `
            + 'an attach starts no debuggee.');
    }
    if (config.listen !== undefined) {
        const reach = given(config, ['address', 'port']);
        if (reach.length) {
            throw new Refusal(`listen waits for the server to connect, and ${listed(reach)} reach a debuggee that `
                + 'listens itself: give one or the other.');
        }
        const found = /^(?:(.+):)?([0-9]{1,5})$/.exec(config.listen);
        if (!found || Number(found[2]) > 65535) {
            throw new Refusal(`listen takes [ADDRESS:]PORT with a port from 0 to 65535, not "${config.listen}".`);
        }
        return;
    }
    if (config.port === undefined) {
        throw new Refusal('An attach needs listen ("[ADDRESS:]PORT" to wait for the server) or port (of a '
            + 'debuggee that listens, with address).');
    }
    checkRange(config, 'port', 1, 65535);
    config.address = config.address || '127.0.0.1';
}

function isFile(file) {
    try {
        return fs.statSync(file).isFile();
    } catch (error) {
        return false;
    }
}

function isFolder(file) {
    try {
        return fs.statSync(file).isDirectory();
    } catch (error) {
        return false;
    }
}

// The configuration as the adapter is to take it, or a Refusal. folder: the workspace folder's path, which
// relative paths are taken from; adapter: the adapter's path.
function resolveSettings(original, folder, adapter, env) {
    const config = { ...original };
    for (const [name, form] of Object.entries(FORMS)) {
        if (config[name] !== undefined && !hasForm(config[name], form)) {
            throw new Refusal(`${name} is ${FORM_WORDS[form]}, not ${JSON.stringify(config[name])}.`);
        }
    }
    if (config.request === 'launch') resolveLaunch(config, folder, adapter, env);
    else if (config.request === 'attach') resolveAttach(config);
    else throw new Refusal(`request is launch or attach, not ${JSON.stringify(config.request)}.`);
    if (config.timeout !== undefined && config.timeout < 1) {
        throw new Refusal(`timeout is a number of milliseconds above 0, not ${config.timeout}.`);
    }
    config.timeout = config.timeout || 30000;
    if (config.sourceText === undefined) config.sourceText = true;
    if (config.trace) config.trace = expandPath(config.trace, folder);
    if (config.sourceMap) {
        config.sourceMap = Object.fromEntries(Object.entries(config.sourceMap)
            .map(([file, unit]) => [expandPath(file, folder), unit]));
    }
    return config;
}

class ConfigurationProvider {
    constructor(vscode, env) {
        this.vscode = vscode;
        this.env = env;
    }

    // Before variables are substituted: a configuration for F5 without a launch.json.
    resolveDebugConfiguration(folder, config) {
        if (config.type || config.request || config.name) {
            return { type: TYPE, name: `Zemlo ${config.request || 'launch'}`, ...config };
        }
        const editor = this.vscode.window.activeTextEditor;
        const document = editor && editor.document;
        if (document && document.languageId === 'zemlo' && document.uri.scheme === 'file') {
            return {
                type: TYPE, request: 'launch', name: `zsim: ${path.basename(document.uri.fsPath)}`,
                model: document.uri.fsPath,
            };
        }
        return { type: TYPE, request: 'launch', name: 'zsim: the shop demo' };
    }

    resolveDebugConfigurationWithSubstitutedVariables(folder, config) {
        try {
            const adapter = locateAdapter(this.vscode, folder, this.env);
            if (adapter instanceof Error) throw new Refusal(adapter.message);
            return resolveSettings(config, folder ? folder.uri.fsPath : undefined, adapter, this.env);
        } catch (error) {
            if (!(error instanceof Refusal)) throw error;
            this.vscode.window.showErrorMessage(error.message);
            // null rather than undefined: the editor opens launch.json, where the setting is mended.
            return null;
        }
    }
}

module.exports = { ConfigurationProvider, Refusal, TYPE, resolveSettings };
