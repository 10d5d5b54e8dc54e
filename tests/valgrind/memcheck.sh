#!/bin/bash
# Runs a program under valgrind memcheck: any memory error, or any block
# definitely lost at exit, fails the run (exit 99 from valgrind).
#
#   memcheck.sh PROGRAM [ARG...]
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
hwid_require_command valgrind "Debian package valgrind"

exec valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --track-origins=yes --num-callers=30 "$@"
