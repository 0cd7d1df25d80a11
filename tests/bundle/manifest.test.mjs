// SPDX-License-Identifier: MIT
// The assembled plugin folder: Elgato's tool accepts it, and every file the manifests name is
// there in the form the hosts load.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, statSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { basename, dirname, join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

const pluginDir = process.env.QUILLVANE_PLUGIN_DIR;
const npmDir = process.env.QUILLVANE_NPM_DIR;
const tool = await import(pathToFileURL(join(npmDir, 'sdplugin.mjs')).href);
const manifest = await tool.readManifest(pluginDir);
const linuxOverlay = await tool.readManifest(pluginDir, 'manifest.linux.json');
const nativeBinary = process.platform === 'win32' ? 'quillvane.exe' : 'quillvane';

// Width, height and whether the pixels can be transparent, from the PNG header chunks.
async function pngInfo(path) {
    const data = await readFile(path);
    assert.equal(data.subarray(1, 4).toString('latin1'), 'PNG', `${path} is not a PNG`);
    const colourType = data[25];
    return {
        width: data.readUInt32BE(16),
        height: data.readUInt32BE(20),
        alpha: colourType === 4 || colourType === 6 || data.includes(Buffer.from('tRNS')),
    };
}

function imageRefs() {
    const refs = [
        { path: manifest.Icon, size: 256 },
        { path: manifest.CategoryIcon, size: 28, transparent: true },
    ];
    for (const action of manifest.Actions) {
        refs.push({ path: action.Icon, size: 20, transparent: true });
        for (const state of action.States)
            refs.push({ path: state.Image, size: 72 });
        if (action.Encoder?.Icon)
            refs.push({ path: action.Encoder.Icon, size: 72 });
    }
    return refs;
}

test('Elgato\'s tool validates the folder with no errors and no warnings', async () => {
    const result = await tool.validate(pluginDir);
    assert.equal(result.code, 0, result.output);
    assert.match(result.output, /Validation successful/);
    assert.doesNotMatch(result.output, /\b(error|warning)\b/i, result.output);
    // Stand-ins are only for binaries another system builds, never for this one's.
    assert.ok(!result.standIns.includes(nativeBinary), `stand-ins: ${result.standIns}`);
});

test('the manifest declares the plugin and the two actions the program dispatches on', () => {
    assert.equal(manifest.UUID, basename(pluginDir, '.sdPlugin'));
    assert.equal(manifest.Name, 'AI Quillvane');
    assert.equal(manifest.Version, '2.0.0.0');
    // Elgato's Marketplace takes SDK 3 only, which the application has from 6.9; per-action
    // SupportedInKeyLogicActions needs 7.0.
    assert.equal(manifest.SDKVersion, 3);
    assert.equal(manifest.Software.MinimumVersion, '7.0');
    assert.match(manifest.SupportURL, /^https:\/\//);
    assert.equal(manifest.CodePathWin, 'quillvane.exe');
    assert.deepEqual(manifest.Actions.map((action) => action.UUID).sort(),
        ['io.quillvane.plugin.bringup', 'io.quillvane.plugin.prompt']);
    for (const action of manifest.Actions)
        assert.ok(action.Name && action.Tooltip, `${action.UUID} needs a name and a tooltip`);
});

// The prompt key also runs on a dial of a Stream Deck + and as a step of a multi-action; the free
// prompt key opens a window that waits for typing, which would take the keys of later steps.
test('what each action runs on', () => {
    const byId = Object.fromEntries(manifest.Actions.map((action) => [action.UUID, action]));
    const prompt = byId['io.quillvane.plugin.prompt'];
    const free = byId['io.quillvane.plugin.bringup'];
    assert.deepEqual(prompt.Controllers, ['Keypad', 'Encoder']);
    assert.equal(prompt.SupportedInMultiActions, true);
    assert.deepEqual(Object.keys(prompt.Encoder.TriggerDescription).sort(), ['Push', 'Rotate', 'Touch']);
    assert.deepEqual(free.Controllers, ['Keypad']);
    assert.equal(free.SupportedInMultiActions, false);
    // A key logic gesture runs one action alone: no later step waits behind the free prompt's window.
    assert.equal(prompt.SupportedInKeyLogicActions, true);
    assert.equal(free.SupportedInKeyLogicActions, true);
    assert.equal(free.Encoder, undefined);
});

test('the dial\'s layout is valid for Elgato\'s layout schema and has the items the plugin fills', async () => {
    const { default: Ajv } = await import(pathToFileURL(join(npmDir, 'node_modules', 'ajv', 'dist', 'ajv.js')).href);
    const schema = JSON.parse(await readFile(
        join(npmDir, 'node_modules', '@elgato', 'schemas', 'streamdeck', 'plugins', 'layout.json'), 'utf8'));
    const layoutPath = manifest.Actions.find((action) => action.Encoder).Encoder.layout;
    const layout = JSON.parse(await readFile(join(pluginDir, layoutPath), 'utf8'));
    // The schema's own annotations for editors are no keywords of JSON Schema.
    const ajv = new Ajv({ allErrors: true, strict: false });
    const valid = ajv.validate(schema, layout);
    assert.ok(valid, JSON.stringify(ajv.errors, null, 2));
    const items = Object.fromEntries(layout.items.map((item) => [item.key, item.type]));
    assert.deepEqual(items, { icon: 'pixmap', name: 'text', detail: 'text' });
    for (const item of layout.items) {
        const [x, y, width, height] = item.rect;
        assert.ok(x >= 0 && y >= 0 && x + width <= 200 && y + height <= 100, `${item.key} leaves the strip`);
    }
});

test('every image exists at 1x and @2x in the size the host shows it', async () => {
    for (const ref of imageRefs()) {
        assert.doesNotMatch(ref.path, /\.png$/, 'image paths leave out the extension');
        for (const scale of [1, 2]) {
            const file = join(pluginDir, `${ref.path}${scale === 2 ? '@2x' : ''}.png`);
            assert.ok(existsSync(file), `missing ${file}`);
            const info = await pngInfo(file);
            assert.deepEqual([info.width, info.height], [ref.size * scale, ref.size * scale], file);
            if (ref.transparent)
                assert.ok(info.alpha, `${file} must have a transparent background`);
        }
    }
});

test('each settings page exists and loads only files from inside the folder', async () => {
    const pages = manifest.Actions.map((action) => action.PropertyInspectorPath);
    assert.deepEqual(pages.sort(), ['pi/freePrompt.html', 'pi/prompt.html']);
    for (const page of pages) {
        const html = await readFile(join(pluginDir, page), 'utf8');
        const refs = [...html.matchAll(/\b(?:src|href)\s*=\s*"([^"]*)"/g)].map((match) => match[1]);
        assert.deepEqual(refs.sort(), ['pi.css', 'pi.js', 'strings.js'], `${page} references`);
        for (const ref of refs) {
            const file = join(pluginDir, dirname(page), ref);
            assert.ok(existsSync(file), `missing ${file}`);
            const text = await readFile(file, 'utf8');
            // The texts mention addresses (an example base URL) but load nothing.
            const loading = ref === 'strings.js' ? /\b(fetch|XMLHttpRequest|import|WebSocket)\b|url\(/
                : /https?:\/\/|@import|url\(/;
            assert.doesNotMatch(text, loading, `${ref} must not load anything from outside`);
        }
    }
});

// The version lives in the manifest alone: CMake reads it from there for the binary.
test('the binary reports the manifest\'s version', { skip: process.platform !== 'linux' }, () => {
    const output = execFileSync(join(pluginDir, nativeBinary), ['--version'],
        { env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' }, encoding: 'utf8' });
    assert.equal(output.trim().split(' ').pop(), manifest.Version);
});

test('OpenDeck\'s overlay names Linux and a binary that is in the folder and runnable', () => {
    assert.deepEqual(linuxOverlay.OS, [{ Platform: 'linux' }]);
    assert.equal(linuxOverlay.CodePathLin, 'quillvane');
    if (process.platform !== 'linux')
        return;
    const binary = join(pluginDir, linuxOverlay.CodePathLin);
    assert.ok(existsSync(binary), `missing ${binary}`);
    assert.ok(statSync(binary).mode & 0o111, `${binary} is not executable`);
});

// Elgato's localization files: the manifest's texts the host shows (the plugin's name, description
// and category, each action's name and tooltip, and what a dial's turn, push and touch do) in each
// language it speaks besides English.
const LANGUAGES = ['de', 'fr', 'es', 'ja', 'ko', 'zh_CN', 'zh_TW'];

function manifestTexts() {
    const texts = { Name: manifest.Name, Description: manifest.Description, Category: manifest.Category };
    for (const action of manifest.Actions) {
        texts[action.UUID] = { Name: action.Name, Tooltip: action.Tooltip };
        if (action.Encoder?.TriggerDescription)
            texts[action.UUID].Encoder = { TriggerDescription: action.Encoder.TriggerDescription };
    }
    return texts;
}

// Each text by where it sits: "io.quillvane.plugin.prompt Encoder TriggerDescription Push".
function flatten(texts, where = []) {
    return Object.entries(texts).flatMap(([key, value]) => value !== null && typeof value === 'object'
        ? flatten(value, [...where, key]) : [[[...where, key].join(' '), value]]);
}

for (const language of LANGUAGES) {
    test(`${language}.json beside the manifest holds every text the host shows, and nothing else`, async () => {
        const file = join(pluginDir, `${language}.json`);
        assert.ok(existsSync(file), `missing ${file}`);
        const localized = new Map(flatten(JSON.parse(await readFile(file, 'utf8'))));
        const english = flatten(manifestTexts());
        assert.deepEqual([...localized.keys()].sort(), english.map(([where]) => where).sort(),
            `${language}.json has other texts than the manifest`);
        for (const [where, source] of english) {
            const translation = localized.get(where);
            assert.equal(typeof translation, 'string', `${language}.json: ${where}`);
            assert.ok(translation.trim() !== '', `${language}.json: ${where} is empty`);
            if (source.includes('Quillvane'))
                assert.ok(translation.includes('Quillvane'), `${language}.json: ${where} translates the product's name`);
        }
    });
}
