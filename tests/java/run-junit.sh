#!/bin/bash
# Runs one test class under the JUnit 5 console launcher.
# Usage: run-junit.sh JAVA JUNIT_CONSOLE_JAR CLASSPATH CLASS [JAVA OPTION...]
set -euo pipefail
java=$1 junit=$2 classpath=$3 class=$4
shift 4
here=$(dirname "$0")
. "$here/../lib/require.sh"
hwid_require_file "$java" "a JDK of this architecture"
exec "$java" "$@" -jar "$junit" --disable-banner --disable-ansi-colors --fail-if-no-tests \
    --details=tree --class-path "$classpath" --select-class "$class"
