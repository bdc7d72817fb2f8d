#!/usr/bin/env bash
# bench/export_vs_xmllint.sh [N...]: whole AAF exports against libxml2's own
# parse of the same file.
#
# For the largest shared sample (helt-program, 651 clips) and generated edits
# of N clips (bench/xmemlgen.py; default 1000 10000 50000), runs
# `vantrel export FILE -o OUT.aaf` (media referenced) and `xmllint --noout
# FILE` one after the other, RUNS times each (default 7, at least 5), and
# prints a table of the median wall time of each, their ratio, the time per
# clip of the export and the peak resident memory of each (the largest of the
# runs, as GNU time measures it), then the start of each alone (--version). Builds the command-line host first when it
# is missing or older than its sources (as ./vantrel does).
#
# Environment: RUNS (runs per tool and input), VANTREL_SAMPLES_DIR (another
# samples folder), BENCH_KEEP=1 (keep the work folder and print its path).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${RUNS:-7}"
[ "$runs" -ge 5 ] 2>/dev/null || { echo "RUNS must be 5 or more" >&2; exit 2; }
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 50000)
for n in "${sizes[@]}"; do
  [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 10 ] || { echo "usage: $0 [N...] (N >= 10 clips)" >&2; exit 2; }
done
timer=/usr/bin/time
[ -x "$timer" ] || { echo "GNU time ($timer) is needed" >&2; exit 2; }
command -v xmllint >/dev/null || { echo "xmllint (libxml2-utils) is needed" >&2; exit 2; }
samples="${VANTREL_SAMPLES_DIR:-$root/../shared/samples}"
helt="$samples/xmeml/fcp7-v5_helt-program_25.xml"

# The program, built as ./vantrel builds it.
"$root/vantrel" --version >/dev/null
vantrel="$root/build/cli/vantrel"

work="$(mktemp -d /tmp/vantrel-bench.XXXXXX)"
if [ "${BENCH_KEEP:-0}" = 1 ]; then
  echo "work folder: $work" >&2
else
  trap 'rm -rf "$work"' EXIT
fi
export VANTREL_HOME="$work/home"
mkdir -p "$VANTREL_HOME" "$work/media"

# The media that the generated edits find (about one picture or music clip in
# eight plays it): 30 seconds of picture with sound, and of sound.
if command -v ffmpeg >/dev/null; then
  ffmpeg -v error -f lavfi -i testsrc=size=320x180:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t 30 -c:v mpeg4 -c:a pcm_s16le -ac 2 "$work/media/picture.mov"
  ffmpeg -v error -f lavfi -i sine=frequency=220:sample_rate=48000 -t 30 -ac 2 -c:a pcm_s24le "$work/media/music.wav"
fi

inputs=() labels=() counts=()
if [ -f "$helt" ]; then
  inputs+=("$helt") labels+=("helt-program (shared sample)") counts+=(651)
fi
for n in "${sizes[@]}"; do
  "$root/bench/xmemlgen.py" "$n" --media "$work/media" -o "$work/gen-$n.xml"
  inputs+=("$work/gen-$n.xml") labels+=("generated, $n clips") counts+=("$n")
done

# One run: "SECONDS KIB" of the command, or "fail". The wall time is bash's
# clock around the run (GNU time counts hundredths only); the peak resident
# memory is GNU time's.
measure() {
  local out="$work/time.txt" start end
  start=$EPOCHREALTIME
  if "$timer" -f "%M" -o "$out" "$@" >/dev/null 2>"$work/stderr.txt"; then
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" -v k="$(tail -n 1 "$out")" 'BEGIN { printf "%.4f %d\n", e - s, k }'
  else
    echo "fail"
  fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g | tail -n 1; }
mib() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
secs() { awk -v t="$1" 'BEGIN { printf (t < 1 ? "%.3f" : "%.2f"), t }'; }
size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }

table="| input | size | vantrel export | xmllint --noout | ratio | per clip | peak RSS vantrel | peak RSS xmllint |
|---|---|---|---|---|---|---|---|"
first_per_clip="" last_per_clip=""
for i in "${!inputs[@]}"; do
  file="${inputs[$i]}"
  : >"$work/v.txt"
  : >"$work/x.txt"
  for ((r = 0; r < runs; r++)); do
    # Alternating, so that a busy moment of the machine falls on both.
    v="$(measure "$vantrel" export "$file" -o "$work/out.aaf" --overwrite --quiet)"
    [ "$v" != fail ] || { echo "vantrel export failed on $file:" >&2; cat "$work/stderr.txt" >&2; exit 1; }
    x="$(measure xmllint --noout "$file")"
    [ "$x" != fail ] || { echo "xmllint failed on $file" >&2; exit 1; }
    echo "$v" >>"$work/v.txt"
    echo "$x" >>"$work/x.txt"
  done
  vt="$(cut -d' ' -f1 "$work/v.txt" | median)"
  xt="$(cut -d' ' -f1 "$work/x.txt" | median)"
  vm="$(cut -d' ' -f2 "$work/v.txt" | largest)"
  xm="$(cut -d' ' -f2 "$work/x.txt" | largest)"
  ratio="$(awk -v a="$vt" -v b="$xt" 'BEGIN { if (b > 0) printf "%.1f×", a / b; else print "-" }')"
  per="$(awk -v a="$vt" -v n="${counts[$i]}" 'BEGIN { printf "%.3f", a * 1000 / n }')"
  # Time per clip of the generated edits: the first size against the last.
  if [[ "${labels[$i]}" == generated* ]]; then
    [ -n "$first_per_clip" ] || first_per_clip="$per ${counts[$i]}"
    last_per_clip="$per ${counts[$i]}"
  fi
  row="| ${labels[$i]} | $(size_mb "$file") | $(secs "$vt") s | $(secs "$xt") s | $ratio | $per ms | $(mib "$vm") MiB | $(mib "$xm") MiB |"
  table+=$'\n'"$row"
  echo "$row" >&2
done

# The start alone: each program asked for its version (the time every run
# pays before it reads a byte).
: >"$work/v.txt"
: >"$work/x.txt"
for ((r = 0; r < runs; r++)); do
  measure "$vantrel" --version >>"$work/v.txt"
  measure xmllint --version >>"$work/x.txt"
done
start_v="$(cut -d' ' -f1 "$work/v.txt" | median)"
start_x="$(cut -d' ' -f1 "$work/x.txt" | median)"

echo
echo "Medians of $runs alternating runs each; peak RSS is the largest of the runs."
echo
echo "$table"
if [ -n "$first_per_clip" ] && [ "$first_per_clip" != "$last_per_clip" ]; then
  read -r p1 n1 <<<"$first_per_clip"
  read -r p2 n2 <<<"$last_per_clip"
  awk -v a="$p1" -v b="$p2" -v n1="$n1" -v n2="$n2" \
    'BEGIN { if (a > 0) printf "\nTime per clip at %d clips: %.2f× that at %d.\n", n2, b / a, n1 }'
fi
awk -v a="$start_v" -v b="$start_x" 'BEGIN { printf "\nStart (--version): vantrel %.1f ms, xmllint %.1f ms.\n", a * 1000, b * 1000 }'
