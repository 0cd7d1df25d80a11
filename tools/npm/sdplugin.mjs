// SPDX-License-Identifier: MIT
// Validates and packs the plugin folder with Elgato's command line tool (pinned in this
// folder's package-lock.json and installed beside this file by `npm ci`).
//
//   node sdplugin.mjs validate <folder.sdPlugin>
//   node sdplugin.mjs pack <folder.sdPlugin> <output-dir>
//
// One build makes the binary of one system only, but the tool insists that every code path the
// manifest names exists (quillvane.exe for Windows, quillvane for macOS). Validation therefore
// runs on a scratch copy in which the binaries of other systems are empty stand-ins; the package
// itself is made from the real folder and never contains a stand-in.
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const cli = join(here, 'node_modules', '@elgato', 'cli', 'bin', 'streamdeck.mjs');

export async function readManifest(folder, name = 'manifest.json') {
    return JSON.parse(await readFile(join(folder, name), 'utf8'));
}

export function codePaths(manifest) {
    const keys = ['CodePath', 'CodePathWin', 'CodePathMac', 'CodePathLin'];
    return [...new Set(keys.map((key) => manifest[key]).filter((value) => typeof value === 'string'))];
}

export async function missingBinaries(folder) {
    const manifest = await readManifest(folder);
    return codePaths(manifest).filter((path) => !existsSync(join(folder, path)));
}

// Runs the tool with a private home: it prefers a newer schema cached under the home folder,
// and results must depend only on the pinned version.
export function runCli(args, home) {
    return new Promise((done) => {
        execFile(process.execPath, [cli, ...args, '--no-update-check'],
            { env: { ...process.env, HOME: home, NO_COLOR: '1', FORCE_COLOR: '0' }, maxBuffer: 16 << 20 },
            (error, stdout, stderr) => done({ code: error ? (error.code ?? 1) : 0, output: stdout + stderr }));
    });
}

export async function validate(folder) {
    folder = resolve(folder);
    const scratch = await mkdtemp(join(tmpdir(), 'quillvane-validate-'));
    try {
        const copy = join(scratch, basename(folder));
        await cp(folder, copy, { recursive: true });
        const standIns = await missingBinaries(copy);
        for (const path of standIns)
            await writeFile(join(copy, path), '');
        const result = await runCli(['validate', copy], scratch);
        return { ...result, standIns };
    } finally {
        await rm(scratch, { recursive: true, force: true });
    }
}

// The tool checks the real folder again before packing and reports the binaries of other systems
// missing ("✖ Failed with 1 error") although it then packs: that report is dropped when it names
// nothing but those binaries, so a package that was made reads as made.
export function withoutAbsentReport(output, absent) {
    const start = output.indexOf('Preparing plugin');
    if (absent.length === 0 || start < 0)
        return output;
    const report = output.slice(0, start);
    const errors = [...report.matchAll(/\berror\b[ \t]+(.*)/g)].map((match) => match[1]);
    const onlyAbsent = errors.length > 0 && errors.every((error) =>
        absent.some((path) => error.endsWith(`file not found, '${path}'`)));
    return onlyAbsent && !/\bwarning\b/.test(report) ? output.slice(start) : output;
}

export async function pack(folder, outputDir) {
    folder = resolve(folder);
    const checked = await validate(folder);
    if (checked.code !== 0)
        return checked;
    const scratch = await mkdtemp(join(tmpdir(), 'quillvane-pack-'));
    try {
        // Already validated above; the only findings left would be the absent foreign binaries.
        const args = ['pack', folder, '--output', resolve(outputDir), '--force'];
        if (checked.standIns.length > 0)
            args.push('--ignore-validation');
        const result = await runCli(args, scratch);
        const absent = checked.standIns.join(', ');
        const note = absent === '' ? '' : `\nPacking without ${absent} (not built on this system)\n\n`;
        return { code: result.code, output: checked.output + note + withoutAbsentReport(result.output, checked.standIns),
            standIns: checked.standIns };
    } finally {
        await rm(scratch, { recursive: true, force: true });
    }
}

async function main(argv) {
    const [command, folder, outputDir] = argv;
    let result;
    if (command === 'validate' && folder)
        result = await validate(folder);
    else if (command === 'pack' && folder && outputDir)
        result = await pack(folder, outputDir);
    else {
        process.stderr.write('usage: sdplugin.mjs validate <folder> | pack <folder> <output-dir>\n');
        return 2;
    }
    process.stdout.write(result.output);
    if (result.standIns.length > 0)
        process.stdout.write(`\nNot built on this system, so not in the folder: ${result.standIns.join(', ')}\n`);
    return result.code;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url))
    process.exitCode = await main(process.argv.slice(2));
