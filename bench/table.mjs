#!/usr/bin/env node
// Prints the side-by-side table of bench/run.sh from the JSON lines it collected.
//   node bench/table.mjs <results folder> <runs>
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

const [dir, runs] = process.argv.slice(2);
const read = (name) => {
	const file = path.join(dir, `${name}.jsonl`);
	if (!existsSync(file)) return [];
	return readFileSync(file, "utf8").split("\n").filter((l) => l.startsWith("{")).map((l) => JSON.parse(l));
};
const median = (xs) => {
	const s = xs.filter((x) => typeof x === "number" && x >= 0).sort((a, b) => a - b);
	if (!s.length) return null;
	const n = s.length;
	return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
};
const field = (rows, key) => median(rows.map((r) => r[key]));
const fmt = (x, digits = 1) => (x == null ? "–" : x.toFixed(digits));
const ratio = (a, b) => (a == null || b == null || b === 0 ? "–" : `${(a / b).toFixed(2)}×`);
const mib = (kib) => (kib == null ? null : kib / 1024);
const verdict = (ok) => (ok == null ? "" : ok ? "met" : "NOT met");

const quillvane = read("quillvane");
const floor = read("qt-floor");
const nodeSdk = read("node-sdk");

const lines = [];
lines.push(`Side by side, medians of ${runs} runs through the anchors' host emulator (offscreen):`, "");
lines.push("| | Quillvane | Qt floor | Node SDK | Quillvane / floor | Quillvane / Node | goal |");
lines.push("| --- | ---: | ---: | ---: | ---: | ---: | --- |");
const side = [
	["spawn → registration, ms", "register_ms", (x) => x, 1, (q, f) => q <= 1.1 * f, "≤ 1.1× floor"],
	["idle RSS, MiB", "rss_kib", mib, 1, (q, f) => q <= 1.05 * f, "≤ 1.05× floor"],
	["idle USS, MiB", "uss_kib", mib, 1, null, ""],
	["keyUp → first frame, ms", "keyup_reply_ms", (x) => x, 2, (q) => q <= 2, "≤ 2 ms"],
	["close → exit, ms", "close_to_exit_ms", (x) => x, 1, (q, f) => q <= f, "≤ floor"],
];
for (const [label, key, scale, digits, goal, goalText] of side) {
	const q = scale(field(quillvane, key));
	const f = scale(field(floor, key));
	const n = scale(field(nodeSdk, key));
	const met = goal && q != null && f != null ? goal(q, f) : null;
	lines.push(`| ${label} | ${fmt(q, digits)} | ${fmt(f, digits)} | ${fmt(n, digits)} | ${ratio(q, f)} | ${ratio(q, n)} | ${goalText} ${verdict(met)} |`);
}
const idle = read("quillvane-idle");
if (idle.length) {
	const fq = field(idle, "keyup_reply_ms");
	const ff = field(floor, "keyup_reply_ms");
	const cq = field(idle, "close_to_exit_ms");
	const cf = field(floor, "close_to_exit_ms");
	lines.push(`| keyUp → first frame, a key that opens nothing, ms | ${fmt(fq, 2)} | ${fmt(ff, 2)} | | ${ratio(fq, ff)} | | ≤ 2 ms ${verdict(fq != null ? fq <= 2 : null)} |`);
	lines.push(`| close → exit, after a key that opens nothing, ms | ${fmt(cq)} | ${fmt(cf)} | | ${ratio(cq, cf)} | | ≤ floor ${verdict(cq != null && cf != null ? cq <= cf : null)} |`);
}
lines.push("", "Quillvane's column: the free-prompt key, which opens a window; the emulator closes the connection at the first frame, while that window is still being built.");
const load = median(quillvane.map((r) => r.loadavg_start?.[0]));
const errors = [...quillvane, ...idle, ...floor, ...nodeSdk].flatMap((r) => r.errors ?? []);
lines.push("", `machine: 1-min load average at start ${fmt(load, 2)}${errors.length ? `; errors: ${[...new Set(errors)].join("; ")}` : ""}`);

const keypath = read("keypath");
const cycles = read("presscycles")[0] ?? {};
const clip = read("clipboard")[0] ?? {};
const k = (key) => field(keypath, key);
lines.push("", `Quillvane's own rows (offscreen, local service on a thread of its own, medians of ${keypath.length} runs):`, "");
lines.push("| | value | goal |", "| --- | ---: | --- |");
const row = (label, value, goal = "") => lines.push(`| ${label} | ${value} | ${goal} |`);
const firstShown = k("first_shown_ms");
const laterShown = k("later_shown_ms");
row("keyUp → window shown, first window of the process, ms", fmt(firstShown, 1));
row("keyUp → window shown, later window, ms", `${fmt(laterShown, 1)} (${ratio(laterShown, firstShown)} of the first)`,
	`≤ 25 % of the first ${verdict(laterShown != null && firstShown != null ? laterShown <= 0.25 * firstShown : null)}`);
row("keyUp → request bytes at the service, first / later, ms", `${fmt(k("first_request_ms"))} / ${fmt(k("later_request_ms"))}`);
row("keyUp → first answer byte in the window, first / later, ms", `${fmt(k("first_byte_ms"))} / ${fmt(k("later_byte_ms"))}`);
row("keyDown 100 ms before keyUp: keyUp → window shown / request bytes / first answer byte, ms",
	`${fmt(k("held_shown_ms"))} / ${fmt(k("held_request_ms"))} / ${fmt(k("held_byte_ms"))}`);
const s1 = k("stream_1mib_ms");
const s2 = k("stream_2mib_ms");
row("1 MiB answer in 4 KiB pieces, first byte → end, ms", fmt(s1, 0), `≤ 1000 ms ${verdict(s1 != null ? s1 <= 1000 : null)}`);
row("2 MiB answer in 4 KiB pieces, ms (ratio to 1 MiB)", `${fmt(s2, 0)} (${ratio(s2, s1)})`,
	`≤ 2.2× ${verdict(s1 != null && s2 != null ? s2 <= 2.2 * s1 : null)}`);
const o1 = k("stream_1mib_oneline_ms");
const o2 = k("stream_2mib_oneline_ms");
row("1 MiB answer on one line (no line break), 4 KiB pieces, ms", fmt(o1, 0));
row("2 MiB answer on one line, ms (ratio to 2 MiB in lines)", `${fmt(o2, 0)} (${ratio(o2, s2)})`,
	`≤ 2× ${verdict(o2 != null && s2 != null ? o2 <= 2 * s2 : null)}`);
const growth = cycles.rss_kib_per_cycle;
row(`RSS growth per press → answer → close cycle, ${cycles.cycles ?? "–"} cycles, KiB`,
	`${fmt(growth)} (${fmt(cycles.rss_kib_per_cycle_warm)} after the first 10)`,
	`≤ 20 KiB ${verdict(growth != null ? growth <= 20 : null)}`);
const copymode = read("copymode");
const c = (key) => field(copymode, key);
row("key set to copy its answer: keyUp → answer on the clipboard, ms", fmt(c("copied_ms")));
row("key set to copy its answer: widgets alive during a press / RSS growth per press after the first 10, KiB",
	`${fmt(c("widgets_during_press"), 0)} / ${fmt(c("rss_kib_per_press_warm"))}`);
const cold = k("cold_byte_ms");
const warm = k("warm_byte_ms");
const capture = k("warm_captured_ms");
row("100 ms handshake: keyUp → first answer byte, cold, ms", fmt(cold));
row("100 ms handshake, keyDown 100 ms before keyUp: keyUp → first answer byte, warm, ms",
	`${fmt(warm)} (capture ${fmt(capture, 2)})`,
	`≤ capture + 15 ms ${verdict(warm != null && capture != null ? warm <= capture + 15 : null)}`);
if (clip.png_bytes) {
	const extra = clip.png_request_ms - clip.text_request_ms;
	const held = clip.held_after_png_kib * 1024;
	row("X11: keyUp → request, clipboard with text / with a 10 MB PNG, ms",
		`${fmt(clip.text_request_ms)} / ${fmt(clip.png_request_ms)} (+${fmt(extra)})`, `≤ +50 ms ${verdict(extra <= 50)}`);
	row("X11: memory held after the PNG presses / bytes the clipboard offered",
		`${fmt(held / 1048576)} MiB / ${fmt(clip.png_bytes / 1048576)} MiB (${ratio(held, clip.png_bytes)})`,
		`≤ 1.1× ${verdict(held <= 1.1 * clip.png_bytes)}`);
	if (clip.format_bytes) {
		const offered = clip.formats * clip.format_bytes;
		const mib = (kib) => fmt(kib / 1024);
		row(`X11: keyUp → request, ${clip.formats} formats of ${fmt(clip.format_bytes / 1e6, 0)} MB: one picture's encodings / formats of their own, ms`,
			`${fmt(clip.encodings_request_ms)} / ${fmt(clip.own_formats_request_ms)}`);
		row(`X11: memory held after those presses, encodings / own formats / bytes offered`,
			`${mib(clip.held_after_encodings_kib)} / ${mib(clip.held_after_own_formats_kib)} MiB / ${fmt(offered / 1048576)} MiB`,
			`≤ largest format + 8 MiB ${verdict(Math.max(clip.held_after_encodings_kib, clip.held_after_own_formats_kib) * 1024 <= clip.format_bytes + 8 * 1048576)}`);
	}
} else {
	row("X11 rows (10 MB PNG on the clipboard)", "not run: no X11 build or no xvfb-run");
}
console.log(lines.join("\n"));
