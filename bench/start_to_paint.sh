#!/usr/bin/env bash
# Times the real program from its process start to the last paint of its start-up, on generated
# bases of several sizes, under Xvfb. Run by hand (it is no test):
#
#   bench/start_to_paint.sh [SIZES] [RUNS] [BUILD_DIR]
#
# SIZES is a comma-separated list of note counts, 1000,100000,1000000 unless given; RUNS
# defaults to 5, BUILD_DIR to build-rel. Each base has a hundredth as many branches as notes;
# start-up opens the first note of the second branch. The bases are generated once into
# BUILD_DIR/bench-bases and copied from there for every run of the script: a million notes take
# longer to generate than to time. The window's paints are seen through Qt's widget painting
# log; the figure is the time of the last flush to the screen before the window stays still for
# two seconds. Its peak resident size is printed beside it; then the program is quit with Ctrl+Q
# and the time from the key to its exit is printed too. At the end a table gives each size's
# medians beside those of the smallest size, measured in the same run, with their ratios.
#
# As in a desktop session, the runtime directory (where the single-instance lock lives) is on a
# memory file system: on a disk busy with other work, the lock's sync alone can take longer
# than the whole start-up. As a desktop's X server, Xvfb does not reset when the program
# leaves it: the reset makes the next program's first connection wait some hundred
# milliseconds for the server to set itself up again. And as in a desktop session, a session
# bus is there: without one, Qt's D-Bus library forks the whole process to look for a program
# that would start a bus, in the middle of the start-up.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
IFS=, read -r -a sizes <<< "${1:-1000,100000,1000000}"
runs=${2:-5}
build=$(cd "${3:-$repo/build-rel}" && pwd)

tmp=$(mktemp -d)
runtime=$(mktemp -d /dev/shm/folvara-runtime.XXXXXX)
xvfb_pid=
bus_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  rm -rf "$tmp" "$runtime"
}
trap cleanup EXIT

# The generator of the bases; a base made by another version of it is made again.
cat > "$tmp/generate.py" <<'PY'
import os, random, sys
from xml.sax.saxutils import quoteattr
data, notes = sys.argv[1], int(sys.argv[2])
random.seed(notes)
words = "garden plan notes meeting project reading travel recipe budget letters archive ideas".split()
branches = max(2, notes // 100)
out = ['<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE folvaradoc>\n<root>\n',
       ' <format version="1" subversion="1"/>\n <content>\n']
number = 0
def note(depth, branch, i):
    global number
    number += 1
    d = str(1000000 + number).rjust(10, "0")
    title = " ".join(random.choice(words) for _ in range(random.randint(2, 8))).capitalize()
    if branch == 1819 and i == 0:
        os.makedirs(f"{data}/base/{d}", exist_ok=True)
        with open(f"{data}/base/{d}/text.html", "w") as f:
            f.write("<html><body><p>The first note.</p></body></html>")
    return (" " * depth + f'<record name={quoteattr(title)} author="" url="" tags="" '
            f'ctime="20250101120000" dir="{d}" file="text.html" id="{500000 + number}"/>\n')
per = notes // branches
# Top-level branches of ten: one parent with nine children each.
ids = [1818 + k for k in range(branches)]
for top in range(0, branches, 10):
    group = ids[top:top + 10]
    for level, bid in enumerate(group):
        depth = 2 if level == 0 else 3
        out.append(" " * depth + f'<node name="Branch {bid}" id="{bid}">\n')
        out.append(" " * (depth + 1) + "<recordtable>\n")
        out.extend(note(depth + 2, bid, i) for i in range(per))
        out.append(" " * (depth + 1) + "</recordtable>\n")
        if level == 0:
            continue
        out.append(" " * depth + "</node>\n")
    out.append("  </node>\n")
out.append(" </content>\n</root>\n")
with open(f"{data}/folvara.xml", "w") as f:
    f.write("".join(out))
PY
generator_version=$(md5sum < "$tmp/generate.py" | cut -c1-12)

# One size: the program started RUNS times after a warm-up, each start timed to its last paint
# and each quit from the key to the exit; the medians go to the summary.
cat > "$tmp/run.py" <<'PY'
import os, shutil, statistics, subprocess, sys, threading, time
program, work, display, runs, runtime = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
notes, summary = int(sys.argv[6]), sys.argv[7]
env = dict(os.environ, DISPLAY=display, HOME=work + "/..", QT_QPA_PLATFORM="xcb",
           XDG_RUNTIME_DIR=runtime, QT_LOGGING_RULES="qt.widgets.painting=true")
figures = []
peaks = []
quits = []
keys = []
# Quitting stores the session; every start begins from the same one.
shutil.copy(work + "/conf.ini", work + "/../conf.ini.start")
for run in range(runs + 1):
    shutil.copy(work + "/../conf.ini.start", work + "/conf.ini")
    flushes = []
    start = time.monotonic()
    proc = subprocess.Popen([program], cwd=work, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    def read():
        for line in proc.stderr:
            if b"lushing" in line:
                flushes.append(time.monotonic() - start)
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    while True:
        time.sleep(0.1)
        now = time.monotonic() - start
        if flushes and now - flushes[-1] > 2.0:
            break
        if now > 60:
            break
    # Taken now: quitting paints too.
    painted = list(flushes)
    peak = 0
    try:
        with open(f"/proc/{proc.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    peak = int(line.split()[1]) / 1024
    except OSError:
        pass
    # Quit as a user does, with Ctrl+Q in the main window, everything being saved: timed from
    # the key to the end of the process. Sending a key that does nothing is timed beside it, so
    # that the time xdotool itself takes can be told apart.
    quit_ms = None
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Folvara$"], env=env,
                         capture_output=True, text=True).stdout.split()
    if ids:
        subprocess.run(["xdotool", "windowfocus", "--sync", ids[0]], env=env)
        began = time.monotonic()
        subprocess.run(["xdotool", "key", "shift"], env=env)
        key_ms = (time.monotonic() - began) * 1000
        began = time.monotonic()
        subprocess.run(["xdotool", "key", "ctrl+q"], env=env)
        try:
            proc.wait(timeout=20)
            quit_ms = (time.monotonic() - began) * 1000
        except subprocess.TimeoutExpired:
            pass
    if proc.poll() is None:
        proc.terminate()
        proc.wait()
    reader.join(1)
    if run == 0:
        continue  # warm-up: file cache and fonts
    if painted:
        figures.append(painted[-1] * 1000)
        peaks.append(peak)
        print(f"run {run}: last start-up paint at {painted[-1] * 1000:.0f} ms "
              f"({len(painted)} flushes), peak resident {peak:.0f} MB")
    else:
        print(f"run {run}: no paint seen")
    if quit_ms is not None:
        quits.append(quit_ms)
        keys.append(key_ms)
        print(f"run {run}: Ctrl+Q to exit {quit_ms:.0f} ms (a key alone {key_ms:.0f} ms)")
    else:
        print(f"run {run}: the program did not quit with Ctrl+Q")
if figures:
    print(f"start to paint: median {statistics.median(figures):.0f} ms, "
          f"min {min(figures):.0f}, max {max(figures):.0f}; "
          f"peak resident median {statistics.median(peaks):.0f} MB")
if quits:
    print(f"quit: median {statistics.median(quits):.0f} ms from Ctrl+Q to exit, "
          f"min {min(quits):.0f}, max {max(quits):.0f}; a key alone median "
          f"{statistics.median(keys):.0f} ms")
if figures and quits:
    with open(summary, "a") as out:
        out.write(f"{notes} {statistics.median(figures):.1f} {statistics.median(quits):.1f} "
                  f"{statistics.median(peaks):.1f}\n")
PY

exec 3> "$tmp/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
display=":$(head -n1 "$tmp/display")"

dbus-daemon --session --nofork --print-address=1 > "$tmp/bus" 2> /dev/null &
bus_pid=$!
for _ in $(seq 100); do [ -s "$tmp/bus" ] && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/bus")

for notes in "${sizes[@]}"; do
  cache=$build/bench-bases/$notes
  if [ "$(cat "$cache/generator" 2>/dev/null)" != "$generator_version" ]; then
    echo "generating a base of $notes notes in $cache"
    rm -rf "$cache" "$cache.new"
    mkdir -p "$cache.new/base"
    python3 "$tmp/generate.py" "$cache.new" "$notes"
    echo "$generator_version" > "$cache.new/generator"
    mv "$cache.new" "$cache"
  fi
  rm -rf "$tmp/work"
  bash "$repo/scripts/prepare-workdir.sh" "$tmp/work" "$build" > /dev/null
  sed -i 's/^printdebugmessages=false/printdebugmessages=true/' "$tmp/work/conf.ini"
  rm -rf "$tmp/work/data"
  cp -r "$cache" "$tmp/work/data"
  rm "$tmp/work/data/generator"
  # A base long in use is on the disk: the copy is written out before the runs, or the first
  # quit's sync of the settings would wait for a hundred megabytes of it.
  sync
  echo "base: $notes notes, $(du -h "$tmp/work/data/folvara.xml" | cut -f1) base file"
  python3 "$tmp/run.py" "$build/folvara" "$tmp/work" "$display" "$runs" "$runtime" "$notes" \
    "$tmp/summary"
done

# Every size beside the first one given, all measured in this run.
[ -s "$tmp/summary" ] && python3 - "$tmp/summary" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1])]
base = [float(x) for x in rows[0][1:]]
print(f"\ngrowth against {rows[0][0]} notes (medians; ratio to the first size in brackets)")
print(f"{'notes':>9} {'start to paint':>20} {'Ctrl+Q to exit':>20} {'start+quit':>20} "
      f"{'peak resident':>22}")
for row in rows:
    start, quit, peak = (float(x) for x in row[1:])
    both, base_both = start + quit, base[0] + base[1]
    print(f"{row[0]:>9} {start:>11.0f} ms ({start / base[0]:4.2f}) {quit:>11.0f} ms "
          f"({quit / base[1]:4.2f}) {both:>11.0f} ms ({both / base_both:4.2f}) "
          f"{peak:>13.0f} MB ({peak / base[2]:4.2f})")
PY
