# 32-bit x86 build on an x86_64 Debian host: g++ -m32 (g++-12-multilib) and
# the i386 JDK's headers.
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# CMake keeps CMAKE_SYSTEM_PROCESSOR only with CMAKE_SYSTEM_NAME set; without
# it the build would take the host's x86_64 as its processor.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

include(${CMAKE_CURRENT_LIST_DIR}/HwidJdks.cmake)
set(HWID_JAVA_HOME_DEFAULT ${HWID_JDK_HOME_I386})
set(HWID_FOREIGN_JAVA_HOME_DEFAULT ${HWID_JDK_HOME_AMD64})
set(HWID_DEBIAN_ARCH_SUFFIX :i386)

# pkg-config (FindOpenSSL asks it first) must describe the i386 libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Without the 32-bit C runtime, CMake's compiler check fails with a linker
# error ("cannot find Scrt1.o") that names no package.
include(${CMAKE_CURRENT_LIST_DIR}/HwidRequire.cmake)
if(EXISTS /usr/lib32/Scrt1.o)
    set(HWID_32BIT_RUNTIME_FOUND TRUE)
endif()
hwid_require(HWID_32BIT_RUNTIME_FOUND "g++-12-multilib linux-libc-dev:i386" "The i686 build (the 32-bit C and C++ runtime)")
