# Steps that run as another user (nobody) cannot enter a checkout under a
# private home such as /root (mode 0700), nor load the libraries of a build
# tree there. Source this file; hwid_copy_for_others DIR PATH... copies each
# file or directory (an absolute path) under its own path into DIR, a new
# directory that the caller made and removes, and makes the copy readable to
# every user. The step then runs DIR's copies: "$DIR$path". A launcher
# NAME-emulated (cmake/HwidEmulation.cmake) is copied with the program NAME
# beside it that it runs.
hwid_copy_for_others() {
    local dir=$1 path
    shift
    for path; do
        case "$path" in
            /*) mkdir -p "$dir${path%/*}" && cp -a "$path" "$dir${path%/*}/" ;;
            *) echo "hwid_copy_for_others: not an absolute path: $path" >&2; return 1 ;;
        esac
        if [[ "$path" == *-emulated && -f "${path%-emulated}" ]]; then
            cp -a "${path%-emulated}" "$dir${path%/*}/"
        fi
    done
    chmod -R a+rX "$dir"
}
