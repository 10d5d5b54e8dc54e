# 64-bit ARM build on an x86_64 Debian host: Debian's cross compiler
# (g++-aarch64-linux-gnu) and the arm64 JDK's headers. Programs of this build
# run under qemu-aarch64 (ctest and gtest discovery put the emulator in
# front); the JDK's javac and jar are the host's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

include(${CMAKE_CURRENT_LIST_DIR}/HwidJdks.cmake)
set(HWID_JAVA_HOME_DEFAULT ${HWID_JDK_HOME_ARM64})
# The JVM of the other ELF class: the i386 one. (The amd64 JVM is 64-bit as
# well; the loader tells it only that the file is not for its machine.)
set(HWID_FOREIGN_JAVA_HOME_DEFAULT ${HWID_JDK_HOME_I386})
set(HWID_DEBIAN_ARCH_SUFFIX :arm64)
# javac and jar run on the host.
set(HWID_BUILD_JAVA_HOME_DEFAULT ${HWID_JDK_HOME_AMD64})

include(${CMAKE_CURRENT_LIST_DIR}/HwidEmulation.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HWID_AARCH64_EMULATOR})

# Target libraries and headers from the cross sysroot and the arm64 half of
# multiarch; programs (javac, jar, pkg-config) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config (FindOpenSSL asks it first) must describe the arm64 libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

include(${CMAKE_CURRENT_LIST_DIR}/HwidRequire.cmake)
find_program(HWID_AARCH64_CXX aarch64-linux-gnu-g++)
hwid_require(HWID_AARCH64_CXX g++-aarch64-linux-gnu "The aarch64 build (the cross compiler)")
find_program(HWID_QEMU_AARCH64 qemu-aarch64)
hwid_require(HWID_QEMU_AARCH64 qemu-user "The aarch64 build's tests and tools (user-mode emulation)")
