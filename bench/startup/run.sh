#!/bin/bash
# The start-up benchmark of one build: whole processes of a fresh JVM, timed
# from fork to exit, in a private network namespace with the four interfaces
# (tests/lib/netns-fixture.sh --addressed, as the identity benchmark's).
# Each round runs every case once, in an order
# that turns by one each round, so that drift on the machine touches all:
#   empty     a program that does nothing (the JVM's own start-up)
#   named     prints the identity once, -Dorg.hwid.hid.library.path naming
#             the library file
#   jar       prints the identity once, the jar alone on the class path (the
#             loader extracts its copy)
#   macs      prints the four MAC addresses through NetworkInterface, in
#             hexadecimal by String.format
#   macs-by-hand   the same with a hexadecimal loop of its own
#   init-jar, init-named   HidUtil's class initialisation alone, timed inside
#             the JVM, by each route
# Prints per case the median, 10th and 90th percentiles over the rounds,
# then the ratios jar/named, jar/macs and jar/macs-by-hand, each computed
# round by round from the pair measured in that round.
#
# usage: run.sh LIBRARY_FILE PLATFORM_JAR BENCH_JAR JAVA_HOME ROUNDS
# Exits 77 (skip) when it cannot run here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/lib/require.sh
. "$here/../../tests/lib/require.sh"

if [ $# -ne 5 ]; then
    echo "usage: $0 LIBRARY_FILE PLATFORM_JAR BENCH_JAR JAVA_HOME ROUNDS" >&2
    exit 2
fi
library=$1 jar=$2 bench_jar=$3 java_home=$4 rounds=$5

if [ -z "${HWID_STARTUP_IN_FIXTURE:-}" ]; then
    hwid_require_file "$java_home/bin/java" "the JVM of this architecture"
    HWID_STARTUP_IN_FIXTURE=1 exec "$here/../../tests/lib/netns-fixture.sh" --addressed "$0" "$@"
fi

java=("$java_home/bin/java" -cp "$jar:$bench_jar")
cases=(empty named jar macs macs-by-hand init-jar init-named)
# set_line CASE: the command line of one case, in the array line.
set_line() {
    case "$1" in
        empty) line=("${java[@]}" StartupBench empty) ;;
        named) line=("${java[@]}" -Dorg.hwid.hid.library.path="$library" StartupBench identity) ;;
        jar) line=("${java[@]}" StartupBench identity) ;;
        macs | macs-by-hand) line=("${java[@]}" StartupBench "$1") ;;
        init-jar) line=("${java[@]}" StartupBench init) ;;
        init-named) line=("${java[@]}" -Dorg.hwid.hid.library.path="$library" StartupBench init) ;;
    esac
}

# Both routes must give the same identity, or the comparison means nothing.
set_line named
named_identity=$("${line[@]}")
set_line jar
[ "$("${line[@]}")" = "$named_identity" ] || { echo "run.sh: the two routes disagree" >&2; exit 1; }

samples=$(mktemp)
trap 'rm -f "$samples"' EXIT
for ((round = 0; round < rounds; round++)); do
    for ((i = 0; i < ${#cases[@]}; i++)); do
        name=${cases[(i + round) % ${#cases[@]}]}
        set_line "$name"
        if [[ $name == init-* ]]; then
            # Nanoseconds, measured inside the JVM.
            echo "$round $name $(("$("${line[@]}")" / 1000))" >>"$samples"
        else
            start=$EPOCHREALTIME
            "${line[@]}" >/dev/null
            end=$EPOCHREALTIME
            echo "$round $name $((${end/./} - ${start/./}))" >>"$samples"
        fi
    done
done

# Microseconds in, milliseconds out (init cases: microseconds).
awk '
    function sortn(a, n,    i, j, t) {
        for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    }
    function pick(a, n, q) { return a[int(q * (n - 1) + 0.5) + 1] }
    function report(label, unit, a, n, scale, format) {
        sortn(a, n)
        printf "startup %s %s median=" format " p10=" format " p90=" format " runs=%d\n", label, unit,
            pick(a, n, 0.5) / scale, pick(a, n, 0.1) / scale, pick(a, n, 0.9) / scale, n
    }
    { t[$2, $1] = $3; rounds[$1] = 1 }
    END {
        n_names = split("empty named jar macs macs-by-hand init-jar init-named", names, " ")
        for (k = 1; k <= n_names; ++k) {
            n = 0; delete v
            for (r in rounds) v[++n] = t[names[k], r]
            if (names[k] ~ /^init/) report(names[k], "us", v, n, 1, "%.0f")
            else report(names[k], "ms", v, n, 1000, "%.1f")
        }
        n_others = split("named macs macs-by-hand", others, " ")
        for (k = 1; k <= n_others; ++k) {
            n = 0; delete v
            for (r in rounds) v[++n] = t["jar", r] / t[others[k], r]
            report("jar/" others[k], "ratio", v, n, 1, "%.3f")
        }
    }
' "$samples"
