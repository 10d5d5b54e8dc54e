# Shared by the stress scripts (source it): the command line that runs
# ReliabilityCheck on the JVM under test. Expects JAVA, HWID_JAR, CHECK_JAR,
# LIBRARY_DIR and HWID_KEY.
reliability_check() {
    "$JAVA" -Xms64m -Xmx64m -XX:+AlwaysPreTouch -Xcheck:jni \
        -cp "$HWID_JAR:$CHECK_JAR" -Djava.library.path="$LIBRARY_DIR" -Dhwid.key="$HWID_KEY" \
        "$@"
}

# eth0 with a fixed address, so that every record has a MAC entry.
add_eth0() {
    ip link add eth0 address 0a:f0:12:34:56:78 type veth peer name peer0
}
