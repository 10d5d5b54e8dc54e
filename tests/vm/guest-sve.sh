#!/bin/sh
# Runs inside the arm64 test VM booted by hand with SVE or without it
# (tests/vm/run-vm.sh sve or sve-off), under busybox sh: one check many
# times over, each run bounded, to tell a fault of the emulated processor's
# SVE state from one of the JVM's use of SVE.
#
#   guest-sve.sh AARCH64_BUILD_DIR state RUNS [THREADS [ROUNDS [SPIN_MS]]]
#   guest-sve.sh AARCH64_BUILD_DIR jvm|start|plain RUNS [-JVM-OPTION...]
#
# state runs sve-state-check (tests/vm/sve_state_check.c), which must find
# every thread's SVE registers as it left them, or, on a processor without
# SVE, say that it cannot run; jvm runs IdentityCheck's 16-thread check
# (tests/lib/jvm-check.sh threads) with the JVM options given, on the
# hardware that stage arm64 lays out, each answer the expected record;
# start runs its identity mode, one call, which is mostly the JVM's
# start-up and the loading of IdentityCheck from its jar; plain runs the
# JDK's own jar tool, which lists the build's platform jar in a JVM that
# loads no code of this project, with the JVM options given.
# Prints each run's outcome, the whole report of a JVM that died and
# whether libhwid.so was among its libraries, and the counts (passed,
# failed, hung); the verdict is 0 when every run passed.
set -eu
build=$1 check=$2 runs=$3
shift 3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$build/tests/vm/guest-build.env"
. "$source_dir/tests/vm/guest-busybox.sh"
# A run that takes this long is counted as hung and ended: the 16-thread
# check takes 14 to 23 s here without SVE.
run_limit=300

features=$(grep -m 1 '^Features' /proc/cpuinfo) || fail "/proc/cpuinfo has no Features line"
echo "guest: $features"
case " ${features#*:} " in
    *" sve "*) has_sve=yes; echo "guest: SVE, default vector length $(cat /proc/sys/abi/sve_default_vector_length) bytes" ;;
    *) has_sve= ; echo "guest: no SVE" ;;
esac

case "$check" in
    state)
        command=${sve_state_check:-}
        [ -n "$command" ] || fail "this build has no sve-state-check (an aarch64 build makes it)"
        set -- "$command" "$@"
        ;;
    plain)
        set -- "$java_home/bin/java" "$@" -m jdk.jartool/sun.tools.jar.Main --list --file "$platform_jar"
        ;;
    jvm | start)
        . "$source_dir/tests/vm/guest-layout.sh"
        . "$source_dir/tests/lib/hex.sh"
        hwid_vm_lay_out "$tun_device" || fail "the hardware is not all there"
        # What the JVM makes of the processor, under the options given.
        "$java_home/bin/java" "$@" -XX:+PrintFlagsFinal -version 2>/dev/null | grep -w UseSVE ||
            fail "the JVM does not start with the options '$*'"
        HWID_EXPECTED_RECORD_HEX=$(hwid_hex "$HWID_VM_EXPECTED_RECORD")
        export HWID_EXPECTED_RECORD_HEX
        mode=threads
        [ "$check" = jvm ] || mode=identity
        set -- sh "$source_dir/tests/lib/jvm-check.sh" "$java_home" "$library_dir" "$classpath" \
            "$scramble_key" "$@" "$mode"
        ;;
    *) fail "unknown check '$check' (state, jvm, start or plain)" ;;
esac

passed=0 failed=0 hung=0 run=0
while [ $run -lt "$runs" ]; do
    run=$((run + 1))
    # Each run in a directory of its own, where a dying JVM leaves its report.
    scratch=$(mktemp -d)
    started=$(date +%s)
    status=0
    (cd "$scratch" && exec timeout -s KILL "$run_limit" "$@") > "$scratch/output" 2>&1 || status=$?
    took=$(($(date +%s) - started))
    if [ "$check" = state ] && [ -z "$has_sve" ] && [ $status -eq 77 ]; then
        status=0
    fi
    if [ $status -eq 0 ]; then
        passed=$((passed + 1))
        echo "guest: run $run: passed in $took s: $(tail -n 1 "$scratch/output")"
        rm -rf "$scratch"
        continue
    fi
    if [ $took -ge $run_limit ]; then
        hung=$((hung + 1))
        echo "guest: run $run: hung, ended after $took s"
    else
        failed=$((failed + 1))
        echo "guest: run $run: failed with status $status after $took s"
    fi
    sed 's/^/  | /' "$scratch/output"
    for report in "$scratch"/hs_err_pid*.log; do
        [ -f "$report" ] || continue
        # The report's list of the process's mappings names every library
        # loaded by then.
        if grep -q 'libhwid\.so' "$report"; then
            echo "  libhwid.so was loaded; the JVM's report:"
        else
            echo "  libhwid.so was not loaded; the JVM's report:"
        fi
        sed 's/^/  | /' "$report"
    done
    rm -rf "$scratch"
done
echo "guest: $check: $runs runs, $passed passed, $failed failed, $hung hung"
[ $passed -eq "$runs" ]
