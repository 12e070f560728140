#!/usr/bin/env bash
# Times the whole rna program against MUMmer's repeat-match (Debian package
# mummer) on the same random strand, and checks that both find the same stem
# length: repeat-match's longest reverse-complement match, trimmed to a loop
# of at least three bases.
#   strand/compare_with_repeat_match.sh [build directory] [bases]
set -euo pipefail
build=${1:-build}
bases=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v n="$bases" 'BEGIN { srand(20261216); for (i = 0; i < n; i++) printf "%s", substr("ACGU", int(rand() * 4) + 1, 1); print "" }' \
    > "$work/strand.txt"
{ echo ">strand"; tr U T < "$work/strand.txt" | fold -w 60; } > "$work/strand.fa"

/usr/bin/time -v "$build/strand/rna" < "$work/strand.txt" > "$work/rna.out" 2> "$work/rna.time"
/usr/bin/time -v repeat-match -n 12 "$work/strand.fa" > "$work/matches.txt" 2> "$work/matches.time"

figures() {
    awk -F': ' '/Elapsed \(wall clock\)/ { t = $2 } /Maximum resident set size/ { m = $2 }
                END { printf "%s elapsed, %.1f MB maximum resident\n", t, m / 1024 }' "$1"
}
echo "rna:          $(figures "$work/rna.time")"
echo "repeat-match: $(figures "$work/matches.time")"

# rna prints "(a-b,c-d)"; repeat-match prints "i jr length" for a match of
# the bases from i upwards with the complements from j downwards (counted
# from 1), and the pairs of such a match need j - i >= 4 to leave a loop.
stem=$(tail -n 1 "$work/rna.out")
rnaLength=$(echo "$stem" | awk -F'[(),-]' '{ print $3 - $2 + 1 }')
matchLength=$(awk '$2 ~ /r$/ { i = $1; j = substr($2, 1, length($2) - 1) + 0;
                               n = j - i >= 4 ? int((j - i - 4) / 2) + 1 : 0; if (n > $3) n = $3;
                               if (n > best) best = n }
                   END { print best + 0 }' "$work/matches.txt")
echo "stem: rna $stem, length $rnaLength; repeat-match trimmed length $matchLength"
[ "$rnaLength" = "$matchLength" ] && echo "same stem length" || { echo "stem lengths differ"; exit 1; }
