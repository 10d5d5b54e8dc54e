# Reads one Markdown page and finds its marked blocks:
#
#   <!-- runnable: NEEDS -->   the next fenced block is a test; NEEDS names
#                              what it needs (release, root, fixture)
#   <!-- file: ~/NAME -->      the next fenced block is a file that the page's
#                              runnable blocks find in their home directory
#   <!-- output -->            the next fenced block is what the runnable
#                              block before it prints
#
# With mode=list it prints "NAME<TAB>NEEDS" per runnable block, NAME being
# <section>-<n>: the slug of the nearest "## " heading and the block's place
# among that section's runnable blocks. With mode=extract and name=NAME it
# writes that block into dir: block (its text), kind (transcript when its
# first line starts with "$ ", else script), shell (the language its fence
# names, such as sh or bash; empty for none), expected (its output block, or
# for a transcript the lines that are not commands), variables (the
# "$ NAME=value" lines of the page's earlier blocks, as a reader's shell
# would still hold them) and files/NAME for each file block of the page.
function slug(text) {
    text = tolower(text)
    gsub(/[^a-z0-9]+/, "-", text)
    gsub(/^-|-$/, "", text)
    return text
}
BEGIN { section = "top" }
/^## / && !fence { section = slug(substr($0, 4)); count[section] += 0 }
/^[[:space:]]*<!-- runnable:( .*)? -->$/ && !fence {
    marker = "runnable"; needs = $0
    sub(/^[[:space:]]*<!-- runnable: */, "", needs); sub(/ *-->$/, "", needs)
    next
}
/^[[:space:]]*<!-- file: ~\/[^ ]+ -->$/ && !fence { marker = "file"; target = $3; sub(/^~\//, "", target); next }
/^[[:space:]]*<!-- output -->$/ && !fence { marker = "output"; next }
/^[[:space:]]*```/ {
    if (!fence) {
        # A block inside a list item is indented as its fence is.
        fence = 1; kind = marker; marker = ""; first = 1
        indent = $0; sub(/```.*/, "", indent)
        if (kind == "runnable") {
            current = section "-" (++count[section])
            if (mode == "list") print current "\t" needs
            taken = (mode == "extract" && current == name)
            if (taken) { language = $0; sub(/^[[:space:]]*```/, "", language); print language > (dir "/shell") }
        }
        if (kind == "output") kind = (taken ? "output" : "")
        if (kind == "runnable" && !taken) kind = ""
        if (kind == "file" && mode == "extract") {
            out = dir "/files/" target; parent = out; sub(/\/[^\/]*$/, "", parent)
            system("mkdir -p '" parent "'"); printf "" > out
        }
        next
    }
    fence = 0
    if (kind == "runnable") { taken = 2; done = 1 }
    else if (kind == "output") taken = 0
    if (kind == "file") close(out)
    kind = ""
    next
}
fence && mode == "extract" {
    if (indent != "" && index($0, indent) == 1) $0 = substr($0, length(indent) + 1)
    if (kind == "file") print > out
    else if (kind == "runnable") {
        if (first) { printf "%s\n", ($0 ~ /^\$ / ? "transcript" : "script") > (dir "/kind"); transcript = ($0 ~ /^\$ /) }
        print > (dir "/block")
        if (transcript && $0 !~ /^\$ /) print > (dir "/expected")
    } else if (kind == "output" && taken == 2) print > (dir "/expected")
    if (!done && kind != "runnable" && $0 ~ /^\$ (export )?[A-Za-z_][A-Za-z0-9_]*=[^ ]*$/) print substr($0, 3) > (dir "/variables")
    first = 0
}
!fence && !/^[[:space:]]*$/ && taken == 2 && !/^[[:space:]]*<!-- output -->$/ { taken = 0 }
