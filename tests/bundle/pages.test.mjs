// SPDX-License-Identifier: MIT
// The settings pages in Debian's Chromium, connected to a host written here: a WebSocket server
// on 127.0.0.1 that calls connectElgatoStreamDeckSocket the way the Stream Deck application does.
// Page timers run on a paused fake clock, so the save delay is stepped through, never raced.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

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
const HOST_INFO = {
    application: {
        font: 'Segoe UI', language: 'en', platform: 'windows', platformVersion: '10.0.19045', version: '6.5.0',
    },
    colors: {},
    devicePixelRatio: 1,
    devices: [{ id: 'DEV1', name: 'Stream Deck', size: { columns: 5, rows: 3 }, type: 0 }],
    plugin: { uuid: 'io.quillvane.plugin', version: '2.0.0.0' },
};

let browser;
const consoleLines = [];
const tokensSeen = [];

// Plays the host's side for one page: records every frame the page sends, in order.
class TestHost {
    constructor() {
        this.frames = [];
        this.waiters = [];
        this.socket = null;
        this.server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
        this.server.on('connection', (socket) => {
            this.socket = socket;
            socket.on('message', (data) => {
                this.frames.push(JSON.parse(data.toString()));
                this.waiters = this.waiters.filter((waiter) => !waiter());
            });
        });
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

    send(message) {
        this.socket.send(JSON.stringify(message));
    }

    close() {
        for (const client of this.server.clients)
            client.terminate();
        return new Promise((resolve) => this.server.close(resolve));
    }
}

// Opens a page as the host would for a key with these settings and connects it to a new host.
async function openPage(t, file, action, settings) {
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

    const host = new TestHost();
    const port = await host.listening();
    const uuid = `PI-${Math.random().toString(16).slice(2)}`;
    const actionInfo = {
        action, context: KEY_CONTEXT, device: 'DEV1', payload: { settings, coordinates: { column: 0, row: 0 } },
    };
    await page.evaluate(([...args]) => window.connectElgatoStreamDeckSocket(...args),
        [String(port), uuid, 'registerPropertyInspector', JSON.stringify(HOST_INFO), JSON.stringify(actionInfo)]);

    t.after(async () => {
        await context.close();
        await host.close();
        assert.deepEqual(errors, [], 'the page threw');
    });
    return { page, host, uuid };
}

function settingsWrite(uuid, prompt, token) {
    return { event: 'setSettings', context: uuid, payload: { prompt, api_token: token } };
}

function waitForValue(page, id, value) {
    return page.waitForFunction(([field, expected]) => document.getElementById(field).value === expected, [id, value],
        { timeout: WAIT_MS });
}

function pageSettingsWrites(page) {
    return page.evaluate(() => window.sentFrames.filter((frame) => frame.event === 'setSettings').length);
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
});

test('the prompt page registers, shows the key\'s settings and saves a typed prompt once', async (t) => {
    tokensSeen.push('tok-first');
    const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION,
        { prompt: 'Summarise this:', api_token: 'tok-first' });

    const registration = await host.frame(() => true);
    assert.deepEqual(registration, { event: 'registerPropertyInspector', uuid });
    assert.equal(await page.inputValue('#prompt'), 'Summarise this:');
    assert.equal(await page.inputValue('#api_token'), 'tok-first');
    assert.equal(await page.getAttribute('#api_token', 'type'), 'password');
    await page.screenshot({ path: join(screenshotDir, 'prompt.png'), fullPage: true });

    await page.focus('#prompt');
    await page.evaluate(() => document.getElementById('prompt').select());
    await page.keyboard.type('Translate to French:');
    assert.equal(await pageSettingsWrites(page), 0, 'saved while still typing');

    await page.clock.runFor(LATER_MS);
    const saved = await host.frame((frame) => frame.event === 'setSettings');
    assert.deepEqual(saved, settingsWrite(uuid, 'Translate to French:', 'tok-first'));
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageSettingsWrites(page), 1);
    assert.deepEqual(host.frames.map((frame) => frame.event), ['registerPropertyInspector', 'setSettings']);
});

test('a token from the plugin fills the masked field and the toggle reveals it', async (t) => {
    tokensSeen.push('sk-from-plugin-42');
    const { page, host } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Fix grammar:' });
    await host.frame((frame) => frame.event === 'registerPropertyInspector');
    assert.equal(await page.inputValue('#api_token'), '');

    host.send({ event: 'sendToPropertyInspector', action: PROMPT_ACTION, context: KEY_CONTEXT,
        payload: { quillvane_api_token: 'sk-from-plugin-42' } });
    await waitForValue(page, 'api_token', 'sk-from-plugin-42');
    assert.equal(await page.getAttribute('#api_token', 'type'), 'password');

    await page.click('#token_toggle');
    assert.equal(await page.getAttribute('#api_token', 'type'), 'text');
    assert.equal(await page.textContent('#token_toggle'), 'Hide');
    assert.equal(await page.getAttribute('#token_toggle', 'aria-pressed'), 'true');
    await page.screenshot({ path: join(screenshotDir, 'prompt-token-shown.png'), fullPage: true });
    await page.click('#token_toggle');
    assert.equal(await page.getAttribute('#api_token', 'type'), 'password');
    assert.equal(await page.textContent('#token_toggle'), 'Show');

    // Showing a token is not a change of the key's settings.
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageSettingsWrites(page), 0);
});

test('a token being typed is not overwritten by the plugin and is saved trimmed', async (t) => {
    tokensSeen.push('typed-token', 'plugin-token');
    const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Shorten:', api_token: '' });
    await host.frame((frame) => frame.event === 'registerPropertyInspector');

    await page.focus('#api_token');
    await page.keyboard.type('  typed-token ');
    host.send({ event: 'sendToPropertyInspector', action: PROMPT_ACTION, context: KEY_CONTEXT,
        payload: { quillvane_api_token: 'plugin-token' } });
    // Messages are handled in order: once this one shows, the token message has been handled too.
    host.send({ event: 'didReceiveSettings', action: PROMPT_ACTION, context: KEY_CONTEXT, device: 'DEV1',
        payload: { settings: { prompt: 'Shorten politely:' } } });
    await waitForValue(page, 'prompt', 'Shorten politely:');
    assert.equal(await page.inputValue('#api_token'), '  typed-token ');

    await page.keyboard.press('Tab');
    const saved = await host.frame((frame) => frame.event === 'setSettings');
    assert.deepEqual(saved, settingsWrite(uuid, 'Shorten politely:', 'typed-token'));
    await page.clock.runFor(LATER_MS);
    assert.equal(await pageSettingsWrites(page), 1);
});

test('a prompt saved before any token is known leaves the shared token alone', async (t) => {
    tokensSeen.push('late-shared-token');
    const { page, host, uuid } = await openPage(t, 'prompt.html', PROMPT_ACTION, { prompt: 'Old:' });
    await host.frame((frame) => frame.event === 'registerPropertyInspector');

    await page.fill('#prompt', 'New:');
    await page.clock.runFor(LATER_MS);
    const early = await host.frame((frame) => frame.event === 'setSettings');
    assert.deepEqual(early, { event: 'setSettings', context: uuid, payload: { prompt: 'New:' } });

    host.send({ event: 'sendToPropertyInspector', action: PROMPT_ACTION, context: KEY_CONTEXT,
        payload: { quillvane_api_token: 'late-shared-token' } });
    await waitForValue(page, 'api_token', 'late-shared-token');
    await page.fill('#prompt', 'Newer:');
    await page.clock.runFor(LATER_MS);
    const later = await host.frame((frame) => frame.event === 'setSettings', 2);
    assert.deepEqual(later, settingsWrite(uuid, 'Newer:', 'late-shared-token'));
});

test('the free prompt page edits the token and keeps the key\'s prompt', async (t) => {
    tokensSeen.push('free-token', 'shared-token');
    const { page, host, uuid } = await openPage(t, 'freePrompt.html', FREE_ACTION,
        { prompt: 'left from before', api_token: '' });
    await host.frame((frame) => frame.event === 'registerPropertyInspector');
    assert.equal(await page.$('#prompt'), null);

    host.send({ event: 'sendToPropertyInspector', action: FREE_ACTION, context: KEY_CONTEXT,
        payload: { quillvane_api_token: 'shared-token' } });
    await waitForValue(page, 'api_token', 'shared-token');
    assert.equal(await page.getAttribute('#api_token', 'type'), 'password');
    await page.screenshot({ path: join(screenshotDir, 'freePrompt.png'), fullPage: true });

    await page.fill('#api_token', 'free-token');
    await page.clock.runFor(LATER_MS);
    const saved = await host.frame((frame) => frame.event === 'setSettings');
    assert.deepEqual(saved, settingsWrite(uuid, 'left from before', 'free-token'));
    assert.equal(host.settingsWrites().length, 1);
});
