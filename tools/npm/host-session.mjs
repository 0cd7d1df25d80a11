// SPDX-License-Identifier: MIT
// A scripted Stream Deck host for one session with a plugin binary, the way the Stream Deck
// application and OpenDeck start and drive it. tools/check-portable.sh uses it to run the
// self-contained plugin folder where Qt is not installed.
//
//   node host-session.mjs [--service-log <file>] [--libraries <file>] [--screenshot <file.png>]
//                         -- <command> [arguments...]
//
// It listens on 127.0.0.1, starts the command with the host's launch parameters appended
// (-port -pluginUUID -registerEvent -info), and expects the plugin to register, ask for the
// global settings, answer a free-prompt keyUp with its logMessage frames, still answer the
// host after the window opened, and exit with status 0 when the host closes the connection.
// With --service-log it also presses a prompt key and waits until the assistant service's
// log (the local service's stderr) shows the request arrive over HTTPS. With --libraries it
// writes the shared objects the plugin process has loaded by then (from /proc), one a line.
// With --screenshot it waits until the free-prompt window is shown on $DISPLAY and takes a
// picture of the screen (xwininfo, and ImageMagick from /usr/bin: a convert earlier on PATH may
// be another program) before the session goes on.
import { execFile, spawn } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { WebSocketServer } from 'ws';

const uuid = 'io.quillvane.plugin';
const freeAction = `${uuid}.bringup`;
const promptAction = `${uuid}.prompt`;
const token = 'portable-check-token';
const stepTimeoutMs = 30000;
const info = {
    application: { font: '', language: 'en', platform: 'linux', platformVersion: '6.1', version: '2.12.0' },
    devicePixelRatio: 1,
    devices: [{ id: 'DEV1', name: 'Stream Deck', size: { columns: 5, rows: 3 }, type: 0 }],
    plugin: { uuid, version: '2.0.0.0' },
};

function parseArguments(argv) {
    const usage = 'usage: host-session.mjs [--service-log <file>] [--libraries <file>] [--screenshot <file.png>] ' +
        '-- <command> [arguments...]';
    const separator = argv.indexOf('--');
    if (separator < 0 || separator === argv.length - 1)
        throw new Error(usage);
    const names = { '--service-log': 'serviceLog', '--libraries': 'libraries', '--screenshot': 'screenshot' };
    const options = {};
    const given = argv.slice(0, separator);
    for (let i = 0; i < given.length; i += 2) {
        if (!(given[i] in names) || i + 1 >= given.length)
            throw new Error(usage);
        options[names[given[i]]] = given[i + 1];
    }
    return { ...options, command: argv[separator + 1], commandArguments: argv.slice(separator + 2) };
}

function step(text) {
    process.stdout.write(`host: ${text}\n`);
}

// Frames from the plugin, in order; next() hands out the first not yet taken that matches.
class Inbox {
    constructor() {
        this.frames = [];
        this.waiters = [];
    }

    push(frame) {
        this.frames.push(frame);
        for (const waiter of [...this.waiters])
            waiter();
    }

    next(description, matches) {
        return new Promise((resolve, reject) => {
            const check = () => {
                const index = this.frames.findIndex(matches);
                if (index < 0)
                    return false;
                const [frame] = this.frames.splice(index, 1);
                this.waiters = this.waiters.filter((waiter) => waiter !== check);
                clearTimeout(timer);
                resolve(frame);
                return true;
            };
            const timer = setTimeout(() => {
                this.waiters = this.waiters.filter((waiter) => waiter !== check);
                reject(new Error(`no ${description} within ${stepTimeoutMs / 1000} s`));
            }, stepTimeoutMs);
            if (!check())
                this.waiters.push(check);
        });
    }
}

function logMessage(text) {
    return (frame) => frame.event === 'logMessage' && frame.payload?.message === text;
}

async function waitForServiceRequest(file) {
    const deadline = Date.now() + stepTimeoutMs;
    while (Date.now() < deadline) {
        if (readFileSync(file, 'utf8').includes('POST /api/v2/search'))
            return;
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    throw new Error(`the assistant service saw no request within ${stepTimeoutMs / 1000} s`);
}

function run(command, args) {
    return new Promise((resolve, reject) => execFile(command, args, { maxBuffer: 16 << 20 },
        (error, stdout) => (error ? reject(error) : resolve(stdout))));
}

// A window is drawn some time after it is mapped, and a fresh X server's first picture can be all
// black: the picture is taken once the window is viewable, and again until it shows something.
async function takeScreenshot(file, title) {
    const deadline = Date.now() + stepTimeoutMs;
    const pause = () => new Promise((resolve) => setTimeout(resolve, 200));
    while (!(await run('xwininfo', ['-root', '-tree'])).includes(`"${title}"`)) {
        if (Date.now() > deadline)
            throw new Error(`no window "${title}" on the display within ${stepTimeoutMs / 1000} s`);
        await pause();
    }
    for (;;) {
        await run('/usr/bin/import', ['-window', 'root', file]);
        const brightest = Number(await run('/usr/bin/convert', [file, '-format', '%[fx:maxima]', 'info:']));
        if (brightest > 0)
            return;
        if (Date.now() > deadline)
            throw new Error(`the screen stayed black for ${stepTimeoutMs / 1000} s`);
        await pause();
    }
}

// The command may start the plugin through wrappers (a chroot here): the plugin is the command
// or the descendant process named after its binary.
function descendants(pid) {
    const children = [];
    try {
        for (const task of readdirSync(`/proc/${pid}/task`))
            children.push(...readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number));
    } catch {
        // The process has just ended.
    }
    return children.flatMap((child) => [child, ...descendants(child)]);
}

function writeLoadedLibraries(commandPid, file) {
    const pid = [commandPid, ...descendants(commandPid)].find((candidate) => {
        try {
            return readFileSync(`/proc/${candidate}/comm`, 'utf8').trim() === 'quillvane';
        } catch {
            return false;
        }
    });
    if (pid === undefined)
        throw new Error('no quillvane process under the command');
    const paths = readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n')
        .map((line) => line.split(/\s+/).slice(5).join(' '))
        .filter((path) => /\.so(\.|$)/.test(path));
    writeFileSync(file, [...new Set(paths)].sort().join('\n') + '\n');
}

async function session({ serviceLog, libraries, screenshot, command, commandArguments }) {
    const server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
    await new Promise((resolve) => server.once('listening', resolve));
    const port = server.address().port;

    const inbox = new Inbox();
    let socket;
    const connected = new Promise((resolve) => server.once('connection', (ws) => {
        socket = ws;
        ws.on('message', (data) => inbox.push(JSON.parse(data.toString())));
        resolve();
    }));
    const send = (message) => socket.send(JSON.stringify(message));

    const plugin = spawn(command, [...commandArguments, '-port', String(port), '-pluginUUID', uuid,
        '-registerEvent', 'registerPlugin', '-info', JSON.stringify(info)], { stdio: ['ignore', 'inherit', 'inherit'] });
    const exited = new Promise((resolve) => plugin.once('exit', (code, signal) => resolve({ code, signal })));
    const fail = (error) => {
        plugin.kill('SIGKILL');
        throw error;
    };
    const within = (promise, description) => Promise.race([promise,
        exited.then(({ code, signal }) => { throw new Error(`the plugin ended (${signal ?? code}) before ${description}`); })]);

    try {
        await within(connected, 'connecting');
        const registration = await within(inbox.next('registration', (frame) => frame.event === 'registerPlugin'), 'registering');
        if (registration.uuid !== uuid)
            throw new Error(`registered as ${JSON.stringify(registration)}`);
        step(`registered as ${uuid} on port ${port}`);
        await within(inbox.next('getGlobalSettings', (frame) => frame.event === 'getGlobalSettings'), 'asking for settings');
        send({ event: 'didReceiveGlobalSettings', payload: { settings: { quillvane_api_token: token } } });

        const keys = [['KEY-FREE', freeAction, {}], ['KEY-PROMPT', promptAction, { prompt: 'Check the portable folder' }]];
        for (const [context, action, settings] of keys) {
            send({ event: 'willAppear', action, context, device: 'DEV1',
                payload: { settings, coordinates: { column: 0, row: 0 }, controller: 'Keypad', isInMultiAction: false, state: 0 } });
        }
        const keyUp = (context, action) => send({ event: 'keyUp', action, context, device: 'DEV1',
            payload: { settings: {}, coordinates: { column: 0, row: 0 }, isInMultiAction: false, state: 0 } });

        keyUp('KEY-FREE', freeAction);
        await within(inbox.next('logMessage of the keyUp', logMessage(`KEY-FREE ${freeAction}`)), 'the keyUp');
        await within(inbox.next('logMessage of the window', logMessage('Opening Quillvane free prompt window')), 'the window');
        step('free-prompt keyUp answered, window opening');
        if (screenshot) {
            await within(takeScreenshot(screenshot, 'AI Quillvane'), 'the screenshot');
            step(`window shown, screenshot in ${screenshot}`);
        }

        if (serviceLog) {
            keyUp('KEY-PROMPT', promptAction);
            await within(inbox.next('logMessage of the prompt window', logMessage('Opening Quillvane custom prompt window')),
                'the prompt window');
            await within(waitForServiceRequest(serviceLog), 'the request');
            step('prompt keyUp sent its request to the assistant service over HTTPS');
        }

        if (libraries)
            writeLoadedLibraries(plugin.pid, libraries);

        // A frame answered after the windows opened: the plugin lived through building them.
        send({ event: 'propertyInspectorDidAppear', action: promptAction, context: 'KEY-PROMPT', device: 'DEV1' });
        const toInspector = await within(inbox.next('sendToPropertyInspector', (frame) => frame.event === 'sendToPropertyInspector'),
            'answering the settings page');
        if (toInspector.payload?.quillvane_api_token !== token)
            throw new Error(`the settings page got ${JSON.stringify(toInspector.payload)}`);
        step('still answering after the windows opened');

        socket.close(1000);
        // unref: a timer still pending must not keep the host running once the plugin is gone.
        const timeout = new Promise((resolve) => setTimeout(() => resolve(undefined), stepTimeoutMs).unref());
        const end = await Promise.race([exited, timeout]);
        if (!end)
            throw new Error('the plugin did not exit after the host closed the connection');
        if (end.code !== 0)
            throw new Error(`the plugin exited with ${end.signal ?? end.code} after the host closed the connection`);
        step('plugin exited with status 0 after the host closed the connection');
    } catch (error) {
        fail(error);
    } finally {
        server.close();
    }
}

try {
    await session(parseArguments(process.argv.slice(2)));
} catch (error) {
    process.stderr.write(`host: FAILED: ${error.message}\n`);
    process.exitCode = 1;
}
