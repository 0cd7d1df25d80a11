// SPDX-License-Identifier: MIT
// The settings pages in Debian's Chromium, connected to a host written here: a WebSocket server
// on 127.0.0.1 that calls connectElgatoStreamDeckSocket the way the Stream Deck application does.
// Page timers run on a paused fake clock, so the save delay is stepped through, never raced.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { mkdir, readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import vm from 'node:vm';

const pluginDir = process.env.QUILLVANE_PLUGIN_DIR;
const require = createRequire(join(process.env.QUILLVANE_NPM_DIR, 'package.json'));
const { chromium } = require('playwright-core');
const { WebSocketServer } = require('ws');

const screenshotDir = join(process.env.QUILLVANE_TEST_OUTPUT_DIR, 'screenshots');
const WAIT_MS = 30000;
const LATER_MS = 60000;
const CLOCK_START = Date.UTC(2026, 0, 1);
const PROMPT_ACTION = 'io.quillvane.plugin.prompt';
const FREE_ACTION = 'io.quillvane.plugin.bringup';
const KEY_CONTEXT = 'KEY-CONTEXT-1';
const SAVED = 'Saved in the system keychain';
// What a field holding a saved secret shows; the line below it says where it is saved.
const SAVED_MASK = '\u2022'.repeat(8);
const HOST_INFO = {
    application: {
        font: 'Segoe UI', language: 'en', platform: 'windows', platformVersion: '10.0.19045', version: '6.5.0',
    },
    colors: {},
    devicePixelRatio: 1,
    devices: [{ id: 'DEV1', name: 'Stream Deck', size: { columns: 5, rows: 3 }, type: 0 }],
    plugin: { uuid: 'io.quillvane.plugin', version: '2.0.0.0' },
};

function hostInfo(language) {
    return { ...HOST_INFO, application: { ...HOST_INFO.application, language } };
}

let browser;
const consoleLines = [];
const tokensSeen = [];
const hosts = [];

// Plays the host's side for the pages connected to it: records every frame they send, in
// order, and keeps the global settings as hosts do. A page's setGlobalSettings is stored and
// told to no page (hosts tell the plugin). A page's getGlobalSettings is answered to that page,
// as the Stream Deck application does, or to every page, as OpenDeck does (answersEveryPage),
// once the test has given the host settings (sendGlobalSettings): until then the page waits.
// With plugin set, it also answers for the plugin as the plugin does with a keychain
// ('keychain': keeps a page's secret, writes only its mark into the global settings, tells every
// page) or without one ('settings': writes the secret itself into the global settings).
class TestHost {
    constructor({ answersEveryPage = false, plugin = null } = {}) {
        this.answersEveryPage = answersEveryPage;
        this.plugin = plugin;
        this.secrets = {};
        this.globalSettings = null;
        this.frames = [];
        this.waiters = [];
        this.socket = null;
        this.sockets = [];
        this.server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
        this.server.on('connection', (socket) => {
            this.socket = socket;
            this.sockets.push(socket);
            socket.on('message', (data) => {
                const frame = JSON.parse(data.toString());
                this.frames.push(frame);
                this.keepGlobalSettings(socket, frame);
                this.keepSecret(socket, frame);
                this.waiters = this.waiters.filter((waiter) => !waiter());
            });
        });
    }

    keepGlobalSettings(socket, frame) {
        if (frame.event === 'setGlobalSettings')
            this.globalSettings = frame.payload;
        if (frame.event !== 'getGlobalSettings' || this.globalSettings === null)
            return;
        const answer = JSON.stringify({ event: 'didReceiveGlobalSettings', payload: { settings: this.globalSettings } });
        for (const page of this.answersEveryPage ? this.sockets : [socket])
            page.send(answer);
    }

    keepSecret(socket, frame) {
        if (this.plugin === null || frame.event !== 'sendToPlugin')
            return;
        const { secret, value, reveal } = frame.payload;
        if (reveal !== undefined) {
            socket.send(JSON.stringify({ event: 'sendToPropertyInspector', action: frame.action, context: frame.context,
                payload: { revealed: { secret: reveal, value: this.secrets[reveal] } } }));
            return;
        }
        if (secret === undefined)
            return;
        this.secrets[secret] = value;
        const changes = this.plugin === 'keychain'
            ? { keychain: Object.assign({}, this.globalSettings?.keychain, { [secret]: value !== '' }) }
            : { services: withServiceSecret(this.globalSettings ?? {}, secret, value) };
        this.globalSettings = Object.assign({}, this.globalSettings, changes);
        for (const page of this.sockets)
            page.send(JSON.stringify({ event: 'sendToPropertyInspector', action: frame.action, context: frame.context,
                payload: { global_settings_changed: true } }));
    }

    async listening() {
        if (!this.server.address())
            await new Promise((resolve) => this.server.once('listening', resolve));
        return this.server.address().port;
    }

    // The (count)th frame that matches, once it has arrived.
    frame(matches, count = 1) {
        return new Promise((resolve, reject) => {
            const timer = setTimeout(
                () => reject(new Error(`no frame after ${WAIT_MS} ms; got ${JSON.stringify(this.frames)}`)), WAIT_MS);
            const check = () => {
                const found = this.frames.filter(matches);
                if (found.length < count)
                    return false;
                clearTimeout(timer);
                resolve(found[count - 1]);
                return true;
            };
            if (!check())
                this.waiters.push(check);
        });
    }

    settingsWrites() {
        return this.frames.filter((frame) => frame.event === 'setSettings');
    }

    // To the page connected last.
    send(message) {
        this.socket.send(JSON.stringify(message));
    }

    close() {
        for (const client of this.server.clients)
            client.terminate();
        return new Promise((resolve) => this.server.close(resolve));
    }
}

// Opens a page as the host would for a key with these settings and connects it to a new host,
// or to the one given, which then serves several pages; the host speaks the language given.
async function openPage(t, file, action, settings, { host = new TestHost(), key = KEY_CONTEXT, language = 'en' } = {}) {
    const context = await browser.newContext({ viewport: { width: 420, height: 200 } });
    const page = await context.newPage();
    const errors = [];
    page.on('console', (message) => consoleLines.push(message.text()));
    page.on('pageerror', (error) => errors.push(error));
    // Records what the page hands to its socket, so "nothing sent yet" can be asked of the page itself.
    await page.addInitScript(() => {
        window.sentFrames = [];
        const send = WebSocket.prototype.send;
        WebSocket.prototype.send = function (data) {
            window.sentFrames.push(JSON.parse(data));
            return send.call(this, data);
        };
    });
    // An installed clock still runs with real time; pausing it makes time move only when told.
    await page.clock.install({ time: CLOCK_START });
    await page.goto(pathToFileURL(join(pluginDir, 'pi', file)).href);
    await page.clock.pauseAt(CLOCK_START + 3600 * 1000);

    if (!hosts.includes(host))
        hosts.push(host);
    const port = await host.listening();
    const uuid = `PI-${Math.random().toString(16).slice(2)}`;
    const actionInfo = {
        action, context: key, device: 'DEV1', payload: { settings, coordinates: { column: 0, row: 0 } },
    };
    await page.evaluate(([...args]) => window.connectElgatoStreamDeckSocket(...args),
        [String(port), uuid, 'registerPropertyInspector', JSON.stringify(hostInfo(language)), JSON.stringify(actionInfo)]);

    t.after(async () => {
        await context.close();
        await host.close();
        assert.deepEqual(errors, [], 'the page threw');
    });
    return { page, host, uuid };
}

function waitForValue(page, id, value) {
    return page.waitForFunction(([field, expected]) => document.getElementById(field).value === expected, [id, value],
        { timeout: WAIT_MS });
}

// How many frames of this event the page has handed to its socket so far.
function pageWrites(page, event = 'setSettings') {
    return page.evaluate((name) => window.sentFrames.filter((frame) => frame.event === name).length, event);
}

// Settings of an earlier version and the services they read as, with the ids the plugin gives
// them too: one table, which the plugin's tests read as well.
const EARLIER_SETTINGS = JSON.parse(readFileSync(new URL('../data/earlier-settings.json', import.meta.url), 'utf8'));

function earlierService(id) {
    return EARLIER_SETTINGS.cases.flatMap((entry) => entry.services).find((service) => service.id === id);
}

function quillvaneService(token) {
    return { ...earlierService('quillvane'), api_key: token };
}

function openAiService({ base_url = '', model = '', api_key = '' } = {}) {
    return { ...earlierService('openai'), base_url, model, api_key };
}

// The list of services with a service's secret, where the plugin keeps it without a keychain.
function withServiceSecret(settings, id, secret) {
    const services = Array.isArray(settings.services) ? settings.services.map((service) => ({ ...service }))
        : [quillvaneService(settings.quillvane_api_token ?? '')];
    for (const service of services.filter((candidate) => candidate.id === id))
        service.api_key = secret;
    return services;
}

// The host's global settings are these now (written by the plugin or another page), and the
// page connected last hears of them.
function sendGlobalSettings(host, settings) {
    host.globalSettings = settings;
    host.send({ event: 'didReceiveGlobalSettings', payload: { settings } });
}

before(async () => {
    await mkdir(screenshotDir, { recursive: true });
    // Playwright gives the browser a fresh --user-data-dir of its own and removes it afterwards.
    browser = await chromium.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
});

after(async () => {
    await browser?.close();
    for (const token of tokensSeen)
        assert.ok(!consoleLines.some((line) => line.includes(token)), 'a token reached the console');
    // Whatever a test did, a key's settings never received a token and its title stayed the user's.
    const frames = hosts.flatMap((host) => host.frames);
    assert.ok(frames.some((frame) => frame.event === 'setSettings'));
    for (const frame of frames) {
        assert.notEqual(frame.event, 'setTitle');
        if (frame.event === 'setSettings')
            assert.ok(!('api_token' in frame.payload), `a token in a key's settings: ${JSON.stringify(frame)}`);
    }
});


test('the prompt page registers, asks for the global settings and saves a typed prompt once', async (t) => {
    tokensSeen.push('tok-on-key', 'tok-global');
    const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION,
        { prompt: 'Summarise this:', model: 'small', api_token: 'tok-on-key' });

    await host.frame((frame) => frame.event === 'getGlobalSettings');
    assert.deepEqual(host.frames, [
        { event: 'registerPropertyInspector', uuid },
        { event: 'getGlobalSettings', context: uuid },
    ]);
    assert.equal(await page.inputValue('#prompt'), 'Summarise this:');
    assert.equal(await page.inputValue('#preset'), 'custom');
    // A token an earlier version left on the key is not the one in use: the global one is.
    assert.equal(await page.inputValue('#api_token'), '');
    sendGlobalSettings(host, { quillvane_api_token: 'tok-global' });
    await waitForValue(page, 'api_token', 'tok-global');
    assert.equal(await page.getAttribute('#api_token', 'type'), 'password');
    await page.screenshot({ path: join(screenshotDir, 'prompt.png'), fullPage: true });

    await page.focus('#prompt');
    await page.evaluate(() => document.getElementById('prompt').select());
    await page.keyboard.type('Translate to French:');
    assert.equal(await pageWrites(page), 0, 'saved while still typing');

    await page.clock.runFor(LATER_MS);
    const saved = await host.frame((frame) => frame.event === 'setSettings');
    assert.deepEqual(saved,
        { event: 'setSettings', context: uuid, payload: { prompt: 'Translate to French:', model: 'small' } });
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page), 1);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);
});

test('a token the keychain holds shows as saved; Show asks the plugin for it, Hide takes it away', async (t) => {
    tokensSeen.push('sk-from-plugin-42');
    const { page, host } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Fix grammar:' },
        { host: new TestHost({ plugin: 'keychain' }) });
    host.secrets.quillvane = 'sk-from-plugin-42';
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    host.send({ event: 'sendToPropertyInspector', action: PROMPT_ACTION, context: KEY_CONTEXT,
        payload: { secret_store: { keychain: 'usable' } } });
    sendGlobalSettings(host, { keychain: { quillvane: true } });
    await page.waitForFunction((saved) => document.getElementById('api_token_store').textContent === saved,
        `${SAVED}.`, { timeout: WAIT_MS });
    assert.equal(await page.getAttribute('#api_token', 'placeholder'), SAVED_MASK);
    assert.equal(await page.inputValue('#api_token'), '');
    assert.equal(await page.textContent('#api_token_store'), `${SAVED}.`);
    assert.equal(await page.getAttribute('#api_token', 'type'), 'password');
    await page.screenshot({ path: join(screenshotDir, 'prompt-token-saved.png'), fullPage: true });

    await page.click('#token_toggle');
    await host.frame((frame) => frame.event === 'sendToPlugin');
    assert.deepEqual(host.frames.filter((frame) => frame.event === 'sendToPlugin').map((frame) => frame.payload),
        [{ reveal: 'quillvane' }]);
    await waitForValue(page, 'api_token', 'sk-from-plugin-42');
    assert.equal(await page.getAttribute('#api_token', 'type'), 'text');
    assert.equal(await page.textContent('#token_toggle'), 'Hide');
    assert.equal(await page.getAttribute('#token_toggle', 'aria-pressed'), 'true');
    await page.screenshot({ path: join(screenshotDir, 'prompt-token-shown.png'), fullPage: true });
    await page.click('#token_toggle');
    assert.equal(await page.getAttribute('#api_token', 'type'), 'password');
    assert.equal(await page.textContent('#token_toggle'), 'Show');
    assert.equal(await page.inputValue('#api_token'), '');

    // Showing a token changes no settings and hands nothing back.
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page), 0);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);
    assert.equal(await pageWrites(page, 'sendToPlugin'), 1);
});

// The plugin holds a token found on a key until the user answers; the page hears the question,
// never the token, and answers over its own connection.
test('a token a key brought is asked about; Use and Discard answer the plugin', async (t) => {
    const QUESTION = 'A key brought an API token (from an earlier version or a shared profile). Use it for {service}?';
    const { page, host } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Fix grammar:' });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    assert.equal(await page.isVisible('#key_token'), false);
    sendGlobalSettings(host, { services: [{ id: 'own', name: 'Local', kind: 'openai', base_url: 'http://127.0.0.1:9/v1' },
        { id: 'hosted', name: 'Work account', kind: 'quillvane' }] });
    const ask = (question) => host.send({ event: 'sendToPropertyInspector', action: PROMPT_ACTION, context: KEY_CONTEXT,
        payload: { key_token: question } });
    const answers = () => host.frames.filter((frame) => frame.event === 'sendToPlugin').map((frame) => frame.payload);

    ask({ id: 3, service: 'hosted', name: 'Quillvane' });
    await page.waitForSelector('#key_token', { state: 'visible', timeout: WAIT_MS });
    // Named as the list names it.
    assert.equal(await page.textContent('#key_token_question'), QUESTION.replace('{service}', 'Work account'));
    assert.equal(await page.textContent('#key_token_use'), 'Use');
    assert.equal(await page.textContent('#key_token_discard'), 'Discard');
    await page.screenshot({ path: join(screenshotDir, 'prompt-key-token.png'), fullPage: true });
    await page.click('#key_token_use');
    await host.frame((frame) => frame.event === 'sendToPlugin');
    assert.deepEqual(answers(), [{ key_token: { id: 3, service: 'hosted', answer: 'use' } }]);
    assert.equal(await page.isVisible('#key_token'), false);

    // A service the list does not hold yet (Use would add it) is named as the plugin names it.
    ask({ id: 4, service: 'quillvane', name: 'Quillvane' });
    await page.waitForSelector('#key_token', { state: 'visible', timeout: WAIT_MS });
    assert.equal(await page.textContent('#key_token_question'), QUESTION.replace('{service}', 'Quillvane'));
    await page.click('#key_token_discard');
    await host.frame((frame) => frame.event === 'sendToPlugin', 2);
    assert.deepEqual(answers()[1], { key_token: { id: 4, service: 'quillvane', answer: 'discard' } });

    // Nothing waits any more (another page answered): the question goes.
    ask({ id: 5, service: 'hosted', name: 'Work account' });
    await page.waitForSelector('#key_token', { state: 'visible', timeout: WAIT_MS });
    ask({});
    await page.waitForSelector('#key_token', { state: 'hidden', timeout: WAIT_MS });
    await page.clock.runFor(LATER_MS);
    assert.equal(answers().length, 2);
    assert.equal(await pageWrites(page), 0);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);
});

test('the question about a key\'s token speaks the host\'s language', async (t) => {
    const { page, host } = await openPage(t, 'freePrompt.html', FREE_ACTION, {}, { language: 'de' });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    host.send({ event: 'sendToPropertyInspector', action: FREE_ACTION, context: KEY_CONTEXT,
        payload: { key_token: { id: 1, service: 'quillvane', name: 'Quillvane' } } });
    await page.waitForSelector('#key_token', { state: 'visible', timeout: WAIT_MS });
    assert.equal(await page.textContent('#key_token_question'), 'Eine Taste hat ein API-Token mitgebracht (aus einer '
        + 'früheren Version oder einem geteilten Profil). Für Quillvane verwenden?');
    assert.equal(await page.textContent('#key_token_use'), 'Verwenden');
    await page.screenshot({ path: join(screenshotDir, 'freePrompt-key-token-de.png'), fullPage: true });
});

test('a typed token goes to the plugin only, trimmed; the page then shows it saved', async (t) => {
    tokensSeen.push('old-token', 'typed-token', 'second-token');
    const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Shorten:' },
        { host: new TestHost({ plugin: 'keychain' }) });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    // Left by an earlier version: shown until the plugin has moved it.
    sendGlobalSettings(host, { service: 'openai', openai_model: 'llama3', quillvane_api_token: 'old-token' });
    // The service chosen before comes first; the token is the Quillvane service's.
    await waitForValue(page, 'services_list', 'openai');
    await page.selectOption('#services_list', 'quillvane');
    await waitForValue(page, 'api_token', 'old-token');

    await page.focus('#api_token');
    await page.evaluate(() => document.getElementById('api_token').select());
    await page.keyboard.type('  typed-token ');
    assert.equal(await pageWrites(page, 'sendToPlugin'), 0, 'sent while still typing');
    await page.keyboard.press('Tab');
    const given = await host.frame((frame) => frame.event === 'sendToPlugin');
    assert.deepEqual(given, { event: 'sendToPlugin', action: PROMPT_ACTION, context: uuid,
        payload: { secret: 'quillvane', value: 'typed-token' } });
    // The plugin kept it and wrote its mark (the test host, as the plugin does): the page shows it
    // saved, and no longer holds it.
    host.globalSettings = { service: 'openai', openai_model: 'llama3', keychain: { quillvane: true } };
    await page.waitForFunction(() => document.getElementById('api_token_store').textContent !== '', null,
        { timeout: WAIT_MS });
    assert.equal(await page.textContent('#api_token_store'), `${SAVED}.`);
    assert.equal(await page.inputValue('#api_token'), '');
    assert.equal(await page.getAttribute('#api_token', 'placeholder'), SAVED_MASK);

    await page.fill('#api_token', 'second-token');
    await page.clock.runFor(LATER_MS);
    const second = await host.frame((frame) => frame.event === 'sendToPlugin', 2);
    assert.deepEqual(second.payload, { secret: 'quillvane', value: 'second-token' });
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page, 'sendToPlugin'), 2);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);
    assert.equal(await pageWrites(page), 0);
    const written = JSON.stringify(host.frames.filter((frame) => frame.event !== 'sendToPlugin'));
    for (const token of ['typed-token', 'second-token'])
        assert.ok(!written.includes(token), `${token} outside sendToPlugin: ${written}`);
});

test('a token typed before the global settings arrive goes to the plugin at once', async (t) => {
    tokensSeen.push('free-token', 'sk-openai-key');
    const { page, host, uuid } = await openPage(t, 'freePrompt.html', FREE_ACTION,
        { prompt: 'left from before', api_token: '' });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    assert.equal(await page.$('#prompt'), null);
    assert.equal(await page.$('#preset'), null);

    await page.fill('#api_token', 'free-token');
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0, 'wrote global settings it has not seen');
    assert.deepEqual((await host.frame((frame) => frame.event === 'sendToPlugin')).payload,
        { secret: 'quillvane', value: 'free-token' });

    sendGlobalSettings(host, { service: 'openai', openai_api_key: 'sk-openai-key' });
    await page.clock.runFor(LATER_MS);
    assert.equal(await page.inputValue('#api_token'), 'free-token');
    assert.equal(await page.getAttribute('#api_token', 'type'), 'password');
    await page.screenshot({ path: join(screenshotDir, 'freePrompt.png'), fullPage: true });
    assert.equal(await pageWrites(page), 0);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);
    assert.ok(uuid);
});

test('without a keychain the page says where the token is kept and why', async (t) => {
    tokensSeen.push('tok-in-file', 'tok-typed-in-file');
    const { page, host } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Fix:' },
        { host: new TestHost({ plugin: 'settings' }) });
    await page.setViewportSize({ width: 420, height: 400 });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    host.send({ event: 'sendToPropertyInspector', action: PROMPT_ACTION, context: KEY_CONTEXT,
        payload: { secret_store: { keychain: 'unusable', reason: 'no system keychain (Secret Service) answers in this session' } } });
    sendGlobalSettings(host, { quillvane_api_token: 'tok-in-file' });
    await waitForValue(page, 'api_token', 'tok-in-file');
    await page.waitForFunction(() => document.getElementById('api_token_store').textContent !== '', null,
        { timeout: WAIT_MS });
    assert.equal(await page.textContent('#api_token_store'),
        'Stored in the Stream Deck application\'s settings file, not in the system keychain: '
        + 'no system keychain (Secret Service) answers in this session.');
    assert.equal(await page.getAttribute('#api_token', 'placeholder'), 'Paste your token');
    await page.screenshot({ path: join(screenshotDir, 'prompt-no-keychain.png'), fullPage: true });

    // Still only to the plugin, which writes it into the settings itself.
    await page.fill('#api_token', 'tok-typed-in-file');
    await page.keyboard.press('Tab');
    assert.deepEqual((await host.frame((frame) => frame.event === 'sendToPlugin')).payload,
        { secret: 'quillvane', value: 'tok-typed-in-file' });
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);
    assert.deepEqual(host.globalSettings.services, [quillvaneService('tok-typed-in-file')]);
    await waitForValue(page, 'api_token', 'tok-typed-in-file');
});

test('each preset fills the prompt and saves the whole settings once', async (t) => {
    const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION,
        { prompt: 'My own words:', model: 'small', api_token: 'old-key-token' });
    tokensSeen.push('old-key-token');
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    assert.equal(await page.inputValue('#preset'), 'custom');

    const options = await page.$$eval('#preset option', (all) => all.map((option) => [option.value, option.text]));
    assert.deepEqual(options.map(([, label]) => label), ['Proofread', 'Rewrite in a friendlier tone',
        'Make it more professional', 'Make it shorter', 'Summarize', 'Key points as a list', 'Translate to English',
        'Explain in simple words', 'Custom']);
    // A headless screenshot leaves out an open drop-down; shown as a list box, the choices are in the picture.
    await page.evaluate((count) => {
        const list = document.getElementById('preset');
        list.size = count;
        list.style.height = 'auto';
    }, options.length);
    await page.screenshot({ path: join(screenshotDir, 'prompt-presets.png'), fullPage: true });
    await page.evaluate(() => {
        const list = document.getElementById('preset');
        list.size = 0;
        list.style.height = '';
    });

    const prompts = [];
    for (const [value] of options.slice(0, -1)) {
        await page.selectOption('#preset', value);
        const saved = await host.frame((frame) => frame.event === 'setSettings', prompts.length + 1);
        const prompt = await page.inputValue('#prompt');
        // The preset's id goes with its prompt: the plugin knows a proofread key by it in any language.
        assert.deepEqual(saved, { event: 'setSettings', context: uuid, payload: { prompt, model: 'small', preset: value } });
        assert.match(prompt, /the text below/);
        prompts.push(prompt);
    }
    assert.equal(new Set(prompts).size, prompts.length, 'two presets share a prompt');
    assert.equal(host.settingsWrites().length, prompts.length);
    await page.screenshot({ path: join(screenshotDir, 'prompt-preset-chosen.png'), fullPage: true });

    // "Custom" brings back what the user wrote.
    await page.selectOption('#preset', 'custom');
    assert.equal(await page.inputValue('#prompt'), 'My own words:');
    const back = await host.frame((frame) => frame.event === 'setSettings', prompts.length + 1);
    assert.deepEqual(back.payload, { prompt: 'My own words:', model: 'small' });

    // Editing a preset's prompt makes it the user's own.
    await page.selectOption('#preset', 'summarize');
    await page.focus('#prompt');
    await page.keyboard.press('End');
    await page.keyboard.type(' Use one sentence.');
    assert.equal(await page.inputValue('#preset'), 'custom');
    await page.clock.runFor(LATER_MS);
    const edited = await host.frame((frame) => frame.event === 'setSettings', prompts.length + 3);
    assert.deepEqual(edited.payload, { prompt: prompts[4] + ' Use one sentence.', model: 'small' });
    await page.clock.runFor(LATER_MS);
    assert.equal(host.settingsWrites().length, prompts.length + 3);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);
});

test('a page opened for a key without a prompt saves Proofread at once', async (t) => {
    for (const settings of [{}, { prompt: '' }, { api_token: 'tok-left-on-key', other: 1 }]) {
        await t.test(JSON.stringify(settings), async (st) => {
            tokensSeen.push('tok-left-on-key');
            const { page, host, uuid } = await openPage(st, 'prompt.html', PROMPT_ACTION, settings);
            const saved = await host.frame((frame) => frame.event === 'setSettings');
            const expected = Object.assign({}, settings,
                { prompt: await page.inputValue('#prompt'), preset: 'proofread' });
            delete expected.api_token;
            assert.deepEqual(host.frames, [
                { event: 'registerPropertyInspector', uuid },
                { event: 'getGlobalSettings', context: uuid },
                { event: 'setSettings', context: uuid, payload: expected },
            ]);
            assert.equal(await page.inputValue('#preset'), 'proofread');
            assert.match(saved.payload.prompt, /^Proofread the text below\./);
            await page.clock.runFor(LATER_MS);
            assert.equal(await pageWrites(page), 1);
        });
    }
});

test('the Services section adds, edits and removes services, merged into the whole global settings',
    async (t) => {
        tokensSeen.push('tok-keep', 'sk-typed-key-99');
        const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Shorten:' });
        await page.setViewportSize({ width: 420, height: 640 });
        await host.frame((frame) => frame.event === 'getGlobalSettings');
        sendGlobalSettings(host, { quillvane_api_token: 'tok-keep', kept_from_elsewhere: 1 });
        await waitForValue(page, 'api_token', 'tok-keep');
        assert.equal(await page.inputValue('#service'), 'quillvane');
        assert.equal(await page.inputValue('#service_name'), 'Quillvane');
        assert.equal(await page.isVisible('#openai_base_url'), false);
        assert.equal(await page.isVisible('#model'), false);
        assert.equal(await page.isDisabled('#remove_service'), true, 'the last service can be removed');
        const keyChoices = () => page.$$eval('#service_id option', (all) => all.map((option) => option.text));
        const written = (matches) => host.frame((frame) => frame.event === 'setGlobalSettings'
            && Array.isArray(frame.payload.services) && matches(frame.payload.services));
        assert.deepEqual(await keyChoices(), ['Default (Quillvane)', 'Quillvane']);

        // A new service is written at once, and shown for editing.
        await page.click('#add_service');
        const added = await host.frame((frame) => frame.event === 'setGlobalSettings');
        const id = await page.inputValue('#services_list');
        assert.match(id, /^s-[0-9a-f]{12}$/);
        const fresh = { id, name: 'New service', kind: 'openai', base_url: '', model: '', api_key: '' };
        // The first OpenAI-compatible service brings the rule to answer in the text's language.
        assert.deepEqual(added, { event: 'setGlobalSettings', context: uuid, payload: { quillvane_api_token: 'tok-keep',
            kept_from_elsewhere: 1, services: [quillvaneService('tok-keep'), fresh], answer_language: 'text' } });
        for (const field of ['#openai_base_url', '#openai_model', '#openai_api_key', '#check'])
            assert.ok(await page.isVisible(field), `${field} hidden`);
        assert.equal(await page.isVisible('#api_token'), false);
        assert.equal(await page.isDisabled('#remove_service'), false);

        // A field is written when the user leaves it or pauses, trimmed, into the newest settings.
        await page.fill('#service_name', 'Ollama here');
        await page.fill('#openai_base_url', ' http://localhost:11434/v1 ');
        await page.fill('#openai_model', 'llama3.2');
        await page.focus('#openai_api_key');
        await page.keyboard.type('sk-typed-key-99 ');
        assert.equal(await page.getAttribute('#openai_api_key', 'type'), 'password');
        await written((services) => services[1]?.model === 'llama3.2' && services[1]?.name === 'Ollama here');
        assert.ok(!host.frames.some((frame) => JSON.stringify(frame).includes('sk-typed-key-99')),
            'saved while still typing');
        await page.clock.runFor(LATER_MS);
        // The key goes to the plugin alone, for the service it was typed for.
        assert.deepEqual((await host.frame((frame) => frame.event === 'sendToPlugin')).payload,
            { secret: id, value: 'sk-typed-key-99' });
        const typed = host.frames.filter((frame) => frame.event === 'setGlobalSettings').at(-1);
        const edited = Object.assign({}, fresh, { name: 'Ollama here', base_url: 'http://localhost:11434/v1',
            model: 'llama3.2' });
        assert.deepEqual(typed.payload, { quillvane_api_token: 'tok-keep', kept_from_elsewhere: 1,
            answer_language: 'text', services: [quillvaneService('tok-keep'), edited] });
        assert.ok(!JSON.stringify(host.frames.filter((frame) => frame.event !== 'sendToPlugin'))
            .includes('sk-typed-key-99'), 'the key outside sendToPlugin');

        await page.click('#key_toggle');
        assert.equal(await page.getAttribute('#openai_api_key', 'type'), 'text');
        assert.equal(await page.textContent('#key_toggle'), 'Hide');
        await page.click('#key_toggle');
        assert.equal(await page.getAttribute('#openai_api_key', 'type'), 'password');

        // The key picks it, and may override its model.
        assert.deepEqual(await keyChoices(), ['Default (Quillvane)', 'Quillvane', 'Ollama here']);
        await page.selectOption('#service_id', id);
        const picked = await host.frame((frame) => frame.event === 'setSettings');
        assert.deepEqual(picked, { event: 'setSettings', context: uuid, payload: { prompt: 'Shorten:', service_id: id } });
        await page.waitForSelector('#model', { state: 'visible' });
        assert.equal(await page.getAttribute('#model', 'placeholder'), 'Default: llama3.2');
        assert.equal(await page.isVisible('#service_gone'), false);
        await page.screenshot({ path: join(screenshotDir, 'prompt-service.png'), fullPage: true });

        // Made the default, it comes first, and keys that pick none follow it.
        assert.equal(await page.isDisabled('#make_default'), false);
        await page.click('#make_default');
        const first = await written((services) => services[0]?.id === id);
        assert.deepEqual(first.payload.services, [edited, quillvaneService('tok-keep')]);
        assert.deepEqual(await keyChoices(), ['Default (Ollama here)', 'Ollama here', 'Quillvane']);
        assert.equal(await page.isDisabled('#make_default'), true);

        // Removed, the service goes from the list; the key falls back to the first and says so.
        await page.click('#remove_service');
        const removed = await written((services) => services.length === 1);
        assert.deepEqual(removed.payload, { quillvane_api_token: 'tok-keep', kept_from_elsewhere: 1,
            answer_language: 'text', services: [quillvaneService('tok-keep')] });
        await page.waitForSelector('#service_gone', { state: 'visible' });
        assert.equal(await page.textContent('#service_gone'),
            'The service this key used was removed. It uses the default, Quillvane, until you pick another.');
        assert.equal(await page.inputValue('#service_id'), '');
        assert.equal(await page.isVisible('#model'), false);
        assert.equal(await page.inputValue('#services_list'), 'quillvane');
        assert.equal(await page.inputValue('#api_token'), 'tok-keep');
        assert.equal(await page.isDisabled('#remove_service'), true);
        await page.screenshot({ path: join(screenshotDir, 'prompt-service-removed.png'), fullPage: true });

        // Picking again, even the default, ends the note.
        await page.selectOption('#service_id', 'quillvane');
        const again = await host.frame((frame) => frame.event === 'setSettings', 2);
        assert.deepEqual(again.payload, { prompt: 'Shorten:', service_id: 'quillvane' });
        assert.equal(await page.isVisible('#service_gone'), false);
        await page.clock.runFor(LATER_MS);
        assert.equal(host.frames.filter((frame) => frame.event === 'setGlobalSettings').at(-1), removed);
        assert.equal(await pageWrites(page), 2);
    });

test('a service that changes its kind leaves its token behind', async (t) => {
    tokensSeen.push('tok-kind');
    const { page, host, uuid } = await openPage(t, 'freePrompt.html', FREE_ACTION, {});
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    sendGlobalSettings(host, { quillvane_api_token: 'tok-kind' });
    await waitForValue(page, 'api_token', 'tok-kind');

    await page.selectOption('#service', 'openai');
    const changed = await host.frame((frame) => frame.event === 'setGlobalSettings');
    // The earlier version's member loses the token as well.
    assert.deepEqual(changed, { event: 'setGlobalSettings', context: uuid, payload: {
        services: [{ id: 'quillvane', name: 'Quillvane', kind: 'openai', api_key: '' }], answer_language: 'text' } });
    assert.deepEqual((await host.frame((frame) => frame.event === 'sendToPlugin')).payload,
        { secret: 'quillvane', value: '' });
    assert.equal(await page.inputValue('#openai_api_key'), '');
    assert.equal(await page.inputValue('#api_token'), '');
    await page.waitForSelector('#openai_base_url', { state: 'visible' });
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page, 'sendToPlugin'), 1);
});

test("a removed service takes the earlier version's copy of its token along", async (t) => {
    tokensSeen.push('tok-gone-5e1');
    const { page, host } = await openPage(t, 'freePrompt.html', FREE_ACTION, {});
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    const local = { id: 'local', name: 'Local', kind: 'openai', base_url: 'http://localhost:8080/v1', model: 'phi3' };
    sendGlobalSettings(host, { quillvane_api_token: 'tok-gone-5e1', kept: 1,
        services: [quillvaneService('tok-gone-5e1'), local] });
    await waitForValue(page, 'api_token', 'tok-gone-5e1');

    await page.selectOption('#services_list', 'quillvane');
    await page.click('#remove_service');
    const removed = await host.frame((frame) => frame.event === 'setGlobalSettings');
    assert.deepEqual(removed.payload, { kept: 1, services: [local] });
    await page.clock.runFor(LATER_MS);
    assert.ok(!JSON.stringify(host.frames.filter((frame) => frame.event === 'setGlobalSettings'))
        .includes('tok-gone-5e1'), 'a write carries the removed service\'s token');
});

test('a key whose service is gone opens saying so; the free prompt page picks a service too', async (t) => {
    const services = [{ id: 'hosted', name: 'Hosted', kind: 'quillvane', api_key: '' },
        { id: 'local', name: 'Local', kind: 'openai', base_url: 'http://localhost:8080/v1', model: 'phi3' }];
    const { page, host } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Fix:', service_id: 'gone' });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    sendGlobalSettings(host, { services });
    await page.waitForSelector('#service_gone', { state: 'visible' });
    assert.equal(await page.textContent('#service_gone'),
        'The service this key used was removed. It uses the default, Hosted, until you pick another.');
    // Nothing is written for it: the key keeps its choice until the user picks again.
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page), 0);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);

    const free = await openPage(t, 'freePrompt.html', FREE_ACTION, { service_id: 'local' });
    await free.host.frame((frame) => frame.event === 'getGlobalSettings');
    sendGlobalSettings(free.host, { services });
    await waitForValue(free.page, 'service_id', 'local');
    await free.page.waitForSelector('#model', { state: 'visible' });
    assert.equal(await free.page.getAttribute('#model', 'placeholder'), 'Default: phi3');
    assert.equal(await free.page.isVisible('#service_gone'), false);
    // The first service is the default: moved first elsewhere, the default follows.
    sendGlobalSettings(free.host, { services: [services[1], services[0]] });
    await free.page.waitForFunction(
        () => document.getElementById('service_id').options[0].text === 'Default (Local)', null, { timeout: WAIT_MS });
});

// The same table of cases the plugin's ServiceList is checked against (tests/plugin/tst_servicelist.cpp).
test('settings of an earlier version show as the list of services the shared table gives', async (t) => {
    const { page, host } = await openPage(t, 'freePrompt.html', FREE_ACTION, {});
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    for (const { name, global, services } of EARLIER_SETTINGS.cases) {
        sendGlobalSettings(host, global);
        const expected = services.map((service) => [service.id, service.name ?? 'Unnamed service']);
        await page.waitForFunction((list) => JSON.stringify(Array.from(document.getElementById('services_list').options,
            (option) => [option.value, option.text])) === list, JSON.stringify(expected), { timeout: WAIT_MS })
            .catch(() => assert.fail(`${name}: the list shows other services`));
        // The rows show the first one, the default, with its secret where the settings hold it.
        const first = services[0];
        if (first === undefined)
            continue;
        assert.equal(await page.inputValue('#service'), first.kind === 'openai' ? 'openai' : 'quillvane', name);
        const secret = first.kind === 'openai' ? '#openai_api_key' : '#api_token';
        assert.equal(await page.inputValue(secret), first.api_key ?? '', name);
        if (first.kind === 'openai') {
            assert.equal(await page.inputValue('#openai_base_url'), first.base_url ?? '', name);
            assert.equal(await page.inputValue('#openai_model'), first.model ?? '', name);
        }
    }
    // Reading them writes nothing: the first write of an edit stores the list.
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);
    assert.equal(await pageWrites(page), 0);
});

test('"Where the selection cannot be copied" shows the global choice and writes a new one at once', async (t) => {
    tokensSeen.push('tok-copy');
    const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Fix:' });
    await page.setViewportSize({ width: 420, height: 640 });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    const options = await page.$$eval('#without_copy option', (all) => all.map((option) => [option.value, option.text]));
    assert.deepEqual(options, [['show', "Show the clipboard's text first"], ['send', "Send the clipboard's text"]]);

    // Missing, or none of the choices: the clipboard's text is shown first.
    sendGlobalSettings(host, { quillvane_api_token: 'tok-copy', without_copy: 'send' });
    await waitForValue(page, 'without_copy', 'send');
    sendGlobalSettings(host, { quillvane_api_token: 'tok-copy', without_copy: 'paste' });
    await waitForValue(page, 'without_copy', 'show');
    sendGlobalSettings(host, { quillvane_api_token: 'tok-copy', kept_from_elsewhere: 1 });
    await waitForValue(page, 'without_copy', 'show');
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);

    await page.selectOption('#without_copy', 'send');
    const chosen = await host.frame((frame) => frame.event === 'setGlobalSettings');
    assert.deepEqual(chosen, { event: 'setGlobalSettings', context: uuid,
        payload: { quillvane_api_token: 'tok-copy', kept_from_elsewhere: 1, without_copy: 'send',
            services: [quillvaneService('tok-copy')] } });
    await page.screenshot({ path: join(screenshotDir, 'prompt-without-copy.png'), fullPage: true });
    await page.selectOption('#without_copy', 'show');
    const back = await host.frame((frame) => frame.event === 'setGlobalSettings', 2);
    assert.deepEqual(back.payload, { quillvane_api_token: 'tok-copy', kept_from_elsewhere: 1, without_copy: 'show',
        services: [quillvaneService('tok-copy')] });
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 2);
    assert.equal(await pageWrites(page), 0);

    // It is shared by all keys: the free prompt page has it too.
    const free = await openPage(t, 'freePrompt.html', FREE_ACTION, {});
    await free.host.frame((frame) => frame.event === 'getGlobalSettings');
    sendGlobalSettings(free.host, { without_copy: 'send' });
    await waitForValue(free.page, 'without_copy', 'send');
});

test('Check asks the plugin with what the fields show and shows its answer', async (t) => {
    tokensSeen.push('sk-check-key');
    const { page, host, uuid } = await openPage(t, 'freePrompt.html', FREE_ACTION, {});
    await page.setViewportSize({ width: 420, height: 480 });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    sendGlobalSettings(host, { service: 'openai', openai_base_url: 'https://api.openai.com/v1' });
    await page.waitForSelector('#check', { state: 'visible' });
    assert.equal(await page.textContent('#check_result'), '');

    // A key typed a moment ago goes to the plugin before the question goes out.
    await page.fill('#openai_api_key', 'sk-check-key');
    await page.click('#check');
    const question = await host.frame((frame) => frame.event === 'sendToPlugin', 2);
    assert.deepEqual(question, { event: 'sendToPlugin', action: FREE_ACTION, context: uuid,
        payload: { check: 'openai', service_id: 'openai', openai_base_url: 'https://api.openai.com/v1',
            openai_api_key: 'sk-check-key' } });
    assert.deepEqual(host.frames.find((frame) => frame.event === 'sendToPlugin').payload,
        { secret: 'openai', value: 'sk-check-key' });
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);
    assert.equal(await page.textContent('#check_result'), 'Checking\u2026');
    assert.equal(await page.isDisabled('#check'), true);

    host.send({ event: 'sendToPropertyInspector', action: FREE_ACTION, context: KEY_CONTEXT,
        payload: { openai_check: { models: 3 } } });
    await page.waitForFunction(() => document.getElementById('check_result').textContent === 'Connected: 3 models',
        null, { timeout: WAIT_MS });
    assert.equal(await page.isDisabled('#check'), false);
    await page.screenshot({ path: join(screenshotDir, 'freePrompt-check-connected.png'), fullPage: true });

    await page.click('#check');
    await host.frame((frame) => frame.event === 'sendToPlugin', 2);
    const error = 'Invalid API key, please check it against api.openai.com.';
    host.send({ event: 'sendToPropertyInspector', action: FREE_ACTION, context: KEY_CONTEXT,
        payload: { openai_check: { error } } });
    await page.waitForFunction((text) => document.getElementById('check_result').textContent === text, error,
        { timeout: WAIT_MS });
    await page.screenshot({ path: join(screenshotDir, 'freePrompt-check-failed.png'), fullPage: true });

    host.send({ event: 'sendToPropertyInspector', action: FREE_ACTION, context: KEY_CONTEXT,
        payload: { openai_check: { models: 1 } } });
    await page.waitForFunction(() => document.getElementById('check_result').textContent === 'Connected: 1 model',
        null, { timeout: WAIT_MS });
    assert.equal(await pageWrites(page), 0);
});

test('a saved key goes only to the Base URL it was saved with; one typed for a new address goes after it', async (t) => {
    tokensSeen.push('sk-for-three');
    const { page, host, uuid } = await openPage(t, 'freePrompt.html', FREE_ACTION, {},
        { host: new TestHost({ plugin: 'keychain' }) });
    await page.setViewportSize({ width: 420, height: 560 });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    const local = { id: 'local', name: 'Local', kind: 'openai', base_url: 'https://one.example/v1', model: 'm',
        api_key: '' };
    host.send({ event: 'sendToPropertyInspector', action: FREE_ACTION, context: KEY_CONTEXT,
        payload: { secret_store: { keychain: 'usable' } } });
    sendGlobalSettings(host, { services: [local], keychain: { local: true } });
    await page.waitForFunction((saved) => document.getElementById('openai_api_key_store').textContent === saved,
        `${SAVED}.`, { timeout: WAIT_MS });
    assert.equal(await page.getAttribute('#openai_api_key', 'placeholder'), SAVED_MASK);
    assert.equal(await page.textContent('[data-i18n="api_key_address_hint"]'),
        'It goes only to the Base URL it was saved with: after a change of address, type it again.');

    // Check over another address: the address is written first, the plugin is told to forget the
    // key, and the question goes without one.
    await page.fill('#openai_base_url', 'https://two.example/v1');
    await page.click('#check');
    const question = await host.frame((frame) => frame.event === 'sendToPlugin' && frame.payload.check === 'openai');
    assert.deepEqual(question.payload,
        { check: 'openai', service_id: 'local', openai_base_url: 'https://two.example/v1', openai_api_key: '' });
    const sent = host.frames.filter((frame) => frame.event === 'setGlobalSettings' || frame.event === 'sendToPlugin');
    assert.deepEqual(sent.map((frame) => frame.payload), [
        { services: [{ ...local, base_url: 'https://two.example/v1' }], keychain: { local: true } },
        { secret: 'local', value: '' },
        question.payload]);
    host.send({ event: 'sendToPropertyInspector', action: FREE_ACTION, context: KEY_CONTEXT,
        payload: { openai_check: { models: 2 } } });
    await page.waitForSelector('#check_result .check-note', { timeout: WAIT_MS });
    assert.equal(await page.evaluate(() => document.getElementById('check_result').firstChild.textContent),
        'Connected: 2 models');
    assert.equal(await page.textContent('#check_result .check-note'), 'The saved API key was not sent: it goes '
        + 'only to the Base URL it was saved with. Type it again to check this address.');
    await page.screenshot({ path: join(screenshotDir, 'freePrompt-check-key-withheld.png'), fullPage: true });
    // Checked again, with no key saved now, it says nothing of one; but the plugin has the last word.
    await page.click('#check');
    await host.frame((frame) => frame.event === 'sendToPlugin' && frame.payload.check === 'openai', 2);
    host.send({ event: 'sendToPropertyInspector', action: FREE_ACTION, context: KEY_CONTEXT,
        payload: { openai_check: { models: 2 } } });
    await page.waitForFunction(() => document.getElementById('check_result').textContent === 'Connected: 2 models',
        null, { timeout: WAIT_MS });
    host.send({ event: 'sendToPropertyInspector', action: FREE_ACTION, context: KEY_CONTEXT,
        payload: { openai_check: { models: 2, key_withheld: true } } });
    await page.waitForSelector('#check_result .check-note', { timeout: WAIT_MS });

    // A key typed while the new address waits to be written goes to the plugin after it.
    const settings = host.globalSettings;
    host.globalSettings = null;
    const before = host.frames.length;
    await page.fill('#openai_base_url', 'https://three.example/v1');
    await page.fill('#openai_api_key', 'sk-for-three');
    await page.clock.runFor(LATER_MS);
    assert.equal(host.frames.slice(before).filter((frame) => frame.event === 'sendToPlugin').length, 0);
    sendGlobalSettings(host, settings);
    await host.frame((frame) => frame.event === 'sendToPlugin' && frame.payload.value === 'sk-for-three');
    const after = host.frames.slice(before).filter((frame) => frame.event !== 'getGlobalSettings');
    assert.deepEqual(after.map((frame) => frame.event), ['setGlobalSettings', 'sendToPlugin']);
    assert.equal(after[0].payload.services[0].base_url, 'https://three.example/v1');
    assert.deepEqual(after[1], { event: 'sendToPlugin', action: FREE_ACTION, context: uuid,
        payload: { secret: 'local', value: 'sk-for-three' } });
});

test("a key's own model goes to its settings, never to the global ones", async (t) => {
    const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION,
        { prompt: 'Fix grammar:', model: 'old-model', other: 1 });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    assert.equal(await page.inputValue('#model'), 'old-model');
    sendGlobalSettings(host, { service: 'openai', openai_model: 'gpt-4o-mini', quillvane_api_token: 'x' });
    await page.waitForSelector('#model', { state: 'visible' });
    assert.equal(await page.getAttribute('#model', 'placeholder'), 'Default: gpt-4o-mini');

    await page.fill('#model', ' llama3.2:1b ');
    await page.clock.runFor(LATER_MS);
    const saved = await host.frame((frame) => frame.event === 'setSettings');
    assert.deepEqual(saved, { event: 'setSettings', context: uuid,
        payload: { prompt: 'Fix grammar:', model: 'llama3.2:1b', other: 1 } });

    // Empty: the key follows the shared model again.
    await page.fill('#model', '');
    await page.keyboard.press('Tab');
    const cleared = await host.frame((frame) => frame.event === 'setSettings', 2);
    assert.deepEqual(cleared.payload, { prompt: 'Fix grammar:', other: 1 });

    // A prompt saved later keeps the key's model.
    await page.fill('#model', 'phi3');
    await page.fill('#prompt', 'Fix spelling:');
    await page.clock.runFor(LATER_MS);
    const both = await host.frame((frame) => frame.event === 'setSettings', 4);
    assert.deepEqual(both.payload, { prompt: 'Fix spelling:', model: 'phi3', other: 1 });
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page), 4);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);

    // Settings written elsewhere show, unless the field is being edited.
    host.send({ event: 'didReceiveSettings', action: PROMPT_ACTION, context: KEY_CONTEXT, device: 'DEV1',
        payload: { settings: { prompt: 'Fix spelling:', model: 'mistral' } } });
    await waitForValue(page, 'model', 'mistral');
    sendGlobalSettings(host, { service: 'quillvane', openai_model: 'gpt-4o-mini', quillvane_api_token: 'x' });
    await page.waitForSelector('#model', { state: 'hidden' });
});

test('the prompt field lists the placeholders a prompt can use', async (t) => {
    const { page, host } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Fix:' });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    const hint = await page.$eval('#prompt + .hint', (element) => element.textContent.replace(/\s+/g, ' '));
    for (const placeholder of ['{selection}', '{clipboard}', '{date}', '{time}', '{app}', '{{', '}}'])
        assert.ok(hint.includes(placeholder), `${placeholder} missing from: ${hint}`);
});

test('instructions and "Answer in" go to the global settings; a named language as typed', async (t) => {
    const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Fix:' });
    await page.setViewportSize({ width: 420, height: 760 });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    const options = await page.$$eval('#answer_language option', (all) => all.map((option) => [option.value, option.text]));
    assert.deepEqual(options, [['text', 'The language of the text'], ['named', 'A language I name'], ['none', 'No rule']]);

    // Settings from before the choice existed have no rule, and say so; the page writes nothing.
    const services = [{ id: 'local', name: 'Local', kind: 'openai', base_url: 'http://localhost:11434/v1', model: 'm' }];
    sendGlobalSettings(host, { services, kept: 1 });
    await waitForValue(page, 'answer_language', 'none');
    assert.equal(await page.isVisible('#answer_language_name'), false);
    sendGlobalSettings(host, { services, kept: 1, answer_language: 'Deutsch' });
    await waitForValue(page, 'answer_language', 'named');
    await waitForValue(page, 'answer_language_name', 'Deutsch');
    sendGlobalSettings(host, { services, kept: 1, answer_language: 'text' });
    await waitForValue(page, 'answer_language', 'text');
    assert.equal(await page.isVisible('#answer_language_name'), false);
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);

    // A named language waits for its name, then is written trimmed.
    await page.selectOption('#answer_language', 'named');
    assert.ok(await page.isVisible('#answer_language_name'));
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);
    await page.keyboard.type(' British English ');
    await page.clock.runFor(LATER_MS);
    const named = await host.frame((frame) => frame.event === 'setGlobalSettings');
    assert.deepEqual(named, { event: 'setGlobalSettings', context: uuid,
        payload: { services, kept: 1, answer_language: 'British English' } });

    await page.fill('#instructions', '  Use British spelling.\nNo emojis.  ');
    await page.keyboard.press('Tab');
    const instructed = await host.frame((frame) => frame.event === 'setGlobalSettings', 2);
    assert.deepEqual(instructed.payload, { services, kept: 1, answer_language: 'British English',
        instructions: 'Use British spelling.\nNo emojis.' });
    await page.screenshot({ path: join(screenshotDir, 'prompt-instructions.png'), fullPage: true });

    // A choice is written at once; a rule already chosen stays when the service's kind changes.
    await page.selectOption('#answer_language', 'none');
    const none = await host.frame((frame) => frame.event === 'setGlobalSettings', 3);
    assert.equal(none.payload.answer_language, 'none');
    await page.selectOption('#service', 'quillvane');
    await page.selectOption('#service', 'openai');
    const again = await host.frame((frame) => frame.event === 'setGlobalSettings', 5);
    assert.equal(again.payload.answer_language, 'none');
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 5);
    assert.equal(await pageWrites(page), 0);
});

test("a key's temperature goes to its settings as a number; anything else is the service's default", async (t) => {
    const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION,
        { prompt: 'Fix:', temperature: 0.2, other: 1 });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    sendGlobalSettings(host, { service: 'openai', answer_language: 'none' });
    await page.waitForSelector('#temperature', { state: 'visible' });
    assert.equal(await page.inputValue('#temperature'), '0.2');

    await page.fill('#temperature', '1.3');
    await page.clock.runFor(LATER_MS);
    const saved = await host.frame((frame) => frame.event === 'setSettings');
    assert.deepEqual(saved, { event: 'setSettings', context: uuid, payload: { prompt: 'Fix:', temperature: 1.3, other: 1 } });

    await page.fill('#temperature', '7');
    await page.keyboard.press('Tab');
    const tooHot = await host.frame((frame) => frame.event === 'setSettings', 2);
    assert.deepEqual(tooHot.payload, { prompt: 'Fix:', other: 1 });
    await page.fill('#temperature', '0');
    await page.keyboard.press('Tab');
    const zero = await host.frame((frame) => frame.event === 'setSettings', 3);
    assert.deepEqual(zero.payload, { prompt: 'Fix:', temperature: 0, other: 1 });
    await page.fill('#temperature', '');
    await page.keyboard.press('Tab');
    const cleared = await host.frame((frame) => frame.event === 'setSettings', 4);
    assert.deepEqual(cleared.payload, { prompt: 'Fix:', other: 1 });
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);

    // The Quillvane service takes no temperature: the row goes.
    await page.focus('#prompt');
    sendGlobalSettings(host, { service: 'quillvane' });
    await page.waitForSelector('#temperature', { state: 'hidden' });
});

test('"After the answer" is written at once with the rest of the key\'s settings', async (t) => {
    const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION,
        { prompt: 'Fix:', model: 'small', other: 1 });
    await page.setViewportSize({ width: 420, height: 320 });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    // A key without the setting shows the window, as it always did.
    assert.equal(await page.inputValue('#after_answer'), 'window');
    const options = await page.$$eval('#after_answer option', (all) => all.map((option) => [option.value, option.text]));
    assert.deepEqual(options, [['window', 'Show it in the window'], ['review', 'Review, then replace'],
        ['replace', 'Replace the selection'], ['insert', 'Insert it after the selection'],
        ['copy', 'Copy it to the clipboard']]);

    await page.selectOption('#after_answer', 'replace');
    const chosen = await host.frame((frame) => frame.event === 'setSettings');
    assert.deepEqual(chosen, { event: 'setSettings', context: uuid,
        payload: { prompt: 'Fix:', model: 'small', other: 1, after_answer: 'replace' } });
    await page.screenshot({ path: join(screenshotDir, 'prompt-after-answer.png'), fullPage: true });

    // A prompt saved later keeps the choice.
    await page.fill('#prompt', 'Fix spelling:');
    await page.clock.runFor(LATER_MS);
    const typed = await host.frame((frame) => frame.event === 'setSettings', 2);
    assert.deepEqual(typed.payload, { prompt: 'Fix spelling:', model: 'small', other: 1, after_answer: 'replace' });

    await page.selectOption('#after_answer', 'window');
    const back = await host.frame((frame) => frame.event === 'setSettings', 3);
    assert.deepEqual(back.payload, { prompt: 'Fix spelling:', model: 'small', other: 1, after_answer: 'window' });
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page), 3);
    assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);

    // Settings written elsewhere show; settings without the key mean the window.
    host.send({ event: 'didReceiveSettings', action: PROMPT_ACTION, context: KEY_CONTEXT, device: 'DEV1',
        payload: { settings: { prompt: 'Fix spelling:', after_answer: 'replace' } } });
    await waitForValue(page, 'after_answer', 'replace');
    host.send({ event: 'didReceiveSettings', action: PROMPT_ACTION, context: KEY_CONTEXT, device: 'DEV1',
        payload: { settings: { prompt: 'Fix spelling:' } } });
    await waitForValue(page, 'after_answer', 'window');
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageWrites(page), 3);
});

test('a key saved with "Replace the selection" opens with it; the free prompt page has no such choice',
    async (t) => {
        const { page, host } = await openPage(t, 'prompt.html', PROMPT_ACTION,
            { prompt: 'Fix:', after_answer: 'replace' });
        await host.frame((frame) => frame.event === 'getGlobalSettings');
        assert.equal(await page.inputValue('#after_answer'), 'replace');
        await page.clock.runFor(LATER_MS);
        assert.equal(await pageWrites(page), 0);

        // Every choice is shown as saved, and one the page does not know (a newer plugin's) as the window.
        for (const [saved, shown] of [['review', 'review'], ['insert', 'insert'], ['copy', 'copy'],
            ['later', 'window']]) {
            host.send({ event: 'didReceiveSettings', action: PROMPT_ACTION, context: KEY_CONTEXT, device: 'DEV1',
                payload: { settings: { prompt: 'Fix:', after_answer: saved } } });
            await waitForValue(page, 'after_answer', shown);
        }
        await page.clock.runFor(LATER_MS);
        assert.equal(await pageWrites(page), 0);

        const free = await openPage(t, 'freePrompt.html', FREE_ACTION, {});
        await free.host.frame((frame) => frame.event === 'getGlobalSettings');
        assert.equal(await free.page.$('#after_answer'), null);
    });

// OpenDeck keeps every key's page loaded at once and tells no page what another page wrote: each
// page must write its edit into settings it has just asked for, or it writes back an old copy.
for (const [name, order] of [['A adds a service, then B sets the token', ['A', 'B']],
    ['B sets the token, then A adds a service', ['B', 'A']]]) {
    test(`two pages open at once on a host that answers every page: ${name}; both are stored`, async (t) => {
        tokensSeen.push('tok-first', 'tok-from-b');
        const host = new TestHost({ answersEveryPage: true, plugin: 'keychain' });
        host.globalSettings = { quillvane_api_token: 'tok-first' };
        const a = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Fix:' }, { host, key: 'KEY-A' });
        const b = await openPage(t, 'freePrompt.html', FREE_ACTION, {}, { host, key: 'KEY-B' });
        await waitForValue(a.page, 'api_token', 'tok-first');
        await waitForValue(b.page, 'api_token', 'tok-first');
        const stored = (matches) => host.frame((frame) => frame.event === 'setGlobalSettings'
            && Array.isArray(frame.payload.services) && frame.payload.services.some(matches));
        let id = '';

        const edits = {
            A: async () => {
                await a.page.click('#add_service');
                id = await a.page.inputValue('#services_list');
                await a.page.fill('#openai_base_url', 'http://localhost:11434/v1');
                await a.page.fill('#openai_model', 'llama3.2');
                await a.page.keyboard.press('Tab');
                await stored((service) => service.model === 'llama3.2');
            },
            B: async () => {
                await b.page.fill('#api_token', 'tok-from-b');
                await b.page.keyboard.press('Tab');
                await host.frame((frame) => frame.event === 'sendToPlugin' && frame.payload.secret === 'quillvane');
            },
        };
        for (const page of order)
            await edits[page]();

        assert.deepEqual(host.globalSettings, { quillvane_api_token: 'tok-first', keychain: { quillvane: true },
            services: [quillvaneService('tok-first'), { id, name: 'New service', kind: 'openai',
                base_url: 'http://localhost:11434/v1', model: 'llama3.2', api_key: '' }], answer_language: 'text' });
        assert.equal(host.secrets.quillvane, 'tok-from-b');
        // Both pages show the new service, and the token saved.
        for (const { page } of [a, b]) {
            await page.waitForFunction((added) => Array.from(document.getElementById('services_list').options,
                (option) => option.value).join() === 'quillvane,' + added, id, { timeout: WAIT_MS });
            await page.selectOption('#services_list', 'quillvane');
            await page.waitForFunction(() => document.getElementById('api_token_store').textContent !== '', null,
                { timeout: WAIT_MS });
        }
        for (const { page } of [a, b]) {
            await page.clock.runFor(LATER_MS);
            assert.equal(await pageWrites(page), 0);
        }
    });
}

test('the plugin\'s word that it wrote the global settings, or an old message replayed, brings the newest',
    async (t) => {
        tokensSeen.push('tok-one', 'tok-moved');
        const { page, host } = await openPage(t, 'freePrompt.html', FREE_ACTION, {});
        // The page has connected once it asks for the global settings.
        await host.frame((frame) => frame.event === 'getGlobalSettings');
        sendGlobalSettings(host, { quillvane_api_token: 'tok-one' });
        await waitForValue(page, 'api_token', 'tok-one');

        // The plugin moved a token off a key; the host told the page nothing.
        host.globalSettings = { quillvane_api_token: 'tok-moved', service: 'openai' };
        host.send({ event: 'sendToPropertyInspector', action: FREE_ACTION, context: KEY_CONTEXT,
            payload: { global_settings_changed: true } });
        // The service chosen before comes first, and is shown until the user picks another.
        await page.waitForFunction(() => document.getElementById('services_list').options[0].value === 'openai',
            null, { timeout: WAIT_MS });
        assert.equal(await page.inputValue('#service'), 'openai');
        await page.selectOption('#services_list', 'quillvane');
        await waitForValue(page, 'api_token', 'tok-moved');

        // OpenDeck hands a page that connects again every message it ever queued for it.
        host.send({ event: 'sendToPropertyInspector', action: FREE_ACTION, context: KEY_CONTEXT,
            payload: { secret_store: { keychain: 'usable' } } });
        await page.waitForFunction(() => window.sentFrames.filter((frame) => frame.event === 'getGlobalSettings').length === 3,
            null, { timeout: WAIT_MS });
        await waitForValue(page, 'api_token', 'tok-moved');
        await page.clock.runFor(LATER_MS);
        assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);
    });

// The pages' texts, as the pages load them: one table per language in strings.js.
async function pageStrings() {
    const sandbox = { window: {} };
    vm.runInNewContext(await readFile(join(pluginDir, 'pi', 'strings.js'), 'utf8'), sandbox);
    return sandbox.window.QUILLVANE_STRINGS;
}

// The presets, every language's name and prompt beside each other: the pages and the plugin's
// dial read this one file.
async function presets() {
    return JSON.parse(await readFile(new URL('../../bundle/pi/presets.json', import.meta.url), 'utf8'));
}

const LANGUAGES = ['de', 'fr', 'es', 'ja', 'ko', 'zh_CN', 'zh_TW'];
const words = (text) => text.replace(/\s+/g, ' ').trim();
const fillIns = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort();

// Every text of strings.js the pages show, by key: the HTML's marked English, the keys pi.js asks for.
async function textsOfThePages(english) {
    const texts = new Map();
    for (const page of ['prompt.html', 'freePrompt.html']) {
        const html = await readFile(join(pluginDir, 'pi', page), 'utf8');
        for (const match of html.matchAll(/data-i18n="(\w+)"[^>]*>([^<]*)</g))
            texts.set(match[1], { where: `${page} (${words(match[2])})`, english: words(match[2]) });
        for (const match of html.matchAll(/placeholder="([^"]*)"\s+data-i18n-placeholder="(\w+)"/g))
            texts.set(match[2], { where: `${page} placeholder`, english: words(match[1]) });
        for (const match of html.matchAll(/aria-label="([^"]*)"\s+data-i18n-label="(\w+)"/g))
            texts.set(match[2], { where: `${page} label`, english: words(match[1]) });
    }
    const script = await readFile(join(pluginDir, 'pi', 'pi.js'), 'utf8');
    // The keys named on the lines that ask for a text; the start of a key put together ends in _.
    for (const line of script.split('\n').filter((candidate) => /\btext\(/.test(candidate)))
        for (const match of line.matchAll(/'(\w+)'/g))
            if (!match[1].endsWith('_') && match[1] !== 'true')
                texts.set(match[1], { where: 'pi.js' });
    // The presets come from presets.json, which the build writes into pi.js.
    const ids = (await presets()).map((preset) => preset.id);
    assert.ok(ids.length > 0 && ids.every((id) => script.includes(`"id": "${id}"`)),
        'pi.js does not carry the presets of presets.json');
    for (const [key, text] of texts)
        text.english ??= english[key];
    return texts;
}

test('every text of the pages is in the English table, as the page shows it', async () => {
    const strings = await pageStrings();
    const texts = await textsOfThePages(strings.en);
    const wrong = [...texts].filter(([key, text]) => strings.en[key] === undefined || words(strings.en[key]) !== text.english)
        .map(([key, text]) => `${key} in ${text.where}`);
    assert.deepEqual(wrong, [], 'texts missing from the English table of strings.js, or different there');
    const unused = Object.keys(strings.en).filter((key) => !texts.has(key));
    assert.deepEqual(unused, [], 'keys of the English table no page uses');
    // A preset's texts are named as the tables are, which is how the pages and the plugin pick one.
    const named = (await presets()).flatMap((preset) => ['name', 'prompt'].flatMap((member) =>
        Object.keys(preset[member]).filter((language) => !(language in strings)).map((language) =>
            `${preset.id} ${member} ${language}`)));
    assert.deepEqual(named, [], 'presets.json texts in a language strings.js has no table for');
});

for (const language of LANGUAGES) {
    test(`every text of the pages is in the ${language} table`, async () => {
        const strings = await pageStrings();
        const table = strings[language];
        assert.ok(table, `strings.js has no ${language} table`);
        const missing = [];
        for (const [key, english] of Object.entries(strings.en)) {
            const text = table[key];
            if (typeof text !== 'string' || text.trim() === '')
                missing.push(`${key} (missing)`);
            else if (fillIns(text).join() !== fillIns(english).join())
                missing.push(`${key} (fills in ${fillIns(text)} instead of ${fillIns(english)})`);
            else if (english.includes('Quillvane') && !text.includes('Quillvane'))
                missing.push(`${key} (translates the product's name)`);
        }
        const extra = Object.keys(table).filter((key) => !(key in strings.en));
        assert.deepEqual(missing, [], `${language}: texts to translate in strings.js`);
        assert.deepEqual(extra, [], `${language}: keys the English table does not have`);
    });

    test(`every preset has its name and prompt in ${language}`, async () => {
        const list = await presets();
        const missing = list.flatMap((preset) => ['name', 'prompt'].filter((member) =>
            typeof preset[member][language] !== 'string' || preset[member][language].trim() === ''
            || typeof preset[member].en !== 'string' || preset[member].en.trim() === '')
            .map((member) => `${preset.id} ${member}`));
        assert.deepEqual(missing, [], `${language}: preset texts to translate in presets.json`);
        // Each preset sends a prompt of its own, in every language.
        const prompts = list.map((preset) => preset.prompt[language]);
        assert.equal(new Set(prompts).size, prompts.length, `${language}: two presets share a prompt`);
        assert.deepEqual(list.filter((preset) => preset.prompt[language] === preset.prompt.en).map((preset) => preset.id),
            [], `${language}: prompts left in English`);
    });
}

for (const [language, expected] of [
    ['de', { preset: 'Vorlage', custom: 'Eigener', show: 'Zeigen', hide: 'Verbergen', connected: 'Verbunden: 3 Modelle' }],
    ['ja', { preset: 'プリセット', custom: 'カスタム', show: '表示', hide: '隠す', connected: '接続済み: モデル 3 件' }],
]) {
    test(`in ${language}, the prompt page speaks the host's language and a new key sends its prompt in it`, async (t) => {
        const strings = await pageStrings();
        const table = strings[language];
        const list = await presets();
        const proofread = list.find((preset) => preset.id === 'proofread').prompt[language];
        const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION, {}, { language });
        await page.setViewportSize({ width: 420, height: 760 });
        const saved = await host.frame((frame) => frame.event === 'setSettings');
        // The preset's id goes with the prompt in the page's language, as it does in English.
        assert.deepEqual(saved, { event: 'setSettings', context: uuid,
            payload: { prompt: proofread, preset: 'proofread' } });
        assert.equal(await page.inputValue('#prompt'), proofread);
        assert.equal(await page.inputValue('#preset'), 'proofread');
        assert.equal(await page.getAttribute('html', 'lang'), language.replace('_', '-'));

        assert.equal(await page.textContent('label[for=preset]'), expected.preset);
        const options = await page.$$eval('#preset option', (all) => all.map((option) => option.text));
        assert.deepEqual(options.slice(-1), [expected.custom]);
        assert.deepEqual(options.slice(0, -1), list.map((preset) => preset.name[language]));
        // Every marked text shows the language's, none the English.
        const shown = await page.$$eval('[data-i18n]', (all) => all.map((element) => [element.dataset.i18n, element.textContent]));
        for (const [key, text] of shown)
            assert.equal(text, table[key], key);
        assert.equal(await page.getAttribute('#api_token', 'placeholder'), table.api_token_placeholder);
        assert.equal(await page.textContent('#token_toggle'), expected.show);
        await page.click('#token_toggle');
        assert.equal(await page.textContent('#token_toggle'), expected.hide);
        await page.click('#token_toggle');

        sendGlobalSettings(host, { service: 'openai', openai_model: 'llama3.2' });
        await page.waitForSelector('#model', { state: 'visible' });
        assert.equal(await page.getAttribute('#model', 'placeholder'), table.model_default.replace('{model}', 'llama3.2'));
        await page.click('#check');
        await host.frame((frame) => frame.event === 'sendToPlugin');
        assert.equal(await page.textContent('#check_result'), table.checking);
        host.send({ event: 'sendToPropertyInspector', action: PROMPT_ACTION, context: KEY_CONTEXT,
            payload: { openai_check: { models: 3 } } });
        await page.waitForFunction((text) => document.getElementById('check_result').textContent === text,
            expected.connected, { timeout: WAIT_MS });
        await page.screenshot({ path: join(screenshotDir, `prompt-${language}.png`), fullPage: true });
        await page.evaluate((count) => {
            const list = document.getElementById('preset');
            list.size = count;
            list.style.height = 'auto';
        }, options.length);
        await page.screenshot({ path: join(screenshotDir, `prompt-presets-${language}.png`), fullPage: true });
    });
}

test('a preset keeps its name, and the key its prompt, when the host speaks another language', async (t) => {
    const summarize = (await presets()).find((preset) => preset.id === 'summarize');
    for (const [written, shown] of [['en', 'de'], ['ja', 'en'], ['zh_TW', 'ko']]) {
        await t.test(`written in ${written}, shown in ${shown}`, async (st) => {
            const prompt = summarize.prompt[written];
            const { page, host } = await openPage(st, 'prompt.html', PROMPT_ACTION, { prompt }, { language: shown });
            await host.frame((frame) => frame.event === 'getGlobalSettings');
            assert.equal(await page.inputValue('#preset'), 'summarize');
            assert.equal(await page.inputValue('#prompt'), prompt);
            // Choosing the preset again takes it in the page's language.
            await page.selectOption('#preset', 'shorter');
            await page.selectOption('#preset', 'summarize');
            const saved = await host.frame((frame) => frame.event === 'setSettings', 2);
            assert.equal(saved.payload.prompt, summarize.prompt[shown]);
        });
    }
});

test('a host language the pages do not speak shows English', async (t) => {
    for (const language of ['pt_BR', '', 'zh-Hant']) {
        await t.test(JSON.stringify(language), async (st) => {
            const strings = await pageStrings();
            const { page, host } = await openPage(st, 'freePrompt.html', FREE_ACTION, {}, { language });
            await host.frame((frame) => frame.event === 'getGlobalSettings');
            const table = language === 'zh-Hant' ? strings.zh_TW : strings.en;
            assert.equal(await page.textContent('label[for=api_token]'), table.api_token);
            assert.equal(await page.textContent('[data-i18n=usage_note]'), table.usage_note);
        });
    }
});

// A key on the second service, whose secret the keychain holds, and the first's as well.
const TWO_SERVICES = {
    services: [{ id: 'hosted', name: 'Quillvane', kind: 'quillvane' },
        { id: 'local', name: 'Ollama on this computer', kind: 'openai', base_url: 'http://localhost:11434/v1',
            model: 'llama3.2' }],
    keychain: { hosted: true, local: true },
    answer_language: 'text',
};

async function openOnTwoServices(t, settings, options = {}) {
    const opened = await openPage(t, 'prompt.html', PROMPT_ACTION, settings,
        { host: new TestHost({ plugin: 'keychain' }), ...options });
    await opened.host.frame((frame) => frame.event === 'getGlobalSettings');
    opened.host.send({ event: 'sendToPropertyInspector', action: PROMPT_ACTION, context: KEY_CONTEXT,
        payload: { secret_store: { keychain: 'usable' } } });
    sendGlobalSettings(opened.host, TWO_SERVICES);
    await opened.page.waitForFunction(() => document.getElementById('services_list').options.length === 2, null,
        { timeout: WAIT_MS });
    return opened;
}

test('the Services section opens on the service the key uses', async (t) => {
    for (const [settings, edited] of [[{ prompt: 'Fix:', service_id: 'local' }, 'local'],
        [{ prompt: 'Fix:', service_id: 'hosted' }, 'hosted'], [{ prompt: 'Fix:' }, 'hosted'],
        [{ prompt: 'Fix:', service_id: 'gone' }, 'hosted']]) {
        await t.test(JSON.stringify(settings), async (st) => {
            const { page, host } = await openOnTwoServices(st, settings);
            await waitForValue(page, 'services_list', edited);
            const service = TWO_SERVICES.services.find((candidate) => candidate.id === edited);
            assert.equal(await page.inputValue('#service_name'), service.name);
            assert.equal(await page.inputValue('#service'), service.kind);
            // The secret shown saved is the one of that service.
            const secret = service.kind === 'openai' ? '#openai_api_key_store' : '#api_token_store';
            assert.equal(await page.textContent(secret), `${SAVED}.`);
            if (edited !== 'local')
                return;
            // Picked for editing, another service stays there while the key keeps its own.
            await page.selectOption('#services_list', 'hosted');
            sendGlobalSettings(host, { ...TWO_SERVICES });
            await page.clock.runFor(LATER_MS);
            assert.equal(await page.inputValue('#services_list'), 'hosted');
            assert.equal(await page.inputValue('#service_id'), 'local');
            assert.equal(await pageWrites(page), 0);
            assert.equal(await pageWrites(page, 'setGlobalSettings'), 0);
        });
    }
});

test('"Saved in the system keychain" is said once, beside the field', async (t) => {
    const { page } = await openOnTwoServices(t, { prompt: 'Fix:', service_id: 'local' });
    await page.waitForFunction(() => document.getElementById('openai_api_key_store').textContent !== '', null,
        { timeout: WAIT_MS });
    const said = await page.evaluate((saved) => {
        const shown = [...document.querySelectorAll('input, textarea')].filter((field) => field.checkVisibility())
            .map((field) => field.placeholder);
        const texts = [...document.querySelectorAll('.hint')].filter((hint) => hint.checkVisibility())
            .map((hint) => hint.textContent);
        return shown.concat(texts).filter((text) => text.includes(saved));
    }, SAVED);
    assert.deepEqual(said, [`${SAVED}.`]);
    assert.equal(await page.inputValue('#openai_api_key'), '');
});

test('the "After the answer" hint describes the chosen choice alone', async (t) => {
    const strings = await pageStrings();
    const { page, host } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Fix:', after_answer: 'copy' },
        { language: 'de' });
    await host.frame((frame) => frame.event === 'getGlobalSettings');
    const shownHint = () => page.$$eval('#after_answer ~ .hint', (all) => all.filter((hint) => hint.checkVisibility())
        .map((hint) => hint.textContent));
    assert.deepEqual(await shownHint(), [strings.de.after_answer_hint_copy]);
    const hints = new Set();
    for (const choice of ['window', 'review', 'replace', 'insert', 'copy']) {
        await page.selectOption('#after_answer', choice);
        const shown = await shownHint();
        assert.deepEqual(shown, [strings.de[`after_answer_hint_${choice}`]], choice);
        hints.add(shown[0]);
    }
    assert.equal(hints.size, 5);
    // As the key's settings written elsewhere say, too.
    host.send({ event: 'didReceiveSettings', action: PROMPT_ACTION, context: KEY_CONTEXT, device: 'DEV1',
        payload: { settings: { prompt: 'Fix:', after_answer: 'review' } } });
    await waitForValue(page, 'after_answer', 'review');
    assert.deepEqual(await shownHint(), [strings.de.after_answer_hint_review]);
});

// What is cut: a field, list, button, label or text wider than its box, the text a list can show
// or a field's placeholder wider than the room inside it, and a page wider than its view.
async function cutOff(page) {
    return page.evaluate(() => {
        const found = [];
        const name = (element) => element.id || element.dataset.i18n || element.getAttribute('for')
            || element.className || element.tagName;
        const canvas = document.createElement('canvas').getContext('2d');
        const room = (element, extra) => {
            const style = getComputedStyle(element);
            return element.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - extra;
        };
        const width = (element, text) => {
            const style = getComputedStyle(element);
            canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
            return canvas.measureText(text).width;
        };
        if (document.documentElement.scrollWidth > document.documentElement.clientWidth)
            found.push(`the page: ${document.documentElement.scrollWidth} > ${document.documentElement.clientWidth}`);
        const visible = [...document.querySelectorAll('main *')].filter((element) => element.checkVisibility());
        for (const element of visible) {
            if (element.tagName === 'OPTION')
                continue;
            if (element.scrollWidth > element.clientWidth + 1 && getComputedStyle(element).overflowX !== 'visible'
                || element.getBoundingClientRect().right > document.documentElement.clientWidth)
                found.push(`${name(element)}: ${element.scrollWidth} > ${element.clientWidth}`);
            if (element.tagName === 'BUTTON' && element.scrollWidth > element.clientWidth)
                found.push(`${name(element)} caption: ${element.scrollWidth} > ${element.clientWidth}`);
            if ((element.tagName === 'INPUT' || element.tagName === 'TEXTAREA') && element.placeholder !== ''
                && element.tagName === 'INPUT' && width(element, element.placeholder) > room(element, 0))
                found.push(`${name(element)} placeholder "${element.placeholder}"`);
            if (element.tagName === 'SELECT') {
                // The arrow takes about 20 px of the list's room.
                for (const option of element.options)
                    if (width(element, option.text) > room(element, 20))
                        found.push(`${name(element)} option "${option.text}"`);
            }
        }
        return found;
    });
}

for (const language of ['en', 'de', 'ja', 'fr', 'es', 'ko', 'zh_CN', 'zh_TW']) {
    test(`in ${language}, nothing is cut at the narrowest width or a normal one`, async (t) => {
        const { page } = await openOnTwoServices(t, { prompt: 'Fix:', service_id: 'local' }, { language });
        await page.waitForFunction(() => document.getElementById('openai_api_key_store').textContent !== '', null,
            { timeout: WAIT_MS });
        for (const width of [360, 480]) {
            await page.setViewportSize({ width, height: 800 });
            // Both kinds' rows, a named language, the secrets shown, and no secret saved.
            assert.deepEqual(await cutOff(page), [], `${width} px, an OpenAI-compatible service`);
            await page.screenshot({ path: join(screenshotDir, `prompt-${width}-${language}.png`), fullPage: true });
            await page.click('#key_toggle');
            assert.deepEqual(await cutOff(page), [], `${width} px, the key shown`);
            await page.click('#key_toggle');
            await page.selectOption('#answer_language', 'named');
            assert.deepEqual(await cutOff(page), [], `${width} px, a language to name`);
            await page.selectOption('#answer_language', 'text');
            await page.selectOption('#services_list', 'hosted');
            await page.click('#token_toggle');
            assert.deepEqual(await cutOff(page), [], `${width} px, the Quillvane service`);
            await page.screenshot({ path: join(screenshotDir, `prompt-${width}-${language}-quillvane.png`),
                fullPage: true });
            await page.click('#token_toggle');
            await page.selectOption('#services_list', 'local');
        }
        // Where no secret is saved, each field shows what to type.
        const opened = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Fix:' }, { language });
        await opened.host.frame((frame) => frame.event === 'getGlobalSettings');
        sendGlobalSettings(opened.host, { service: 'openai' });
        await opened.page.waitForSelector('#openai_api_key', { state: 'visible', timeout: WAIT_MS });
        await opened.page.setViewportSize({ width: 360, height: 800 });
        assert.deepEqual(await cutOff(opened.page), [], '360 px, nothing saved');
        await opened.page.selectOption('#services_list', 'quillvane');
        assert.deepEqual(await cutOff(opened.page), [], '360 px, nothing saved, the Quillvane service');
        await opened.page.screenshot({ path: join(screenshotDir, `prompt-360-${language}-empty.png`), fullPage: true });
    });
}
