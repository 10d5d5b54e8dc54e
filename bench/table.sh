#!/bin/bash
# Prints the benchmark results of one or more builds as three Markdown
# tables: the identity call and the codec, a JVM's start-up, and the
# machine identity's call.
#
# usage: table.sh ARCH CODEC_CSV IDENTITY_LOG STARTUP_LOG MACHINE_LOG [ARCH CODEC_CSV ...]
# CODEC_CSV: codec_bench --benchmark_format=csv with repetitions (medians are
# read); IDENTITY_LOG: the output of run-identity-bench (of several rounds,
# each route is given by its round with the lowest median); STARTUP_LOG: the
# output of run-startup-bench; MACHINE_LOG: the output of
# run-machine-identity-bench (of several rounds, each route is given by its
# round with the lowest median, as in the identity log).
# Codec figures are GB/s of binary bytes (an encoder's input, a decoder's
# output); "new result string" is the cost of allocating and filling the
# case's result string alone, in the same unit.
set -euo pipefail

if [ $# -eq 0 ] || [ $(($# % 5)) -ne 0 ]; then
    echo "usage: $0 ARCH CODEC_CSV IDENTITY_LOG STARTUP_LOG MACHINE_LOG [ARCH CODEC_CSV ...]" >&2
    exit 2
fi
builds=("$@")

echo "| case | ours | floor | JDK | memcpy | Boost | OpenSSL | snprintf | new result string | ratio |"
echo "|---|---|---|---|---|---|---|---|---|---|"
while [ $# -gt 0 ]; do
    arch=$1 codec=$2 identity=$3
    shift 5
    awk -v arch="$arch" '
        function us(ns) { return sprintf("%.1f µs", ns / 1000) }
        # The round with the lowest median stands for its route: other work
        # on the machine only ever adds time.
        function best(who) { return med[who, pick[who]] }
        function spread(who) {
            return us(best(who)) " (" us(p10[who, pick[who]]) "–" us(p90[who, pick[who]]) ")"
        }
        FNR == 1 { ++file }
        # The identity log.
        file == 1 && $3 == "ns" {
            r = ++rounds[$2]
            for (i = 4; i <= NF; ++i) {
                split($i, kv, "=")
                if (kv[1] == "median") med[$2, r] = kv[2]
                if (kv[1] == "p10") p10[$2, r] = kv[2]
                if (kv[1] == "p90") p90[$2, r] = kv[2]
            }
            if (pick[$2] == "" || med[$2, r] + 0 < med[$2, pick[$2]] + 0) pick[$2] = r
        }
        file == 1 && $3 == "allocs" { split($4, kv, "="); allocs[$2] = kv[2] }
        # The codec results: the medians of the repetitions.
        file == 2 && FNR > 1 {
            n = split($0, field, ",")
            name = field[1]; gsub(/"/, "", name)
            if (name !~ /_median$/) next
            sub(/_median$/, "", name)
            split(name, part, "/")
            if (field[9] == "true") rate[part[1], part[2]] = "error"
            else rate[part[1], part[2]] = field[6] / 1e9
        }
        function gbs(v) { return v == "" ? "" : v == "error" ? "error" : sprintf("%.2f", v) }
        function codec_row(op, size, label, peers, result,    ours, best, p, np, list, ratio, memcpy) {
            ours = rate[op "Ours", size]
            memcpy = rate["Memcpy", size]
            best = 0
            np = split(peers, list, " ")
            for (p = 1; p <= np; ++p)
                if (rate[op list[p], size] + 0 > best) best = rate[op list[p], size] + 0
            ratio = ""
            if (best > 0) ratio = sprintf("%.1f× the best peer", ours / best)
            if (memcpy > 0) ratio = ratio (ratio == "" ? "" : "; ") sprintf("memcpy %.2f× faster", memcpy / ours)
            printf "| %s %s, %s, GB/s | %s | | | %s | %s | %s | %s | %s | %s |\n", op, label, arch,
                gbs(ours), gbs(memcpy), gbs(rate[op "Boost", size]), gbs(rate[op "OpenSsl", size]),
                gbs(rate[op "Snprintf", size]), gbs(rate["NewString", result] * size / result), ratio
        }
        END {
            if (pick["getCryptedHid"] != "") {
                ours = best("getCryptedHid"); floor = best("floor"); jdk = best("jdk")
                printf "| getCryptedHid, %s, per call: median (10th–90th percentile) | %s | %s | %s | | | | | | %.2f× the floor; %.1f× faster than the JDK |\n",
                    arch, spread("getCryptedHid"), spread("floor"), spread("jdk"), ours / floor, jdk / ours
                printf "| getCryptedHid, %s, heap allocations per call | %s | 0 | %s | | | | | | |\n",
                    arch, allocs["getCryptedHid"], allocs["jdk"]
            }
            sizes = "188 4096"; n = split(sizes, size, " ")
            split("188 B|4 KiB", label, "|")
            for (s = 1; s <= n; ++s)
                codec_row("EncodeKey", size[s], label[s], "", size[s])
            for (s = 1; s <= n; ++s)
                codec_row("EncodeToHex", size[s], label[s], "Boost OpenSsl Snprintf", 2 * size[s])
            for (s = 1; s <= n; ++s)
                codec_row("DecodeFromHex", size[s], label[s], "Boost OpenSsl", size[s])
        }
    ' "$identity" "$codec"
done

echo
echo "| start-up to the first identity, whole process: median (10th–90th percentile) | empty program | named file | jar alone | NetworkInterface program (String.format; hexadecimal by hand) | jar / named file, round by round | jar / NetworkInterface program, round by round (String.format; by hand) | HidUtil initialisation, jar / named file |"
echo "|---|---|---|---|---|---|---|---|"
set -- "${builds[@]}"
while [ $# -gt 0 ]; do
    arch=$1 startup=$4
    shift 5
    awk -v arch="$arch" '
        $1 == "startup" {
            for (i = 4; i <= NF; ++i) { split($i, kv, "="); v[$2, kv[1]] = kv[2] }
            unit[$2] = $3
        }
        function cell(who,    u) {
            u = unit[who] == "ratio" ? "×" : " " unit[who]
            return v[who, "median"] u " (" v[who, "p10"] "–" v[who, "p90"] ")"
        }
        END {
            printf "| %s, %s rounds | %s | %s | %s | %s; %s | %s | %s; %s | %s / %s |\n", arch, v["jar", "runs"],
                cell("empty"), cell("named"), cell("jar"), cell("macs"), cell("macs-by-hand"), cell("jar/named"),
                cell("jar/macs"), cell("jar/macs-by-hand"), cell("init-jar"), cell("init-named")
        }
    ' "$startup"
done

echo
echo "| machine identity: median (10th–90th percentile) | warm call | floor, the same calls' pairs | warm call / floor, call by call | first call in a fresh JVM: getMachineIdentity | getCryptedHid | first calls' ratio, round by round |"
echo "|---|---|---|---|---|---|---|"
set -- "${builds[@]}"
while [ $# -gt 0 ]; do
    arch=$1 machine=$5
    shift 5
    awk -v arch="$arch" '
        function us(ns) { return sprintf("%.1f µs", ns / 1000) }
        # Each round gives the floor, the call and their ratio call by call,
        # in that order; the round whose call has the lowest median stands
        # for all (other work on the machine only ever adds time).
        $1 == "machine-identity" && ($3 == "ns" || $3 == "permille") {
            if ($2 == "floor") ++round
            for (i = 4; i <= NF; ++i) { split($i, kv, "="); v[$2, round, kv[1]] = kv[2] }
            if ($2 == "getMachineIdentity" && (pick == "" || v[$2, round, "median"] + 0 < v[$2, pick, "median"] + 0))
                pick = round
        }
        $1 == "machine-identity" && ($3 == "us" || $3 == "ratio") {
            for (i = 4; i <= NF; ++i) { split($i, kv, "="); first[$2, kv[1]] = kv[2] }
            unit[$2] = $3
        }
        function warm(who) {
            return us(v[who, pick, "median"]) " (" us(v[who, pick, "p10"]) "–" us(v[who, pick, "p90"]) ")"
        }
        function pair(key) { return sprintf("%.2f", v["pair", pick, key] / 1000) }
        function cold(who,    u) {
            u = unit[who] == "ratio" ? "×" : " µs"
            return first[who, "median"] u " (" first[who, "p10"] "–" first[who, "p90"] ")"
        }
        END {
            printf "| %s, %s parts, %s fresh-JVM rounds | %s | %s | %s× (%s–%s) | %s | %s | %s |\n", arch,
                v["floor", pick, "parts"], first["first-machine", "runs"], warm("getMachineIdentity"), warm("floor"),
                pair("median"), pair("p10"), pair("p90"), cold("first-machine"), cold("first-record"),
                cold("first-machine/first-record")
        }
    ' "$machine"
done
