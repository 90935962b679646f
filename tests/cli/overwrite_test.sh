#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmar resize over existing files: symbolic links followed, permission
# bits kept, hard links written in place, failures leaving every old file
# as it was; output names up to the longest the folder takes; an ignored
# SIGHUP stays ignored (nohup), and an interrupt removes the temporary file;
# a file written in place that was swapped for another name is refused.
. "$(dirname "$0")/common.sh"
W=$WORK
umask 022
mkdir "$W/real" "$W/links"
printf 'truncated PNG' >"$W/bad.png"

# inode FILE: prints FILE's inode number
inode() { ls -i "$1" | cut -d' ' -f1; }
perms() { ls -l "$1" | cut -c1-10; }

# A link, relative and absolute, and a chain of two: the target is
# replaced, each link stays a link; a failed run leaves the target as it was.
for kind in relative absolute chain; do
  target=$W/real/$kind.png
  printf 'old' >"$target"
  case $kind in
    relative) ln -s "../real/$kind.png" "$W/links/$kind.png" ;;
    absolute) ln -s "$target" "$W/links/$kind.png" ;;
    chain) ln -s "$target" "$W/links/step.png" && ln -s step.png "$W/links/$kind.png" ;;
  esac
  run_zelmar resize "$W/bad.png" "$W/links/$kind.png" --size 64x48
  expect_status "$kind link, bad input" 1
  [ "$(cat "$target")" = old ] || fail "$kind link: a failed run changed the target"
  run_zelmar resize "$SAMPLE" "$W/links/$kind.png" --size 64x48
  expect_status "$kind link" 0
  [ -L "$W/links/$kind.png" ] || fail "$kind link: the link was replaced"
  ok "$kind link target" "$CHECK" check-resize "$SAMPLE" "$target" 64x48 cubic centred
done
left=$(find "$W/links" "$W/real" -name '.*')
[ -z "$left" ] || fail "links: temporary files left: $left"
# A dangling link gets its target made.
ln -s ../real/made.png "$W/links/dangling.png"
run_zelmar resize "$SAMPLE" "$W/links/dangling.png" --size 64x48
expect_status "dangling link" 0
ok "dangling link target" "$CHECK" check-size "$W/real/made.png" 64x48

# Permission bits of an existing file are kept, whatever the umask.
for mode in 600 640 664 755; do
  printf 'old' >"$W/mode-$mode.png"
  chmod "$mode" "$W/mode-$mode.png"
  before=$(perms "$W/mode-$mode.png")
  run_zelmar resize "$SAMPLE" "$W/mode-$mode.png" --size 64x48
  expect_status "mode $mode" 0
  [ "$(perms "$W/mode-$mode.png")" = "$before" ] || fail "mode $mode: now $(perms "$W/mode-$mode.png")"
done

# Hard links: both names see the new content, the inode stays; a failed
# run leaves the content as it was.
printf 'old' >"$W/hard-a.png"
ln "$W/hard-a.png" "$W/hard-b.png"
number=$(inode "$W/hard-a.png")
run_zelmar resize "$W/bad.png" "$W/hard-a.png" --size 64x48
expect_status "hard link, bad input" 1
[ "$(cat "$W/hard-b.png")" = old ] || fail "hard link: a failed run changed the file"
for size in 64x48 320x240 32x24; do
  run_zelmar resize "$SAMPLE" "$W/hard-a.png" --size "$size"
  expect_status "hard link $size" 0
  ok "hard link $size, other name" "$CHECK" check-resize "$SAMPLE" "$W/hard-b.png" "$size" cubic centred
done
[ "$(inode "$W/hard-a.png")" = "$number" ] && [ "$(inode "$W/hard-b.png")" = "$number" ] ||
  fail "hard link: the file was replaced, not written in place"
# One that cannot be opened for writing is refused and left as it was:
# read-only, or for root (who writes whatever the permissions say)
# immutable, where the file system allows that; else the case is skipped.
chmod 444 "$W/hard-a.png"
locked=false
if [ ! -w "$W/hard-a.png" ]; then
  locked=true
elif command -v chattr >/dev/null 2>&1 && chattr +i "$W/hard-a.png" 2>/dev/null; then
  locked=true
fi
if $locked; then
  cp "$W/hard-a.png" "$W/hard-before"
  run_zelmar resize "$SAMPLE" "$W/hard-b.png" --size 64x48
  expect_status "unwritable hard link" 1
  expect_one_line_naming "unwritable hard link" "has 2 hard links and cannot be written in place"
  cmp -s "$W/hard-a.png" "$W/hard-before" || fail "unwritable hard link: content changed"
  chattr -i "$W/hard-a.png" 2>/dev/null
else
  echo "note: no way to make a file unwritable here; skipping that case"
fi
chmod 644 "$W/hard-a.png"
left=$(find "$W" -maxdepth 1 -name '.*')
[ -z "$left" ] || fail "hard links: temporary files left: $left"

# A file with several hard links swapped for another name between the
# moment the command examines it and the moment it writes it in place: a
# symbolic link to victim.txt, or victim.txt's own hard link. The input is
# a FIFO, which the command opens only once it has examined its output;
# the feeder makes the swap as soon as that open returns, and only then
# sends the picture. The command refuses, and neither file changes.
mkdir "$W/swap"
for swap in symbolic hard; do
  printf 'old' >"$W/swap/h1.png"
  ln "$W/swap/h1.png" "$W/swap/h2.png"
  printf 'victim' >"$W/swap/victim.txt"
  mkfifo "$W/swap/in.png"
  (
    exec 3>"$W/swap/in.png"
    rm "$W/swap/h1.png"
    if [ $swap = symbolic ]; then ln -s victim.txt "$W/swap/h1.png"; else ln "$W/swap/victim.txt" "$W/swap/h1.png"; fi
    cat "$SAMPLE" >&3
  ) &
  feeder=$!
  run_zelmar resize "$W/swap/in.png" "$W/swap/h1.png" --size 64x48
  kill $feeder 2>/dev/null
  wait $feeder 2>/dev/null
  expect_status "output swapped for a $swap link" 1
  expect_one_line_naming "output swapped for a $swap link" "$W/swap/h1.png"
  [ "$(cat "$W/swap/victim.txt")" = victim ] || fail "output swapped for a $swap link: victim.txt written"
  [ "$(cat "$W/swap/h2.png")" = old ] || fail "output swapped for a $swap link: h2.png changed"
  left=$(find "$W/swap" -name '.*')
  [ -z "$left" ] || fail "output swapped for a $swap link: temporary files left: $left"
  rm -f "$W/swap/"*
done

# Names of 248 to 255 bytes fit as well as the temporary name does; 256
# is refused by the system, cleanly.
for length in 248 250 255; do
  name=$(printf "%0$((length - 4))d.png" 0)
  run_zelmar resize "$SAMPLE" "$W/$name" --size 64x48
  expect_status "name of $length bytes" 0
  ok "name of $length bytes" "$CHECK" check-size "$W/$name" 64x48
  run_zelmar resize "$SAMPLE" "$W/$name" --size 32x24
  expect_status "name of $length bytes, replaced" 0
done
name=$(printf "%0252d.png" 0)
run_zelmar resize "$SAMPLE" "$W/$name" --size 64x48
expect_status "name of 256 bytes" 1
expect_one_line_naming "name of 256 bytes" "File name too long"

# Signals. Output to a pipe is written in place once complete, so the
# command waits at the pipe with its temporary file made: there a SIGHUP
# kills it and removes that file, unless SIGHUP was ignored, as nohup does.
mkdir "$W/signals"
mkfifo "$W/signals/pipe.png"
for disposition in default ignored; do
  if [ $disposition = ignored ]; then trap '' HUP; fi
  "$ZELMAR" resize "$SAMPLE" "$W/signals/pipe.png" --size 64x48 2>"$W/signal.err" &
  pid=$!
  if [ $disposition = ignored ]; then trap - HUP; fi
  # wait for the temporary file, the sign that the handlers are set
  tries=0
  while [ -z "$(find "$W/signals" -name '.*' 2>/dev/null)" ] && [ $tries -lt 100 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  kill -HUP $pid
  sleep 0.2
  if [ $disposition = ignored ] && ! kill -0 $pid 2>/dev/null; then
    fail "an ignored SIGHUP killed the command"
  elif [ $disposition = ignored ]; then
    cat "$W/signals/pipe.png" >"$W/from-pipe.png"
    wait $pid
    STATUS=$? ERR=$(cat "$W/signal.err")
    expect_status "SIGHUP ignored" 0
    ok "written through the pipe" "$CHECK" check-resize "$SAMPLE" "$W/from-pipe.png" 64x48 cubic centred
  else
    # open the pipe's other end so that a command still alive would go on
    cat "$W/signals/pipe.png" >/dev/null &
    reader=$!
    wait $pid
    status=$?
    [ $status -eq 129 ] || fail "SIGHUP: exit status $status, expected 129 (killed by it)"
    kill $reader 2>/dev/null
    wait $reader 2>/dev/null
  fi
  left=$(find "$W/signals" -name '.*')
  [ -z "$left" ] || fail "SIGHUP $disposition: temporary file left: $left"
done
finish
