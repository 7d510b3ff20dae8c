#!/bin/sh
# Times dvdconvert on a 4 s film with subtitle files far beyond what a picture can show:
# one event of 10 MB of words (in lines), one 10 MB line, lines of 10 KB, 200 KB and 1 MB,
# 100,000 overlapping SSA events in 4 s, and 100,000 SRT events of normal lines.
# Usage: bench/subtitle_bench.sh BUILD_DIR [WORK_DIR]
set -eu
BUILD=${1:?build folder}
WORK=${2:-/tmp/orv_subtitle_bench}
mkdir -p "$WORK"
cd "$WORK"
[ -f film.avi ] || ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 \
    -f lavfi -i sine=frequency=440 -t 4 -c:v mpeg4 -c:a mp2 film.avi
python3 - <<'PY'
import random
random.seed(1)
words = ["lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do"]
def text(n):
    out, size = [], 0
    while size < n:
        w = random.choice(words); out.append(w); size += len(w) + 1
    return " ".join(out)
head = "1\n00:00:00,500 --> 00:00:03,500\n"
t = text(10 * 1024 * 1024)
lines, cur = [], ""
for w in t.split(" "):
    if len(cur) + len(w) > 60: lines.append(cur); cur = w
    else: cur = (cur + " " + w).strip()
lines.append(cur)
open("words10m.srt", "w").write(head + "\n".join(lines) + "\n")
open("line10m.srt", "w").write(head + t + "\n")
for kb in (10, 200, 1024):
    open("line%dk.srt" % kb, "w").write(head + text(kb * 1024) + "\n")
ssa = """[Script Info]
ScriptType: v4.00+
PlayResX: 720
PlayResY: 576

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Default,DejaVu Sans,32,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
"""
ev = []
for i in range(100000):
    s = random.randint(0, 300); e = min(s + random.randint(10, 100), 399)
    ev.append("Dialogue: 0,0:00:%02d.%02d,0:00:%02d.%02d,Default,,0,0,0,,Event number %d lorem ipsum"
              % (s // 100, s % 100, e // 100, e % 100, i))
open("over100k.ssa", "w").write(ssa + "\n".join(ev) + "\n")
open("normal100k.srt", "w").write("".join(
    "%d\n00:%02d:%02d,000 --> 00:%02d:%02d,500\nLine %d of text\n\n" % (i + 1, (i // 60) % 60, i % 60, (i // 60) % 60, i % 60, i)
    for i in range(100000)))
PY
for F in line10k.srt line200k.srt line1024k.srt line10m.srt words10m.srt over100k.ssa normal100k.srt; do
    rm -rf out
    /usr/bin/time -f "$F %e s wall, %M KB peak" timeout 900 "$BUILD/tests/tools/dvdconvert" --no-menu \
        --threads 1 -o out film.avi --sub "$F" >/dev/null 2>log.txt || echo "$F failed or timed out"
    tail -1 log.txt
done
