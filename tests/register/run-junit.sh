#!/bin/bash
# Runs one register test class under the JUnit 5 console launcher, once the
# JDBC drivers it loads are there (Debian's libxerial-sqlite-jdbc-java and
# libpostgresql-jdbc-java).
# Usage: run-junit.sh JAVA JUNIT_CONSOLE_JAR CLASSPATH CLASS [JAVA OPTION...]
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
hwid_require_file /usr/share/java/sqlite-jdbc.jar "libxerial-sqlite-jdbc-java"
hwid_require_file /usr/share/java/postgresql.jar "libpostgresql-jdbc-java"
exec bash "$here/../java/run-junit.sh" "$@"
