// SPDX-License-Identifier: MIT
// A scripted Stream Deck host for one session with a plugin binary, the way the Stream Deck
// application and OpenDeck start and drive it. tools/check-portable.sh uses it to run the
// self-contained plugin folder where Qt is not installed, and tests/e2e/opendeck-session.sh to
// run the build's folder as OpenDeck's Flatpak does on a Wayland session.
//
//   node host-session.mjs [--profile stream-deck|windows|opendeck] [--service-log <file>] [--libraries <file>]
//                         [--screenshot <file.png>] [--pad <quillvane-testpad.exe>]
//                         [--credentials <quillvane-credential.exe>] [--session first|restarted]
//                         -- <command> [arguments...]
//
// It listens on 127.0.0.1, starts the command with the host's launch parameters appended
// (-port -pluginUUID -registerEvent -info), and expects the plugin to register, ask for the
// global settings, give each key that appears its own picture back, answer a free-prompt keyUp
// with its logMessage frames, still answer the host after the window opened, and exit with
// status 0 when the host closes the connection. It turns a prompt action on a dial of a Stream
// Deck + and expects its touch strip to follow. With --service-log it also presses a prompt key,
// then the dial, and waits until the assistant service's log (the local service's stderr) shows
// each request arrive over HTTPS. With --libraries it writes the shared objects the plugin process has loaded
// by then (from /proc), one a line. With --screenshot it waits until the free-prompt window is
// shown on $DISPLAY and takes a picture of the screen (xwininfo, and ImageMagick from /usr/bin: a
// convert earlier on PATH may be another program) before the session goes on.
//
// The opendeck profile plays OpenDeck where it differs from the Stream Deck application: -info
// with devicePixelRatio 0 and no devices (its device search runs beside the plugin's start; the
// device connects afterwards), titleParametersDidChange after each willAppear, a settings page
// that writes the global settings and connects again, getting every message ever queued for it
// replayed before the plugin's new ones, and SIGTERM to the plugin's process to end the session.
// A pressed key's busy frames must then be 144 pixels wide.
//
// With --pad (and --service-log) the plugin runs where it can send the copy and paste chords, as
// on Windows, and works on the text of the test pad (tests/windows/testpad, started under Wine),
// which holds a selected paragraph and the keyboard focus and a text on the clipboard: the prompt
// key copies the paragraph, the answer streams into the window, which takes the focus, and the
// pad's clipboard is given back; then, with a bitmap-only clipboard, a key set to replace the
// selection pastes its answer over the paragraph and the bitmap comes back. Last the pad starts a
// long job (ping) in a console window of its own and brings that to the front: the prompt key must
// send it no Ctrl+C (the job's interrupt there), capture nothing, send no request and open its
// window for pasting, and the job must still run. Each step's window is kept beside the
// --screenshot picture (<name>-prompt.png, <name>-replaced.png, <name>-console.png).
//
// With --credentials (under Wine, as the pad) the plugin keeps its secrets in the Credential
// Manager: the token the host gives in the global settings, in the form of a version before the
// list of services, must move there (tests/windows/credential reads it back with CredReadW) and
// leave the global settings the plugin writes back with the keychain's mark only; a token a
// settings page hands over must be there once the plugin has exited. No write of the global
// settings may ever hold either.
//
// --session restarted (with --credentials) plays the host started again after such a session, in
// the same Wine prefix, against a service that accepts only the token the page handed over: the
// global settings hold only the keychain's mark, so the prompt key on the pad is answered only if
// the plugin read that token from the Credential Manager, where it must stay.
import { execFile, spawn } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { WebSocketServer } from 'ws';

const uuid = 'io.quillvane.plugin';
const freeAction = `${uuid}.bringup`;
const promptAction = `${uuid}.prompt`;
const token = 'portable-check-token';
// What a settings page hands over at the end of a session; no request is made with it.
const pageToken = 'portable-check-token-from-page';
// The Credential Manager's name of the Quillvane service's secret: the plugin's service name, then
// its entry.
const quillvaneEntry = 'AI Quillvane/service/quillvane';
const stepTimeoutMs = 30000;
const device = { id: 'DEV1', name: 'Stream Deck', size: { columns: 5, rows: 3 }, type: 0 };
const streamDeck = {
    info: {
        application: { font: '', language: 'en', platform: 'linux', platformVersion: '6.1', version: '6.6.0' },
        devicePixelRatio: 1,
        devices: [device],
        plugin: { uuid, version: '2.0.0.0' },
    },
    keySize: 72,
};
const profiles = {
    'stream-deck': streamDeck,
    // The Stream Deck application on Windows, as check-wine.sh runs the Windows package.
    windows: {
        ...streamDeck,
        info: { ...streamDeck.info,
            application: { ...streamDeck.info.application, platform: 'windows', platformVersion: '10.0.19045' } },
    },
    opendeck: {
        info: {
            application: { font: 'ui-sans-serif', language: 'en', platform: 'linux', platformVersion: '6.1', version: '7.1.0' },
            devicePixelRatio: 0,
            devices: [],
            plugin: { uuid, version: '2.0.0.0' },
        },
        keySize: 144,
    },
};

function parseArguments(argv) {
    const usage = 'usage: host-session.mjs [--profile stream-deck|windows|opendeck] [--service-log <file>] '
        + '[--libraries <file>] [--screenshot <file.png>] [--pad <quillvane-testpad.exe>] '
        + '[--credentials <quillvane-credential.exe>] [--session first|restarted] -- <command> [arguments...]';
    const separator = argv.indexOf('--');
    if (separator < 0 || separator === argv.length - 1)
        throw new Error(usage);
    const names = { '--profile': 'profile', '--service-log': 'serviceLog', '--libraries': 'libraries',
        '--screenshot': 'screenshot', '--pad': 'pad', '--credentials': 'credentials', '--session': 'session' };
    const options = { profile: 'stream-deck', session: 'first' };
    const given = argv.slice(0, separator);
    for (let i = 0; i < given.length; i += 2) {
        if (!(given[i] in names) || i + 1 >= given.length)
            throw new Error(usage);
        options[names[given[i]]] = given[i + 1];
    }
    if (!(options.profile in profiles) || (options.pad && !options.serviceLog) || (options.credentials && !options.pad)
        || !['first', 'restarted'].includes(options.session) || (options.session === 'restarted' && !options.credentials))
        throw new Error(usage);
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

function setImage(context, busy) {
    return (frame) => frame.event === 'setImage' && frame.context === context && (frame.payload?.image !== '') === busy;
}

// Width and height from a PNG data URL's header.
function pngSize(url) {
    const prefix = 'data:image/png;base64,';
    if (typeof url !== 'string' || !url.startsWith(prefix))
        return null;
    const header = Buffer.from(url.slice(prefix.length, prefix.length + 44), 'base64');
    return header.length >= 24 ? [header.readUInt32BE(16), header.readUInt32BE(20)] : null;
}

function serviceRequests(file) {
    return readFileSync(file, 'utf8').split('POST /api/v2/search').length - 1;
}

async function waitForServiceRequest(file, count = 1) {
    const deadline = Date.now() + stepTimeoutMs;
    while (Date.now() < deadline) {
        if (serviceRequests(file) >= count)
            return;
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    throw new Error(`the assistant service saw no request within ${stepTimeoutMs / 1000} s`);
}

function run(command, args) {
    return new Promise((resolve, reject) => execFile(command, args, { maxBuffer: 16 << 20 },
        (error, stdout) => (error ? reject(error) : resolve(stdout))));
}

// What the Credential Manager holds under the name, compared there with the secret, which
// goes in on stdin and never comes out.
function readCredential(helper, target, secret) {
    return new Promise((resolve, reject) => {
        const child = execFile('wine', [helper, target], (error, stdout) => {
            const line = stdout.split('\n').find((l) => l.startsWith('{'));
            if (line === undefined)
                reject(new Error(`${helper} answered nothing${error ? ` (${error.message})` : ''}`));
            else
                resolve(JSON.parse(line));
        });
        child.stdin.end(`${secret}\n`);
    });
}

async function expectCredential(helper, secret, what) {
    const credential = await readCredential(helper, quillvaneEntry, secret);
    if (!credential.found || !credential.same)
        throw new Error(`the Credential Manager does not hold ${what} as ${quillvaneEntry}: ${JSON.stringify(credential)}`);
    return credential;
}

// Every write of the global settings: none may hold a secret, and the last carries the mark.
function checkGlobalWrites(writes) {
    for (const settings of writes) {
        const text = JSON.stringify(settings);
        if (text.includes(token) || text.includes(pageToken))
            throw new Error('the plugin wrote a token into the global settings');
    }
    if (writes.at(-1)?.keychain?.quillvane !== true)
        throw new Error(`the last global settings written lack the keychain's mark: ${JSON.stringify(writes.at(-1))}`);
}

// A window is drawn some time after it is mapped, and a fresh X server's first picture can be all
// black: the picture is taken once the window is viewable, and again until it shows something.
async function takeScreenshot(file, title) {
    const deadline = Date.now() + stepTimeoutMs;
    const pause = () => new Promise((resolve) => setTimeout(resolve, 200));
    // xwininfo fails now and then when a window goes away while it walks the tree.
    const tree = () => run('xwininfo', ['-root', '-tree']).catch(() => '');
    while (!(await tree()).includes(`"${title}"`)) {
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

function pluginPid(commandPid) {
    const pid = [commandPid, ...descendants(commandPid)].find((candidate) => {
        try {
            return readFileSync(`/proc/${candidate}/comm`, 'utf8').trim() === 'quillvane';
        } catch {
            return false;
        }
    });
    if (pid === undefined)
        throw new Error('no quillvane process under the command');
    return pid;
}

function writeLoadedLibraries(commandPid, file) {
    const pid = pluginPid(commandPid);
    const paths = readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n')
        .map((line) => line.split(/\s+/).slice(5).join(' '))
        .filter((path) => /\.so(\.|$)/.test(path));
    writeFileSync(file, [...new Set(paths)].sort().join('\n') + '\n');
}

// The test pad under Wine: a line of command in, a line of answer out.
class Pad {
    constructor(path) {
        this.process = spawn('wine', [path, '--clipboard', 'text'], { stdio: ['pipe', 'pipe', 'inherit'] });
        this.lines = new Inbox();
        createInterface({ input: this.process.stdout }).on('line', (line) => this.lines.push(line.trim()));
        this.ready = this.lines.next('READY from the test pad', (line) => line === 'READY');
    }

    async ask(command, answered = () => true) {
        this.process.stdin.write(`${command}\n`);
        return this.lines.next(`the test pad's answer to ${command}`, answered);
    }

    async report() {
        return JSON.parse(await this.ask('report', (line) => line.startsWith('{')));
    }

    // The plugin pastes and gives the clipboard back after the key's work has ended.
    async reportWhen(description, holds) {
        const deadline = Date.now() + stepTimeoutMs;
        for (;;) {
            const report = await this.report();
            if (holds(report))
                return report;
            if (Date.now() > deadline)
                throw new Error(`the test pad never had ${description}: ${JSON.stringify(report)}`);
            await new Promise((resolve) => setTimeout(resolve, 200));
        }
    }

    close() {
        this.process.stdin.end();
        this.process.kill();
    }
}

function sibling(file, suffix) {
    return file.replace(/(\.png)?$/, `-${suffix}.png`);
}

const padText = ['Notes from the Tuesday meeting.\r\n',
    'the budget are approved but the timeline it slip two week because of vendor', '\r\nNext meeting on Friday.'];
const padClipboard = 'What the user copied before: \u00e9t\u00e9 \u2603';
const padBitmap = '64x48 2080c0';


// The pad in front with its paragraph selected, as the user leaves it before pressing a key.
async function selectOnPad(pad) {
    await pad.ask('select', (line) => line === 'selected');
    const report = await pad.report();
    if (report.foreground !== 'Quillvane Test Pad' || !report.focusInEdit || report.selected !== padText[1])
        throw new Error(`the test pad is not ready for a key: ${JSON.stringify(report)}`);
}

// The prompt key on the pad's selected paragraph: the answer in the window, which has the focus,
// and the pad's own clipboard text back where it was.
async function promptOnPad(pad, within, inbox, keyUp, serviceLog, screenshot) {
    await selectOnPad(pad);
    keyUp('KEY-PROMPT', promptAction);
    await within(inbox.next('logMessage of the prompt window', logMessage('Opening Quillvane custom prompt window')),
        'the prompt window');
    await within(waitForServiceRequest(serviceLog, 1), 'the request');
    const result = await within(inbox.next('the key\'s check mark',
        (frame) => ['showOk', 'showAlert'].includes(frame.event) && frame.context === 'KEY-PROMPT'), 'the answer');
    if (result.event === 'showAlert')
        throw new Error('the prompt key showed an alert: its request was not answered (the service answers 401 to a wrong token)');
    step('the prompt key copied the pad\'s paragraph and the answer came over HTTPS, sent with the token '
        + '(the service answers no other)');
    if (screenshot)
        await within(takeScreenshot(sibling(screenshot, 'prompt'), 'AI Quillvane'), 'the screenshot');
    const report = await pad.reportWhen('its clipboard back', (r) => r.clipboard?.text === padClipboard);
    if (report.text !== padText.join(''))
        throw new Error(`the pad's text changed in window mode: ${JSON.stringify(report.text)}`);
    if (report.foreground !== 'AI Quillvane')
        throw new Error(`the foreground window is "${report.foreground}", not the prompt window`);
    step('the window took the focus; the pad kept its text and got its clipboard back');
}

// A key set to replace: the answer pasted over the selected paragraph, and the bitmap-only
// clipboard (as Print Screen leaves it) back afterwards.
async function replaceOnPad(pad, within, inbox, keyUp, serviceLog, screenshot) {
    await pad.ask('close AI Quillvane', (line) => line === 'closing');
    await pad.ask('clipboard bitmap', (line) => line === 'filled');
    await selectOnPad(pad);
    keyUp('KEY-REPLACE', promptAction);
    await within(waitForServiceRequest(serviceLog, 2), 'the second request');
    await within(inbox.next('the key\'s check mark', (frame) => frame.event === 'showOk' && frame.context === 'KEY-REPLACE'),
        'the replacement');
    const replaced = await pad.reportWhen('the answer in place of the paragraph',
        (r) => r.text.includes('You sent:') && !r.text.includes(padText[1]));
    if (!replaced.text.startsWith(padText[0]) || !replaced.text.endsWith(padText[2]))
        throw new Error(`the paste went beyond the selection: ${JSON.stringify(replaced.text)}`);
    step('the replace key pasted its answer over the selected paragraph only');
    // Qt under Wine reads another application's DIB as an empty image (a plain Qt program shows the
    // same), so there the image formats come back without their pixels; on Windows the image is
    // kept whole.
    const report = await pad.reportWhen('its image formats back', (r) => r.clipboard?.formats.split(' ').includes('8'));
    if (report.clipboard.text !== null)
        throw new Error(`text left on the clipboard: ${JSON.stringify(report.clipboard.text)}`);
    step(report.clipboard.bitmap === padBitmap ? 'the image-only clipboard came back whole'
        : `the image-only clipboard came back as formats only (${report.clipboard.bitmap}): Qt under Wine cannot read its pixels`);
    if (screenshot)
        await within(takeScreenshot(sibling(screenshot, 'replaced'), 'Quillvane Test Pad'), 'the screenshot');
}

// A console in front with a job running in its foreground (ping, in Wine's console window): there
// Ctrl+C is the job's interrupt, not a copy. The prompt key sends the console no chord: nothing is
// captured, no request goes out, the window opens for the user to paste, and the job runs on.
async function promptOverConsole(pad, within, inbox, keyUp, serviceLog, screenshot) {
    const title = 'Quillvane Console Job';
    const started = await pad.ask('console');
    if (started !== 'console running')
        throw new Error(`the test pad answered "${started}" to starting the console's job`);
    await pad.ask(`front ${title}`);
    const before = await pad.reportWhen('the console in front', (r) => r.foreground === title);
    if (before.job !== 'running')
        throw new Error(`the console's job is not running before the key: ${before.job}`);
    step(`the console (window class ${before.foregroundClass}) is in front, running ping`);
    const requests = serviceRequests(serviceLog);
    keyUp('KEY-PROMPT', promptAction);
    await within(inbox.next('the capture over the console', logMessage('Captured selected text: 0 characters')),
        'the capture');
    await pad.reportWhen('the window for pasting in front', (r) => r.foreground === 'AI Quillvane');
    if (screenshot)
        await within(takeScreenshot(sibling(screenshot, 'console'), 'AI Quillvane'), 'the screenshot');
    // An interrupt ends ping within a few milliseconds; a second more leaves no doubt.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const after = await pad.report();
    if (after.job !== 'running')
        throw new Error(`the console's job ended (${after.job}): the plugin sent the console Ctrl+C`);
    if (serviceRequests(serviceLog) !== requests)
        throw new Error('the prompt key over the console sent a request');
    await pad.ask('console end');
    step('over the console the prompt key captured nothing and sent nothing, its window opened for pasting, '
        + 'and the console\'s job kept running');
}

async function session({ profile, serviceLog, libraries, screenshot, pad: padPath, credentials, session: kind,
    command, commandArguments }) {
    const { info, keySize } = profiles[profile];
    const opendeck = profile === 'opendeck';
    const restarted = kind === 'restarted';
    const server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
    await new Promise((resolve) => server.once('listening', resolve));
    const port = server.address().port;

    const inbox = new Inbox();
    const globalWrites = [];
    let socket;
    const connected = new Promise((resolve) => server.once('connection', (ws) => {
        socket = ws;
        ws.on('message', (data) => {
            const frame = JSON.parse(data.toString());
            if (frame.event === 'setGlobalSettings')
                globalWrites.push(frame.payload);
            inbox.push(frame);
        });
        resolve();
    }));
    const send = (message) => socket.send(JSON.stringify(message));

    const pad = padPath ? new Pad(padPath) : null;
    if (pad) {
        await pad.ready;
        step('the test pad holds a selected paragraph and the focus');
    }
    const plugin = spawn(command, [...commandArguments, '-port', String(port), '-pluginUUID', uuid,
        '-registerEvent', 'registerPlugin', '-info', JSON.stringify(info)], {
        stdio: ['ignore', 'inherit', 'inherit'],
        // A session bus that is not there: the session's own keychain never gets the test's token.
        env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/quillvane-no-session-bus' },
    });
    const exited = new Promise((resolve) => plugin.once('exit', (code, signal) => resolve({ code, signal })));
    const fail = (error) => {
        plugin.kill('SIGKILL');
        throw error;
    };
    const within = (promise, description) => Promise.race([promise,
        exited.then(({ code, signal }) => { throw new Error(`the plugin ended (${signal ?? code}) before ${description}`); })]);
    const keyUp = (context, action) => send({ event: 'keyUp', action, context, device: 'DEV1',
        payload: { settings: {}, coordinates: { column: 0, row: 0 }, isInMultiAction: false, state: 0 } });
    const end = async () => {
        // unref: a timer still pending must not keep the host running once the plugin is gone.
        const timeout = new Promise((resolve) => setTimeout(() => resolve(undefined), stepTimeoutMs).unref());
        const how = opendeck ? 'OpenDeck sent SIGTERM' : 'the host closed the connection';
        if (opendeck)
            process.kill(pluginPid(plugin.pid), 'SIGTERM');
        else
            socket.close(1000);
        const ended = await Promise.race([exited, timeout]);
        if (!ended)
            throw new Error(`the plugin did not exit after ${how}`);
        if (ended.code !== 0)
            throw new Error(`the plugin exited with ${ended.signal ?? ended.code} after ${how}`);
        step(`plugin exited with status 0 after ${how}`);
    };

    try {
        await within(connected, 'connecting');
        const registration = await within(inbox.next('registration', (frame) => frame.event === 'registerPlugin'), 'registering');
        if (registration.uuid !== uuid)
            throw new Error(`registered as ${JSON.stringify(registration)}`);
        step(`registered as ${uuid} on port ${port} (${profile})`);
        await within(inbox.next('getGlobalSettings', (frame) => frame.event === 'getGlobalSettings'), 'asking for settings');
        // No session here but Wine's can send the copy chord (offscreen, X without XTest, Wayland):
        // the prompt key sends the clipboard's text only where the user chose so.
        const globalSettings = restarted ? { keychain: { quillvane: true } }
            : padPath ? { quillvane_api_token: token } : { quillvane_api_token: token, without_copy: 'send' };
        send({ event: 'didReceiveGlobalSettings', payload: { settings: globalSettings } });
        if (restarted) {
            await promptAfterRestart(pad, within, inbox, send, keyUp, serviceLog, screenshot);
            await end();
            // Nothing in the settings needs changing now; what the plugin writes all the same keeps the mark.
            if (globalWrites.length > 0)
                checkGlobalWrites(globalWrites);
            await expectCredential(credentials, pageToken, 'the token the page handed over');
            step('the token is still in the Credential Manager; no write of the global settings '
                + `(${globalWrites.length}) held a token`);
            return;
        }
        if (credentials) {
            // The mark is written once the keychain has given the token back.
            const marked = await within(inbox.next('global settings with the keychain\'s mark',
                (frame) => frame.event === 'setGlobalSettings' && frame.payload?.keychain?.quillvane === true), 'moving the token');
            if ('quillvane_api_token' in marked.payload)
                throw new Error('the global settings written back still hold quillvane_api_token');
            checkGlobalWrites(globalWrites);
            const credential = await expectCredential(credentials, token, 'the token of the global settings');
            step(`the token moved from the global settings into the Credential Manager (${credential.type} credential `
                + `${quillvaneEntry}, ${credential.comment}); the settings written back hold only the mark`);
        }
        if (opendeck)
            send({ event: 'deviceDidConnect', device: device.id, deviceInfo: { name: device.name, size: device.size, type: device.type } });

        const keys = [['KEY-FREE', freeAction, {}], ['KEY-PROMPT', promptAction, { prompt: 'Check the portable folder' }]];
        if (padPath)
            keys.push(['KEY-REPLACE', promptAction, { prompt: 'Fix the grammar', after_answer: 'replace' }]);
        for (const [context, action, settings] of keys) {
            const payload = { settings, coordinates: { column: 0, row: 0 }, controller: 'Keypad', isInMultiAction: false, state: 0 };
            send({ event: 'willAppear', action, context, device: 'DEV1', payload });
            if (opendeck) {
                send({ event: 'titleParametersDidChange', action, context, device: 'DEV1',
                    payload: { ...payload, title: '', titleParameters: { fontSize: 9, showTitle: true, titleAlignment: 'bottom' } } });
            }
        }
        // A host may show a picture left from an earlier run until the plugin sets one.
        for (const [context] of keys)
            await within(inbox.next(`the picture of ${context}`, setImage(context, false)), 'resetting the keys');
        step('each key that appeared got its own picture back');

        keyUp('KEY-FREE', freeAction);
        await within(inbox.next('logMessage of the keyUp', logMessage(`KEY-FREE ${freeAction}`)), 'the keyUp');
        await within(inbox.next('logMessage of the window', logMessage('Opening Quillvane free prompt window')), 'the window');
        step('free-prompt keyUp answered, window opening');
        if (screenshot) {
            await within(takeScreenshot(screenshot, 'AI Quillvane'), 'the screenshot');
            step(`window shown, screenshot in ${screenshot}`);
        }

        if (pad) {
            // The window is on screen before the plugin has done with it (under Wine it fills in its
            // prompt seconds later, and takes the focus again): a frame answered after that says
            // it has.
            send({ event: 'propertyInspectorDidAppear', action: promptAction, context: 'KEY-PROMPT', device: 'DEV1' });
            await within(inbox.next('sendToPropertyInspector', (frame) => frame.event === 'sendToPropertyInspector'),
                'answering the settings page');
            await pad.reportWhen('the free-prompt window in front', (r) => r.foreground === 'AI Quillvane');
            step('the free-prompt window took the focus');
            await promptOnPad(pad, within, inbox, keyUp, serviceLog, screenshot);
            await replaceOnPad(pad, within, inbox, keyUp, serviceLog, screenshot);
            await promptOverConsole(pad, within, inbox, keyUp, serviceLog, screenshot);
        } else if (serviceLog) {
            keyUp('KEY-PROMPT', promptAction);
            await within(inbox.next('logMessage of the prompt window', logMessage('Opening Quillvane custom prompt window')),
                'the prompt window');
            await within(waitForServiceRequest(serviceLog), 'the request');
            step('prompt keyUp sent its request to the assistant service over HTTPS');
            const busy = await within(inbox.next('a busy frame', setImage('KEY-PROMPT', true)), 'showing the key busy');
            const size = pngSize(busy.payload.image);
            if (size?.[0] !== keySize || size?.[1] !== keySize)
                throw new Error(`a busy frame of ${JSON.stringify(size)} pixels, not ${keySize}`);
            step(`the key shows busy in ${keySize}-pixel frames`);
        }

        await dialSession(inbox, send, within, pad ? null : serviceLog);

        if (libraries)
            writeLoadedLibraries(plugin.pid, libraries);

        // A frame answered after the windows opened: the plugin lived through building them. The page
        // asks for the token as its Show button does.
        const toInspector = await within(showToken(inbox, send), 'answering the settings page');
        if (toInspector.payload.revealed.value !== token)
            throw new Error(`the settings page got ${JSON.stringify(toInspector.payload)}`);
        step('still answering after the windows opened');
        if (opendeck)
            await pageConnectsAgain(inbox, send, within, globalSettings, [toInspector]);
        // The page hands over a token typed into it; the plugin keeps it before it ends.
        if (credentials) {
            send({ event: 'sendToPlugin', action: promptAction, context: 'KEY-PROMPT',
                payload: { secret: 'quillvane', value: pageToken } });
        }

        await end();
        if (credentials) {
            checkGlobalWrites(globalWrites);
            await expectCredential(credentials, pageToken, 'the token the page handed over');
            step('the token the page handed over is in the Credential Manager; no write of the global settings '
                + `(${globalWrites.length}) held a token`);
        }
    } catch (error) {
        // What the screen showed when a step failed tells more than the step's name.
        if (screenshot)
            await run('/usr/bin/import', ['-window', 'root', sibling(screenshot, 'failed')]).catch(() => {});
        fail(error);
    } finally {
        pad?.close();
        server.close();
    }
}

// The host started again, as after the user restarted the Stream Deck application: the plugin's
// global settings hold only the keychain's mark, so the key's request can carry the token only if
// the plugin has read it from the Credential Manager.
async function promptAfterRestart(pad, within, inbox, send, keyUp, serviceLog, screenshot) {
    send({ event: 'willAppear', action: promptAction, context: 'KEY-PROMPT', device: 'DEV1',
        payload: { settings: { prompt: 'Check the portable folder' }, coordinates: { column: 0, row: 0 },
            controller: 'Keypad', isInMultiAction: false, state: 0 } });
    await within(inbox.next('the picture of KEY-PROMPT', setImage('KEY-PROMPT', false)), 'resetting the key');
    try {
        await promptOnPad(pad, within, inbox, keyUp, serviceLog, screenshot);
    } catch (error) {
        throw new Error('started again with only the keychain\'s mark in the global settings, the plugin did not send '
            + `the token of the Credential Manager: ${error.message}`);
    }
    step('started again, the plugin read the token from the Credential Manager alone and sent it');
}

// A prompt action on a dial of a Stream Deck +: its part of the touch strip shows the prompt it is
// turned to, a turn shows the next one, and with serviceLog a press sends the selection with it.
async function dialSession(inbox, send, within, serviceLog) {
    const context = 'DIAL-PROMPT';
    const settings = { prompt: 'Check the portable folder' };
    const dialEvent = (event, extra = {}) => send({ event, action: promptAction, context, device: 'DEV1',
        payload: { ...extra, settings, coordinates: { column: 0, row: 0 }, controller: 'Encoder' } });
    const strip = (description, matches) => within(inbox.next(description,
        (frame) => frame.event === 'setFeedback' && frame.context === context && matches(frame.payload ?? {})),
    description);
    dialEvent('willAppear', { isInMultiAction: false });
    const { payload: shown } = await strip('the dial\'s strip', (payload) => typeof payload.name === 'string');
    dialEvent('dialRotate', { ticks: 1, pressed: false });
    const { payload: turned } = await strip('the strip after a turn',
        (payload) => typeof payload.name === 'string' && payload.name !== shown.name);
    step(`the dial turned from "${shown.name}" to "${turned.name}" (${turned.detail})`);
    if (!serviceLog)
        return;
    dialEvent('dialDown');
    dialEvent('dialUp');
    await within(waitForServiceRequest(serviceLog, 2), 'the dial\'s request');
    await strip('the strip showing busy', (payload) => pngSize(payload.icon) !== null && payload.name === undefined);
    step('the dial\'s press sent its request, and its strip shows busy');
}

// The settings page on screen asks for the token (Show); the plugin answers it alone.
function showToken(inbox, send) {
    send({ event: 'propertyInspectorDidAppear', action: promptAction, context: 'KEY-PROMPT', device: 'DEV1' });
    send({ event: 'sendToPlugin', action: promptAction, context: 'KEY-PROMPT', payload: { reveal: 'quillvane' } });
    return inbox.next('the token for Show',
        (frame) => frame.event === 'sendToPropertyInspector' && frame.payload?.revealed !== undefined);
}

// OpenDeck keeps every message for a page that has no connection and hands the page all of them,
// old ones included, each time it connects. The page writes a new token (the plugin hears of it
// as didReceiveGlobalSettings), is shown again and connects: what it hears last must be the
// plugin's answer with the new token, after the replayed ones.
async function pageConnectsAgain(inbox, send, within, globalSettings, queued) {
    const written = { ...globalSettings, quillvane_api_token: `${token}-new` };
    send({ event: 'didReceiveGlobalSettings', payload: { settings: written } });
    send({ event: 'propertyInspectorDidDisappear', action: promptAction, context: 'KEY-PROMPT', device: 'DEV1' });
    const answer = await within(showToken(inbox, send), 'answering the page shown again');
    const heard = [...queued, answer].map((frame) => frame.payload?.revealed?.value).filter((value) => value !== undefined);
    if (heard.at(-1) !== written.quillvane_api_token)
        throw new Error(`the page shown again heard the tokens ${heard.length} times, the new one not last`);
    step(`the page connected again: ${queued.length} replayed message(s), then the plugin's with the page's new token`);
}

try {
    await session(parseArguments(process.argv.slice(2)));
} catch (error) {
    process.stderr.write(`host: FAILED: ${error.message}\n`);
    process.exitCode = 1;
}
