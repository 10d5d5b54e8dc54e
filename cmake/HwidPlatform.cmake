# The target processor of this build, by CMAKE_SYSTEM_PROCESSOR (the word
# size alone cannot tell aarch64 from x86_64), and the names that follow
# from it:
#   HWID_PROCESSOR     i686, x86_64 or aarch64 (the elf tier's argument)
#   HWID_JAR_PLATFORM  the loader's folder in the jar for this build's JVM
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
    set(HWID_PROCESSOR i686)
    set(HWID_JAR_PLATFORM linux-x86)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(HWID_PROCESSOR x86_64)
    set(HWID_JAR_PLATFORM linux-x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(HWID_PROCESSOR aarch64)
    set(HWID_JAR_PLATFORM linux-aarch64)
else()
    message(FATAL_ERROR "hwid builds for i686, x86_64 and aarch64, not for ${CMAKE_SYSTEM_PROCESSOR}")
endif()
