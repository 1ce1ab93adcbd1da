// What the page hands the lesson for a keydown, and what it leaves to the
// browser.
'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const keys = require('../../src/backends/web/page/keys.js');

const CHARACTER = 1, KEY = 2, STOP = 3;

function down(key, modifiers = {}) {
  return {
    key, shiftKey: false, ctrlKey: false, altKey: false, metaKey: false, isComposing: false,
    getModifierState: (name) => name === 'AltGraph' && !!modifiers.altGraph, ...modifiers,
  };
}

test('keys become characters, scan codes or the stop key', () => {
  const cases = [
    [down('S', { shiftKey: true }), CHARACTER << 24 | 83],
    [down('s'), CHARACTER << 24 | 115],
    [down('S'), CHARACTER << 24 | 83],  // Caps Lock: the key text says so
    [down(' '), CHARACTER << 24 | 32],
    [down('é'), CHARACTER << 24 | 0xe9],
    [down('😀'), CHARACTER << 24 | 0x1f600],
    [down('Enter'), CHARACTER << 24 | 13],
    [down('Backspace'), CHARACTER << 24 | 8],
    [down('Escape'), CHARACTER << 24 | 27],
    [down('ArrowUp'), KEY << 24 | 72],
    [down('ArrowLeft'), KEY << 24 | 75],
    [down('ArrowRight'), KEY << 24 | 77],
    [down('ArrowDown'), KEY << 24 | 80],
    [down('F1'), KEY << 24 | 59],
    [down('F9'), KEY << 24 | 67],
    [down('F10'), STOP << 24],
    [down('F10', { shiftKey: true }), STOP << 24],
    [down('F10', { ctrlKey: true }), STOP << 24],
    [down('F10', { altKey: true }), STOP << 24],
    [down('Enter', { ctrlKey: true }), STOP << 24],  // where there are no F-keys
    [down('Enter', { ctrlKey: true, shiftKey: true }), STOP << 24],
    [down('@', { ctrlKey: true, altKey: true, altGraph: true }), CHARACTER << 24 | 64],
  ];
  for (const [event, expected] of cases) assert.equal(keys.input(event), expected, JSON.stringify(event.key));
});

test('the browser keeps its shortcuts, lone modifiers and keys the lesson has no text for', () => {
  for (const event of [
    down('r', { ctrlKey: true }), down('w', { ctrlKey: true }), down('ArrowLeft', { altKey: true }),
    down('Enter', { ctrlKey: true, altKey: true }), down('Enter', { metaKey: true }),
    down('c', { metaKey: true }), down('Shift', { shiftKey: true }), down('CapsLock'), down('Dead'),
    down('F11'), down('F12'), down('Tab'), down('Tab', { shiftKey: true }), down('Unidentified'), down('a', { isComposing: true }),
  ]) {
    assert.equal(keys.input(event), null, JSON.stringify(event.key));
  }
});

test('shortcuts that would take the student away are kept from the browser, the others not', () => {
  for (const event of [
    down('f', { ctrlKey: true }), down('F', { ctrlKey: true, shiftKey: true }), down('r', { ctrlKey: true }),
    down('p', { metaKey: true }), down('F1'), down('F3'), down('F5'), down('F10'), down('ArrowLeft', { altKey: true }),
  ]) {
    assert.equal(keys.keptFromBrowser(event), true, JSON.stringify(event));
  }
  for (const event of [down('c', { ctrlKey: true }), down('v', { ctrlKey: true }), down('F11'), down('F12'), down('Tab'), down('S')]) {
    assert.equal(keys.keptFromBrowser(event), false, JSON.stringify(event));
  }
});
