#!/bin/bash
# Prints the register benchmark's results as Markdown: for each database a
# table with one column per size and the growth from the smallest size to
# the largest.
#
# usage: table.sh LOG
# LOG: the result lines of RegisterBench ("register DB MACHINES METRIC VALUE
# [UNIT]"), of any number of runs; other lines are ignored.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 LOG" >&2
    exit 2
fi

awk '
    $1 == "register" && NF >= 5 {
        if (!($2 in seen_db)) { seen_db[$2] = 1; dbs[++ndb] = $2 }
        if (!(($2, $3) in seen_size)) { seen_size[$2, $3] = 1; sizes[$2, ++nsize[$2]] = $3 }
        value[$2, $3, $4] = $5
    }
    # 100000 as 10⁵; a size that is no power of ten as it is.
    function power(n,    e) {
        for (e = 0; n >= 10 && n % 10 == 0; e++) n /= 10
        return n == 1 && e in superscript ? "10" superscript[e] : group(n * 10 ^ e)
    }
    function ms(us) {
        if (us == "") return ""
        return us >= 100000 ? sprintf("%.0f", us / 1000) : us >= 10000 ? sprintf("%.1f", us / 1000) \
            : sprintf("%.2f", us / 1000)
    }
    function group(x) {
        x = sprintf("%.0f", x)
        while (x ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", x)
        sub(/,$/, "", x)
        return x
    }
    # Whether any size of the database has the metric: a row for it.
    function any_size(db, metric,    i) {
        for (i = 1; i <= nsize[db]; i++) if ((db, sizes[db, i], metric) in value) return 1
        return 0
    }
    function ratio(a, b) { return (a == "" || b == "" || a == 0) ? "" : sprintf("×%.2f", b / a) }
    # A row of latencies: "p50 / p99" in milliseconds for each size.
    function latency_row(db, label, metric,    i, cell, line, first, last) {
        if (!any_size(db, metric ".p50")) return
        line = "| " label ", ms p50 / p99 |"
        for (i = 1; i <= nsize[db]; i++) {
            cell = ""
            if ((db, sizes[db, i], metric ".p50") in value)
                cell = ms(value[db, sizes[db, i], metric ".p50"]) " / " ms(value[db, sizes[db, i], metric ".p99"]) \
                    " (" value[db, sizes[db, i], metric ".count"] + 0 ")"
            line = line " " cell " |"
        }
        first = value[db, sizes[db, 1], metric ".p50"]
        last = value[db, sizes[db, nsize[db]], metric ".p50"]
        print line " " ratio(first, last) " |"
    }
    # A row of one figure for each size, as a whole number with its unit,
    # and its growth unless asked for none.
    function figure_row(db, label, metric, unit, no_growth,    i, line, first, last) {
        if (!any_size(db, metric)) return
        line = "| " label " |"
        for (i = 1; i <= nsize[db]; i++)
            line = line " " (((db, sizes[db, i], metric) in value) ? group(value[db, sizes[db, i], metric]) unit : "") " |"
        first = value[db, sizes[db, 1], metric]
        last = value[db, sizes[db, nsize[db]], metric]
        print line " " (no_growth ? "" : ratio(first, last)) " |"
    }
    function decimal_row(db, label, metric,    i, line, first, last) {
        if (!any_size(db, metric)) return
        line = "| " label " |"
        for (i = 1; i <= nsize[db]; i++)
            line = line " " (((db, sizes[db, i], metric) in value) ? sprintf("%.2f", value[db, sizes[db, i], metric]) : "") " |"
        print line " |"
    }
    BEGIN { split("⁰ ¹ ² ³ ⁴ ⁵ ⁶ ⁷ ⁸ ⁹", digits, " "); for (i = 0; i < 10; i++) superscript[i] = digits[i + 1] }
    END {
        split("on-file changed unknown image", queries, " ")
        label["on-file"] = "on file"
        label["changed"] = "one or two parts changed"
        label["unknown"] = "not on file"
        label["image"] = "not on file, of the largest shared image"
        name["sqlite"] = "SQLite"
        name["postgresql"] = "PostgreSQL"
        for (d = 1; d <= ndb; d++) {
            db = dbs[d]
            print "### " name[db] " " value[db, sizes[db, 1], "version"]
            print ""
            header = "| machines on file |"
            rule = "|---|"
            for (i = 1; i <= nsize[db]; i++) { header = header " " power(sizes[db, i]) " |"; rule = rule "---|" }
            print header " growth, first size to last |"
            print rule "---|"
            for (q = 1; q <= 4; q++) latency_row(db, "find, " label[queries[q]], "find." queries[q])
            for (q = 1; q <= 4; q++) latency_row(db, "full scan, " label[queries[q]], "scan." queries[q])
            for (q = 1; q <= 4; q++) latency_row(db, "GIN and &&, " label[queries[q]], "gin." queries[q])
            for (q = 1; q <= 4; q++) {
                figure_row(db, "postings probed, " label[queries[q]] ", p50", "probed." queries[q] ".p50", "")
                figure_row(db, "postings probed, " label[queries[q]] ", max", "probed." queries[q] ".max", "")
            }
            figure_row(db, "bulk add through the library (batches of 20,000), machines/s", "bulk.rate", "")
            figure_row(db, "bulk add through the library, machines added", "bulk.machines", "", 1)
            figure_row(db, "straight into the tables before it (not the library), machines/s", "copy.rate", "")
            latency_row(db, "add one by one, a new machine", "add-one.new")
            figure_row(db, "add one by one, new machines/s", "add-one.new.rate", "")
            latency_row(db, "add one by one, an update (a part replaced)", "add-one.update")
            figure_row(db, "add one by one, updates/s", "add-one.update.rate", "")
            figure_row(db, "size on disk per machine, bytes", "size.bytes-per-machine", "")
            decimal_row(db, "postings per machine", "size.postings-per-machine")
            figure_row(db, "GIN table and index per machine, bytes", "gin.bytes-per-machine", "")
            figure_row(db, "GIN table and index, build seconds", "gin.build-seconds", "")
            decimal_row(db, "load average when the run started", "load.start")
            decimal_row(db, "load average when the run ended", "load.end")
            print ""
        }
    }
' "$1"
