// SPDX-License-Identifier: MIT
// The settings pages' services model (bundle/pi/parts/services.js), pure functions over the
// global settings, run in node from the source as the page runs it: a classic script adding
// itself to the page's namespace.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

const source = await readFile(new URL('../../bundle/pi/parts/services.js', import.meta.url), 'utf8');
const page = {};
new Function('window', source)(page);
const S = page.Quillvane.services;
const table = JSON.parse(await readFile(new URL('../data/earlier-settings.json', import.meta.url), 'utf8'));

// The same table the plugin's ServiceList is checked against (tests/plugin/tst_servicelist.cpp).
for (const { name, global, services } of table.cases) {
    test(`settings read as services: ${name}`, () => {
        assert.deepEqual(S.storedServices(global), services);
        // What the page reads is a copy: editing it leaves the settings as they were.
        const before = JSON.stringify(global);
        for (const service of S.storedServices(global))
            service.name = 'changed';
        assert.equal(JSON.stringify(global), before);
    });
}

const quillvane = { id: 'quillvane', name: 'Quillvane', kind: 'quillvane', api_key: '' };
const local = { id: 'local', name: 'Local', kind: 'openai', base_url: 'http://localhost:11434/v1', model: 'm' };
const added = { id: 's-0123456789ab', name: 'New service', kind: 'openai', base_url: '', model: '', api_key: '' };

test('edits of the list apply in order to the newest list', () => {
    const ids = (list) => list.map((service) => service.id);
    for (const [edits, expected] of [
        [[], ['quillvane', 'local']],
        [[{ add: added }], ['quillvane', 'local', added.id]],
        [[{ add: added }, { first: added.id }], [added.id, 'quillvane', 'local']],
        [[{ first: 'local' }], ['local', 'quillvane']],
        [[{ remove: 'quillvane' }], ['local']],
        // Added here and meanwhile by another page: once.
        [[{ add: { ...local } }], ['quillvane', 'local']],
        // Removed elsewhere meanwhile: nothing to remove, nothing to move.
        [[{ remove: 'gone' }, { first: 'gone' }], ['quillvane', 'local']],
        [[{ add: added }, { remove: added.id }], ['quillvane', 'local']],
    ]) {
        const list = [{ ...quillvane }, { ...local }];
        assert.deepEqual(ids(S.withListEdits(list, edits)), expected, JSON.stringify(edits));
    }
    // An added service is a copy: later edits of the page's own do not reach the written list.
    const list = S.withListEdits([], [{ add: added }]);
    list[0].name = 'changed';
    assert.equal(added.name, 'New service');
});

test("the earlier members keep a secret only while its service holds the same one", () => {
    const earlier = { quillvane_api_token: ' tok-1 ', openai_api_key: 'sk-1', kept: 1 };
    for (const [name, services, expected] of [
        ['no list yet: as they are', undefined, earlier],
        ['both services hold them', [{ ...quillvane, api_key: 'tok-1' }, { ...local, id: 'openai', api_key: 'sk-1' }],
            earlier],
        ['moved to the keychain', [{ ...quillvane }, { ...local, id: 'openai', api_key: 'sk-1' }],
            { openai_api_key: 'sk-1', kept: 1 }],
        ['replaced', [{ ...quillvane, api_key: 'tok-2' }], { kept: 1 }],
        ['their services removed', [local], { kept: 1 }],
    ]) {
        const global = services === undefined ? earlier : { ...earlier, services };
        const result = S.withoutLeftoverSecrets(global);
        const { services: _, ...rest } = result;
        assert.deepEqual(rest, expected, name);
    }
});

test('a Base URL names its address whatever the blanks and trailing slashes', () => {
    for (const [one, other, same] of [
        ['http://localhost:11434/v1', ' http://localhost:11434/v1/ ', true],
        ['http://LOCALHOST:11434/v1', 'http://localhost:11434/v1', true],
        ['https://api.openai.com/v1', 'http://api.openai.com/v1', false],
        ['http://localhost:11434/v1', 'http://localhost:11435/v1', false],
        ['not a url/', 'not a url', true],
        ['', '  ', true],
        [undefined, '', true],
    ])
        assert.equal(S.addressOf(one) === S.addressOf(other), same, `${one} / ${other}`);
});

test('a service is marked as kept in the keychain only by its own id', () => {
    const global = { keychain: { quillvane: true, local: false, odd: 'true' } };
    assert.equal(S.isMarked(global, 'quillvane'), true);
    for (const id of ['local', 'odd', 'other', '', undefined])
        assert.equal(S.isMarked(global, id), false, String(id));
    assert.equal(S.isMarked(null, 'quillvane'), false);
    assert.equal(S.isMarked({ keychain: '{"quillvane":true}' }, 'quillvane'), true);
    assert.equal(S.isMarked({ keychain: 'not json' }, 'quillvane'), false);
});

test("a service's members as its fields show them; its secret trimmed", () => {
    assert.equal(S.memberValue({ kind: 'openai' }, 'kind'), 'openai');
    for (const kind of ['quillvane', undefined, 'other', 3])
        assert.equal(S.memberValue({ kind }, 'kind'), 'quillvane', String(kind));
    assert.equal(S.memberValue({ model: 3 }, 'model'), '');
    assert.equal(S.serviceSecret({ api_key: ' sk-1\n' }), 'sk-1');
    assert.equal(S.serviceSecret({}), '');
    const service = {};
    S.setServiceSecret(service, '  tok ');
    assert.deepEqual(service, { api_key: 'tok' });
    assert.equal(S.serviceById([local], ''), undefined);
    assert.equal(S.serviceById([{ id: '' }], ''), undefined);
    assert.equal(S.serviceById([quillvane, local], 'local'), local);
});

test('a new service id is one no clock or counter repeats', () => {
    const ids = new Set(Array.from({ length: 200 }, () => S.newServiceId()));
    assert.equal(ids.size, 200);
    for (const id of ids)
        assert.match(id, /^s-[0-9a-f]{12}$/);
});
