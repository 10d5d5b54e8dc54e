# Shared by the stress scripts (source it): checks that the script runs
# inside tests/lib/netns-fixture.sh and defines reliability_check, the command
# line that runs ReliabilityCheck on the JVM under test. Expects JAVA,
# HWID_JAR, CHECK_JAR, LIBRARY_DIR and HWID_KEY.
[ -n "${HWID_EXPECTED_RECORD:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"
hwid_require_file "$JAVA" "the JVM under test"

# A fixed, pre-touched heap, so that resident memory shows native growth.
# HWID_RSS_GROWTH_LIMIT_KB, where set, is the threads check's allowance.
reliability_check() {
    "$JAVA" -Xms64m -Xmx64m -XX:+AlwaysPreTouch -Xcheck:jni \
        -cp "$HWID_JAR:$CHECK_JAR" -Djava.library.path="$LIBRARY_DIR" -Dhwid.key="$HWID_KEY" \
        ${HWID_RSS_GROWTH_LIMIT_KB:+"-Dhwid.rss.growth.limit.kb=$HWID_RSS_GROWTH_LIMIT_KB"} "$@"
}
