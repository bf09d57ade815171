// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's gamepads for the game (the Gamepad API, in the standard
// mapping): each press and release of the buttons the game uses goes to the
// game module, which turns it into the key the game is asking for and repeats
// a held direction as a held key. The d-pad or the left stick steps left and
// right, A fires (Y at a question), B is N at a question, Start pauses (Space
// where the game waits for any key), Back/Select switches the sound; while a
// line is typed, up and down step the letter under the cursor.
//
//   glimmerGamepads(send): calls send(button, down) for every change, with
//   the game's button numbers (0 left, 1 right, 2 A, 3 B, 4 Start, 5 Back,
//   6 up, 7 down).
'use strict';

(function () {
  // The standard mapping's buttons: 0 A, 1 B, 8 Back/Select, 9 Start, 12 to
  // 15 the d-pad's up, down, left and right; axes 0 and 1 the left stick
  // across and down.
  const kButtons = [[14, 0], [15, 1], [0, 2], [1, 3], [9, 4], [8, 5], [12, 6], [13, 7]];
  // The stick's directions: [axis, sign, the game's button].
  const kStick = [[0, -1, 0], [0, 1, 1], [1, -1, 6], [1, 1, 7]];
  // The stick steps past half its travel and lets go below a quarter.
  const kStickOn = 0.5;
  const kStickOff = 0.25;

  function pressed(button) {
    return button !== undefined && (typeof button === 'object' ? button.pressed : button === 1.0);
  }

  window.glimmerGamepads = function (send) {
    const shown = new Map();  // pad index -> the game's buttons held (booleans)
    let looking = false;

    function look() {
      const pads = Array.from(navigator.getGamepads ? navigator.getGamepads() : []).filter((p) => p);
      for (const index of Array.from(shown.keys())) {
        if (!pads.some((p) => p.index === index)) {
          // Unplugged: what it held is let go.
          shown.get(index).forEach((down, button) => { if (down) send(button, false); });
          shown.delete(index);
        }
      }
      for (const pad of pads) {
        const before = shown.get(pad.index) || new Array(kButtons.length).fill(false);
        const now = before.slice();
        for (const [from, to] of kButtons) now[to] = pressed(pad.buttons[from]);
        now.stick = [];
        kStick.forEach(([axis, sign, to], i) => {
          const along = (pad.axes && pad.axes.length > axis ? pad.axes[axis] : 0) * sign;
          const held = before.stick && before.stick[i] ? along > kStickOff : along >= kStickOn;
          now.stick[i] = held;
          now[to] = now[to] || held;
        });
        now.forEach((down, button) => { if (down !== before[button]) send(button, down); });
        shown.set(pad.index, now);
      }
      looking = pads.length > 0;
      if (looking) requestAnimationFrame(look);
    }

    // The page looks at the gamepads every frame only while one is plugged in.
    window.addEventListener('gamepadconnected', () => {
      if (!looking) {
        looking = true;
        requestAnimationFrame(look);
      }
    });
  };
}());
