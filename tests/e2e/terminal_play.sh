#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays in a real terminal (tmux): the welcome screen framed and centred, keys
# acting as on the PC, --record then --headless --keys ending on the screen the
# terminal showed, F12 ending the run, and the terminal left as it was found.
BIN=$1
source "$(dirname "$0")/terminal_lib.bash"

start_shell
run_line "$(game_line --record "$WORK/run.keys")"
wait_for "Welcome to"
screen=$(pane)
[ "$(sed -n 1p <<<"$screen")" = "╔═════════════════════════════════════════════════════════════════════════════╗" ] ||
  fail "the frame's top edge"
row24=$(sed -n 24p <<<"$screen")
[ "${row24:0:1}${row24:78:1}" = "╚╝" ] || fail "the frame's bottom corners"
sed -n 8p <<<"$screen" | grep -q "^║ \{33\}Welcome to" || fail "'Welcome to' at row 8, column 35"
# Colours as tmux holds them: light green (ANSI bright green), black on grey.
coloured=$(tm capture-pane -e -p -t g)
grep -qF $'\e[92mThe GLIMMERDOME' <<<"$coloured" || fail "'The GLIMMERDOME' is not light green"
grep -qF $'\e[30m\e[47mVersion 2.0' <<<"$coloured" || fail "'Version 2.0' is not black on light grey"

play_to_hints
hints_to_play
sleep 0.5
for key in Right Right Right Up Left Up F10 F9 F7; do
  tm send-keys -t g "$key"
  sleep 0.15
done
# Long enough for pods to drop: where they land depends on the seed.
sleep 6
tm send-keys -t g '*'
wait_for "PRESS ANY KEY TO CONTINUE."
sleep 0.3
pane >"$WORK/terminal.screen"
grep -q "☺" "$WORK/terminal.screen" || fail "no ship on the screen"
grep -q "[☼╬§╪]" "$WORK/terminal.screen" || fail "no pod on the screen"

# F12 ends the run at once, cleanly.
tm send-keys -t g F12
wait_gone
expect_restored 0
# The final screen stays readable on the main screen.
wait_for "PRESS ANY KEY TO CONTINUE."

# The recording replays headless to the screen the terminal showed.
grep -q "^key Right" "$WORK/run.keys" || fail "no keys recorded"
"$BIN" --headless --keys "$WORK/run.keys" --drive A="$WORK/A" --drive B="$WORK/B" \
  --screen "$WORK/headless.screen" >/dev/null || fail "the replay failed"
trim() { sed 's/[[:space:]]*$//' "$1"; }
diff <(trim "$WORK/terminal.screen") <(trim "$WORK/headless.screen") >"$WORK/diff" ||
  fail "the replay ends on another screen: $(cat "$WORK/diff")"

# Not a terminal: a one-line message and status 2.
out=$("$BIN" </dev/null 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] || fail "status $status without a terminal"
[ "$(wc -l <<<"$out")" = 1 ] || fail "message: $out"
echo "1 passed, 0 failed"
