# The JDK of each architecture that the builds and tests use: Debian's
# OpenJDK 17 from the three parts of multiarch. The one place that names them;
# a build's own choice is its cache setting HWID_JAVA_HOME.
set(HWID_JDK_HOME_I386 /usr/lib/jvm/java-17-openjdk-i386)
set(HWID_JDK_HOME_AMD64 /usr/lib/jvm/java-17-openjdk-amd64)
set(HWID_JDK_HOME_ARM64 /usr/lib/jvm/java-17-openjdk-arm64)
