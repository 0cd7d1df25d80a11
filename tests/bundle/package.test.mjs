// SPDX-License-Identifier: MIT
// The installable package: packed by the same command as the package-plugin target, it must
// unpack to the plugin folder, file for file.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { mkdir, rm } from 'node:fs/promises';
import { basename, join, relative } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

const pluginDir = process.env.QUILLVANE_PLUGIN_DIR;
const tool = await import(pathToFileURL(join(process.env.QUILLVANE_NPM_DIR, 'sdplugin.mjs')).href);
const top = `${basename(pluginDir)}/`;
const nativeBinary = process.platform === 'win32' ? 'quillvane.exe' : 'quillvane';

function filesUnder(folder) {
    return readdirSync(folder, { recursive: true, withFileTypes: true })
        .filter((entry) => entry.isFile())
        .map((entry) => relative(folder, join(entry.parentPath ?? entry.path, entry.name)).split('\\').join('/'))
        .sort();
}

function unzip(args) {
    return execFileSync('unzip', args, { maxBuffer: 64 << 20 });
}

test('the package holds the plugin folder under its own name, file for file', async () => {
    const outputDir = join(process.env.QUILLVANE_TEST_OUTPUT_DIR, 'package');
    await rm(outputDir, { recursive: true, force: true });
    await mkdir(outputDir, { recursive: true });

    const result = await tool.pack(pluginDir, outputDir);
    assert.equal(result.code, 0, result.output);
    // A package that was made reads as made: no failure reported of a binary it is not meant to hold.
    assert.doesNotMatch(result.output, /✖|\berror\b|\bfail/i, result.output);
    assert.match(result.output, /Successfully packaged plugin/);
    const archive = join(outputDir, 'io.quillvane.plugin.streamDeckPlugin');

    const entries = unzip(['-Z1', archive]).toString('utf8').split('\n').filter((line) => line !== '');
    const files = entries.filter((entry) => !entry.endsWith('/'));
    for (const entry of entries)
        assert.ok(entry.startsWith(top), `${entry} is outside ${top}`);

    const expected = filesUnder(pluginDir);
    assert.deepEqual(files.map((entry) => entry.slice(top.length)).sort(), expected);
    for (const needed of ['manifest.json', 'manifest.linux.json', 'pi/prompt.html', 'pi/freePrompt.html',
        'pi/pi.js', 'pi/strings.js', 'pi/pi.css', 'de.json', 'zh_TW.json', 'images/keys/prompt@2x.png', nativeBinary])
        assert.ok(expected.includes(needed), `${needed} missing from the package`);
    // Binaries of other systems were stood in only for validation and must not ship.
    for (const standIn of result.standIns)
        assert.ok(!files.includes(top + standIn), `stand-in ${standIn} was packed`);

    for (const file of ['manifest.json', nativeBinary]) {
        const packed = unzip(['-p', archive, top + file]);
        assert.ok(packed.equals(readFileSync(join(pluginDir, file))), `${file} differs from the folder's`);
    }
});

test('the tool\'s report of missing binaries is dropped only when it names nothing else', () => {
    const report = (lines) => `manifest.json\n\n${lines}\n\n✖ Failed with 1 error\n\nIgnore validation flag found\n\nPreparing plugin\nrest`;
    const absent = report("  23:18  error    CodePathWin file not found, 'quillvane.exe'");
    assert.equal(tool.withoutAbsentReport(absent, ['quillvane.exe']), 'Preparing plugin\nrest');
    assert.equal(tool.withoutAbsentReport(absent, []), absent);
    const other = report("  23:18  error    CodePathWin file not found, 'quillvane.exe'\n  7:5  error    Icon not found");
    assert.equal(tool.withoutAbsentReport(other, ['quillvane.exe']), other);
    const warned = report("  23:18  error    CodePathWin file not found, 'quillvane.exe'\n  8:1  warning  URL should return success");
    assert.equal(tool.withoutAbsentReport(warned, ['quillvane.exe']), warned);
});
